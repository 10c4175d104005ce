#include "screens/StartupFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>

#include "CareerScreensFixture.h"
#include "career/Database.h"
#include "career/SaveGame.h"
#include "platform/AtomicFile.h"
#include "platform/Preferences.h"
#include "support/Files.h"
#include "support/HeldFolder.h"
#include "support/ScratchFolder.h"

namespace {

using careerscreens::CareerScreensFixture;
using testsupport::HeldFolder;

class StartupFilesTest : public CareerScreensFixture {
protected:
    void TearDown() override
    {
        StartupFiles::release();
        zel::Preferences::set(zel::String(StartupFiles::untoldKey), zel::String(""));
        CareerScreensFixture::TearDown();
    }

    std::string userFolder() const { return folder + "/appdata/Vorn"; }

    // A start, as far as the title's first page: what that page says of
    // kept files, empty when it shows none.
    static std::string keptNoticeOfAStart()
    {
        StartupFiles::takeUserFolder();
        StartupFiles::Notice notice;
        const bool said = StartupFiles::takeNotice(notice);
        StartupFiles::release();
        return said && notice.page == std::string(StartupFiles::keptPage) ? notice.detail.getText() : "";
    }

    static std::string untold()
    {
        return zel::Preferences::get(zel::String(StartupFiles::untoldKey), zel::String("")).getText();
    }

    const zel::String saveName{SaveGame::defaultName};
};

// A second copy leaves the saves' folder as it was, wherever it lies: not
// made by it when missing, not written through a link to a folder elsewhere
// (a synced folder, another disk) when linked, and not recovered or written
// when the link leads to the folder another copy saves in from a user folder
// of its own. It says so first.
TEST_F(StartupFilesTest, ASecondCopyWritesNoSaveWhereverItsFolderLies)
{
    const std::string user = userFolder();
    testsupport::ScratchFolder elsewhere;
    const std::string left = elsewhere / "savegame_v03.vorn.tmp.AAAAAA";
    const std::string missions = folder + "/sim/data/Missions";
    std::filesystem::create_directories(missions);
    struct Case {
        const char* title;
        bool linked;
        bool otherHoldsSaves; // not the user folder, but the one Saves leads to
        const char* page;
        const char* detail;
        const char* reason;
    };
    const char* const writesNothing =
        "this window writes nothing: another copy of the program is running with its folder";
    const Case cases[] = {
        {"no Saves folder yet", false, false, StartupFiles::runningPage,
         "This window writes nothing: no save, no settings and no mission.", writesNothing},
        {"Saves linked to a folder elsewhere", true, false, StartupFiles::runningPage,
         "This window writes nothing: no save, no settings and no mission.", writesNothing},
        {"Saves linked to the folder another copy saves in", true, true, StartupFiles::sharedPage,
         "This window keeps its settings, but saves no career and writes no mission while another copy saves in "
         "this folder.",
         "another copy of the program is running with this folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::filesystem::remove_all(user);
        std::filesystem::create_directories(user);
        if (c.linked) {
            std::filesystem::create_directory_symlink(elsewhere.path, user + "/Saves");
            testsupport::writeFile(left, "being written");
        }
        HeldFolder first(c.otherHoldsSaves ? elsewhere.path : user);
        ASSERT_TRUE(first.held);
        testing::internal::CaptureStderr();
        StartupFiles::takeUserFolder();
        StartupFiles::takeMissionsFolder(zel::String((missions + "/VornMission.Mission").c_str()));
        StartupFiles::Notice notice;
        const bool said = StartupFiles::takeNotice(notice);
        const bool missionsFree = HeldFolder(missions).held;
        Database career;
        fillCareer(career, 2, 4, 0, 0, 0, 5);
        zel::String reason;
        EXPECT_FALSE(SaveGame::store(career, saveName, &reason));
        StartupFiles::release();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(said) << log;
        EXPECT_TRUE(missionsFree) << "a copy that may save no career took the missions folder";
        EXPECT_STREQ(notice.page, c.page);
        EXPECT_EQ(notice.detail, zel::String(c.detail));
        EXPECT_EQ(reason, zel::String(c.reason)) << log;
        if (c.linked) {
            EXPECT_EQ(testsupport::readFile(left), "being written") << log;
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere.path),
                                    std::filesystem::directory_iterator()),
                      1)
                << log;
            std::filesystem::remove(left);
        } else {
            EXPECT_FALSE(std::filesystem::exists(user + "/Saves")) << log;
        }
    }
}

// The folder a linked Saves leads to is held from start-up on, before the
// first save: another copy reaching it by another name is noticed.
TEST_F(StartupFilesTest, AFolderTheSavesLeadToIsHeldFromTheStart)
{
    const std::string user = userFolder();
    testsupport::ScratchFolder elsewhere;
    std::filesystem::create_directories(user);
    std::filesystem::create_directory_symlink(elsewhere.path, user + "/Saves");
    testing::internal::CaptureStderr();
    StartupFiles::takeUserFolder();
    const bool freeWhileHeld = HeldFolder(elsewhere.path).held;
    StartupFiles::release();
    const bool freeAfter = HeldFolder(elsewhere.path).held;
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(freeWhileHeld) << log;
    EXPECT_TRUE(freeAfter) << log;
}

// A store killed once the save was taken from its name leaves the new one
// waiting beside it; the next start puts it at the name, also where the
// Saves folder is a link to a folder elsewhere.
TEST_F(StartupFilesTest, StartUpRecoversASaveLinkedElsewhere)
{
    const std::string user = userFolder();
    testsupport::ScratchFolder elsewhere;
    std::filesystem::create_directories(user);
    std::filesystem::create_directory_symlink(elsewhere.path, user + "/Saves");
    Database career;
    fillCareer(career, 2, 4, 0, 0, 0, 5);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(SaveGame::store(career, saveName));
    const std::string save = elsewhere / "savegame_v03.vorn";
    ASSERT_EQ(std::rename(save.c_str(), (save + ".new.AAAAAA").c_str()), 0);

    StartupFiles::takeUserFolder();
    Database loaded;
    const bool continued = SaveGame::load(loaded, saveName);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(continued) << log;
    EXPECT_EQ(careerOf(loaded), careerOf(career));
}

// A missions folder that was not there at start (made later, or the
// simulator's drive mounted later) is held before the first mission goes into
// it; while another program holds it this one writes no mission there, and
// once that one has gone the next mission is written, with no restart.
TEST_F(StartupFilesTest, AMissionsFolderIsAskedForAtEveryMission)
{
    const std::string missions = folder + "/sim/data/Missions";
    const zel::String missionFile((missions + "/VornMission.Mission").c_str());
    testing::internal::CaptureStderr();
    StartupFiles::takeUserFolder();
    StartupFiles::takeMissionsFolder(missionFile);
    std::filesystem::create_directories(missions);
    {
        HeldFolder other(missions);
        ASSERT_TRUE(other.held);
        EXPECT_FALSE(zel::AtomicFile::replace(missionFile, "mission", 7));
    }
    EXPECT_TRUE(zel::AtomicFile::replace(missionFile, "mission", 7));
    HeldFolder other(missions);
    EXPECT_FALSE(other.held);
    testing::internal::GetCapturedStderr();
}

// The settings' note of kept files not told yet may name anything (a
// damaged prefs.dat, or one written by hand): the page tells only files kept
// beside the files start-up recovers, the log shows no other name, and the
// note keeps none. Nothing named is removed.
TEST_F(StartupFilesTest, ThePageTellsOnlyFilesKeptBesideTheFilesRecovered)
{
    const std::string user = userFolder();
    const std::string pending = user + "/Saves/pendingmission.txt";
    testsupport::ScratchFolder elsewhere;
    const std::string outside = elsewhere / "outside.txt";
    const std::string escaped = elsewhere / "esc\x1b]0;title\x07\x1b[31m.txt";
    const std::string keptElsewhere = elsewhere / "pendingmission.txt.kept";
    std::string many;
    for (int i = 0; i < 100000; ++i)
        many += outside + "." + std::to_string(i) + "\n";
    struct Case {
        const char* title;
        std::string noted;
        std::string told; // the page's words; empty: no page
        std::string kept; // what the note keeps
    };
    const Case cases[] = {
        {"a file elsewhere", outside, "", ""},
        {"a name with a terminal's controls", escaped, "", ""},
        {"a kept name beside a file of another folder", keptElsewhere, "", ""},
        {"a number no writer gives", pending + ".kept.02", "", ""},
        {"the folder's own name", user, "", ""},
        {"a kept name of a file recovered", pending + ".kept.3", "Whole, kept: Saves/pendingmission.txt.kept.3.",
         pending + ".kept.3"},
        {"one among a hundred thousand others", many + pending + ".refused",
         "Not whole (damaged or cut short), set aside: Saves/pendingmission.txt.refused.", pending + ".refused"},
    };
    std::filesystem::create_directories(user + "/Saves");
    for (const std::string& file : {outside, escaped, keptElsewhere, pending + ".kept.02", pending + ".kept.3",
                                    pending + ".refused"})
        testsupport::writeFile(file, "bytes");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        zel::Preferences::set(zel::String(StartupFiles::untoldKey), zel::String(c.noted));
        testing::internal::CaptureStderr();
        const std::string told = keptNoticeOfAStart();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(told, c.told) << log;
        EXPECT_EQ(untold(), c.kept);
        EXPECT_EQ(log.find('\x1b'), std::string::npos);
        EXPECT_EQ(log.find(outside), std::string::npos);
        EXPECT_EQ(testsupport::readFile(escaped), "bytes");
    }
}

// A prefs.dat at the largest its reader takes has no room to note a kept
// file: the first page of that start tells it all the same.
TEST_F(StartupFilesTest, AFileKeptWhereTheSettingsHaveNoRoomIsToldAllTheSame)
{
    write("appdata/Vorn/Saves/pendingmission.txt.taken.BBBBBB", "no mission");
    const zel::String filler("filler");
    std::size_t size = zel::Preferences::recordSize(filler, zel::String(""));
    zel::Preferences::forEachWithPrefix(zel::String(""), [&size](const zel::String& key, const zel::String& value) {
        size += zel::Preferences::recordSize(key, value);
    });
    ASSERT_TRUE(zel::Preferences::set(filler, zel::String(std::string(zel::Preferences::fileLimit - size, 'x'))));
    testing::internal::CaptureStderr();
    const std::string told = keptNoticeOfAStart();
    const std::string log = testing::internal::GetCapturedStderr();
    zel::Preferences::dropIfLarger(filler, 0);
    EXPECT_EQ(told, "Not whole (damaged or cut short), set aside: Saves/pendingmission.txt.refused.") << log;
}

} // namespace
