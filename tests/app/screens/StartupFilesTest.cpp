#include "screens/StartupFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CareerScreensFixture.h"
#include "career/Configuration.h"
#include "career/Database.h"
#include "career/MissionGenerator.h"
#include "career/SaveGame.h"
#include "platform/AtomicFile.h"
#include "platform/FolderHolders.h"
#include "platform/HostileFiles.h"
#include "platform/Preferences.h"
#include "platform/TestSupport.h"
#include "support/Files.h"
#include "support/HeldFolder.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace {

using careerscreens::CareerScreensFixture;
using testsupport::HeldFolder;

class StartupFilesTest : public CareerScreensFixture {
protected:
    void TearDown() override
    {
        StartupFiles::release();
        zel::Preferences::unload();
        CareerScreensFixture::TearDown();
    }

    std::string userFolder() const { return folder + "/appdata/Vorn"; }

    // How a start comes to the user folder.
    enum class Way { real, linked };
    struct Start {
        Way way = Way::real;
        bool simulator = true;
        // The first page stood on the screen; else the start ended before.
        bool seen = false;
        // Nothing can be written in the user folder meanwhile (a full disk).
        bool full = false;
    };

    // A start as far as its first page, with the settings read afresh from
    // prefs.dat: what that page says of kept files, empty when it shows none.
    std::string keptNoticeOf(const Start& start)
    {
        setEnvironment("APPDATA", start.way == Way::real ? folder + "/appdata" : linkedData());
        zel::Preferences::unload();
        const bool suspended = zel::Preferences::isSaveSuspended();
        zel::Preferences::setSaveSuspended(false);
        StartupFiles::takeUserFolder();
        if (start.simulator)
            StartupFiles::takeMissionsFolder(MissionGenerator::missionFile(Configuration::getRofDirectory()));
        StartupFiles::Notice notice;
        const bool said = StartupFiles::takeNotice(notice);
        if (said && start.seen && notice.seen) {
            std::unique_ptr<platformtest::FileSizeLimit> full;
            if (start.full)
                full = std::make_unique<platformtest::FileSizeLimit>(0);
            notice.seen();
        }
        StartupFiles::release();
        zel::Preferences::setSaveSuspended(suspended);
        zel::Preferences::unload();
        return said && notice.page == std::string(StartupFiles::keptPage) ? notice.detail.getText() : "";
    }

    // The user data root by a link to it, made once.
    std::string linkedData() const
    {
        const std::string link = folder + "/linked";
        if (!std::filesystem::is_symlink(link))
            std::filesystem::create_directory_symlink(folder + "/appdata", link);
        return link;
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
        testsupport::FolderHolder::Kind holder;
        const char* page;
        const char* detail;
        const char* reason;
    };
    const char* const writesNothing =
        "this window writes nothing: another copy of the program is running with its folder";
    using Holder = testsupport::FolderHolder;
    const Case cases[] = {
        {"no Saves folder yet", false, false, Holder::copy, StartupFiles::runningPage,
         "This window writes nothing: no save, no settings and no mission.", writesNothing},
        {"Saves linked to a folder elsewhere", true, false, Holder::copy, StartupFiles::runningPage,
         "This window writes nothing: no save, no settings and no mission.", writesNothing},
        {"Saves linked to the folder another copy saves in", true, true, Holder::copy, StartupFiles::sharedPage,
         "This window keeps its settings, but saves no career and writes no mission while another copy saves in "
         "this folder.",
         "another copy of the program is running with this folder"},
        {"Saves linked to a folder another program holds", true, true, Holder::otherProgram, StartupFiles::heldPage,
         "This window keeps its settings, but saves no career and writes no mission while another program holds the "
         "folder of the saves.",
         "another program holds this folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::filesystem::remove_all(user);
        std::filesystem::create_directories(user);
        if (c.linked) {
            std::filesystem::create_directory_symlink(elsewhere.path, user + "/Saves");
            testsupport::writeFile(left, "being written");
        }
        const Holder first(c.holder, c.otherHoldsSaves ? elsewhere.path : user);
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

// Where the system cannot tell who holds a folder, neither the first page
// nor a save's refusal names a copy or another program alone.
TEST_F(StartupFilesTest, AHolderTheSystemCannotNameIsNamedAsEither)
{
    const std::string user = userFolder();
    testsupport::ScratchFolder elsewhere;
    struct Case {
        const char* title;
        bool savesHeld; // else the user folder
        const char* said;
    };
    const Case cases[] = {
        {"the user folder", false,
         "MenuNotificationHeldEither: This window writes nothing: no save, no settings and no mission. | this window "
         "writes nothing: another program or another copy of the program holds its folder"},
        {"the folder the saves lead to", true,
         "MenuNotificationHeldEither: This window keeps its settings, but saves no career and writes no mission "
         "while another program or another copy holds the folder of the saves. | another program or another copy "
         "of the program holds this folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::filesystem::remove_all(user);
        std::filesystem::create_directories(user);
        std::filesystem::create_directory_symlink(elsewhere.path, user + "/Saves");
        const testsupport::FolderHolder other(testsupport::FolderHolder::copy, c.savesHeld ? elsewhere.path : user);
        ASSERT_TRUE(other.held);
        testing::internal::CaptureStderr();
        const std::string said = testsupport::saidWhereLocksCannotBeAsked([this] {
            StartupFiles::takeUserFolder();
            StartupFiles::Notice notice;
            if (!StartupFiles::takeNotice(notice))
                return std::string("no notice");
            Database career;
            fillCareer(career, 2, 4, 0, 0, 0, 5);
            zel::String reason;
            SaveGame::store(career, saveName, &reason);
            return std::string(notice.page) + ": " + notice.detail.getText() + " | " + reason.getText();
        });
        const std::string log = testing::internal::GetCapturedStderr();
        if (said == "unasked")
            GTEST_SKIP() << "no system call filter can be set here";
        EXPECT_EQ(said, c.said) << log;
    }
}

// The first page says what holds when it is shown, not what held at start:
// a holder gone meanwhile is not named, and one that took its place is.
TEST_F(StartupFilesTest, TheFirstPageSaysWhatHoldsWhenItIsShown)
{
    const std::string user = userFolder();
    testsupport::ScratchFolder elsewhere;
    using Holder = testsupport::FolderHolder;
    struct Case {
        const char* title;
        bool savesHeld; // else the user folder
        Holder::Kind atStart;
        bool heldAtTitle;
        Holder::Kind atTitle;
        const char* said;
    };
    const Case cases[] = {
        {"a copy on the user folder, gone by the title", false, Holder::copy, false, Holder::copy, "no page"},
        {"a copy on the user folder, another program there by the title", false, Holder::copy, true,
         Holder::otherProgram,
         "MenuNotificationHeld: This window writes nothing: no save, no settings and no mission."},
        {"a copy on the saves, gone by the title", true, Holder::copy, false, Holder::copy, "no page"},
        {"another program on the saves, a copy there by the title", true, Holder::otherProgram, true, Holder::copy,
         "MenuNotificationShared: This window keeps its settings, but saves no career and writes no mission while "
         "another copy saves in this folder."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::filesystem::remove_all(user);
        std::filesystem::create_directories(user);
        std::filesystem::create_directory_symlink(elsewhere.path, user + "/Saves");
        const std::string held = c.savesHeld ? elsewhere.path : user;
        auto first = std::make_unique<Holder>(c.atStart, held);
        ASSERT_TRUE(first->held);
        testing::internal::CaptureStderr();
        StartupFiles::takeUserFolder();
        first.reset();
        std::unique_ptr<Holder> second;
        if (c.heldAtTitle)
            second = std::make_unique<Holder>(c.atTitle, held);
        StartupFiles::Notice notice;
        const std::string said = StartupFiles::takeNotice(notice)
                                     ? std::string(notice.page) + ": " + notice.detail.getText()
                                     : std::string("no page");
        const bool freeForAnother = HeldFolder(held).held;
        StartupFiles::release();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, c.said) << log;
        EXPECT_FALSE(freeForAnother) << "a folder nobody else holds is held by the copy that asked";
    }
}

// A copy that stood down writes once the other copy has ended, with no
// restart: its first write holds the user folder and does what start-up left
// undone (the recovery of what a stopped run left), and the settings it read
// while the other wrote them are read again, with its own changes on top.
TEST_F(StartupFilesTest, ACopyThatStoodDownWritesOnceTheOtherHasEnded)
{
    const std::string user = userFolder();
    std::filesystem::create_directories(user + "/Saves");
    write("appdata/Vorn/prefs.dat", zel::Preferences::encode({{zel::String("volume"), zel::String("3")}}));
    write("appdata/Vorn/Saves/pendingmission.txt.taken.BBBBBB", "no mission");
    zel::Preferences::unload();
    const bool suspended = zel::Preferences::isSaveSuspended();
    zel::Preferences::setSaveSuspended(false);
    auto other = std::make_unique<testsupport::FolderHolder>(testsupport::FolderHolder::copy, user);
    ASSERT_TRUE(other->held);
    testing::internal::CaptureStderr();
    StartupFiles::takeUserFolder();
    const std::string before = zel::Preferences::get(zel::String("volume"), zel::String("")).getText();
    const bool keptWhileHeld = zel::Preferences::set(zel::String("mapWestern"), zel::String("0"));
    const std::string problem = zel::Preferences::getSaveProblem().getText();
    // The other copy's last settings, written as it closes.
    write("appdata/Vorn/prefs.dat", zel::Preferences::encode({{zel::String("volume"), zel::String("7")}}));
    other.reset();
    const bool kept = zel::Preferences::set(zel::String("mapChannel"), zel::String("0"));
    const std::string after = zel::Preferences::get(zel::String("volume"), zel::String("")).getText();
    Database career;
    fillCareer(career, 2, 4, 0, 0, 0, 5);
    zel::String reason;
    const bool saved = SaveGame::store(career, saveName, &reason);
    const bool freeForAnother = HeldFolder(user).held;
    StartupFiles::release();
    zel::Preferences::setSaveSuspended(suspended);
    zel::Preferences::unload();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(before, "3");
    EXPECT_FALSE(keptWhileHeld);
    EXPECT_EQ(problem, "this window writes nothing: another copy of the program is running with its folder");
    EXPECT_TRUE(kept) << log;
    EXPECT_EQ(after, "7");
    std::map<zel::String, zel::String> settings;
    EXPECT_TRUE(zel::Preferences::decode(testsupport::readFile(user + "/prefs.dat"), settings));
    EXPECT_EQ(settings, (std::map<zel::String, zel::String>{{zel::String("mapChannel"), zel::String("0")},
                                                            {zel::String("mapWestern"), zel::String("0")},
                                                            {zel::String("volume"), zel::String("7")}}));
    EXPECT_TRUE(saved) << reason << "\n" << log;
    EXPECT_EQ(testsupport::readFile(user + "/Saves/pendingmission.txt.refused"), "no mission") << log;
    EXPECT_FALSE(freeForAnother);
}

// A setting changed while the copy stood down holds in its window "but is not
// kept now": once the other copy has ended it is kept, whichever write comes
// first and holds the folder, not only a later change of the settings; what
// the other copy kept stays beside it.
TEST_F(StartupFilesTest, SettingsChangedWhileStoodDownAreKeptOnceTheFolderIsHeld)
{
    const std::string user = userFolder();
    struct Case {
        const char* title;
        std::function<void()> firstWrite;
    };
    const Case cases[] = {
        {"a career saved",
         [this] {
             Database career;
             fillCareer(career, 2, 4, 0, 0, 0, 5);
             SaveGame::store(career, saveName);
         }},
        {"the first page shown", [] {
             StartupFiles::Notice notice;
             StartupFiles::takeNotice(notice);
         }},
        {"a mission written", [this] { zel::AtomicFile::replace(zel::String(rof + "/data/Missions/m"), "m", 1); }},
    };
    const bool suspended = zel::Preferences::isSaveSuspended();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::filesystem::remove_all(user);
        std::filesystem::create_directories(user + "/Saves");
        write("appdata/Vorn/prefs.dat", zel::Preferences::encode({{zel::String("volume"), zel::String("3")}}));
        zel::Preferences::unload();
        zel::Preferences::setSaveSuspended(false);
        auto other = std::make_unique<testsupport::FolderHolder>(testsupport::FolderHolder::copy, user);
        ASSERT_TRUE(other->held);
        testing::internal::CaptureStderr();
        StartupFiles::takeUserFolder();
        StartupFiles::takeMissionsFolder(zel::String(rof + "/data/Missions/m"));
        const bool keptWhileHeld = zel::Preferences::set(zel::String("mapWestern"), zel::String("0"));
        write("appdata/Vorn/prefs.dat", zel::Preferences::encode({{zel::String("volume"), zel::String("7")}}));
        other.reset();
        c.firstWrite();
        StartupFiles::release();
        zel::Preferences::unload();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(keptWhileHeld);
        std::map<zel::String, zel::String> settings;
        EXPECT_TRUE(zel::Preferences::decode(testsupport::readFile(user + "/prefs.dat"), settings));
        EXPECT_EQ(settings, (std::map<zel::String, zel::String>{{zel::String("mapWestern"), zel::String("0")},
                                                                {zel::String("volume"), zel::String("7")}}))
            << log;
    }
    zel::Preferences::setSaveSuspended(suspended);
}

// The user folder re-made by copy under a running copy, which then writes in
// its Saves: that copy holds the folder now at the name, not only its Saves,
// so a second copy started on it finds the user folder shared, and writes
// nothing, instead of taking it as a folder of its own whose Saves another
// copy holds.
TEST_F(StartupFilesTest, AUserFolderRemadeUnderARunningCopyIsSharedWithIt)
{
    const std::string user = userFolder();
    std::filesystem::create_directories(user + "/Saves");
    write("appdata/Vorn/Saves/pendingmission.txt", "the first copy's mission");
    const std::string pending = user + "/Saves/pendingmission.txt";
    int toFirst[2], fromFirst[2];
    ASSERT_EQ(::pipe2(toFirst, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(fromFirst, O_CLOEXEC), 0);
    const pid_t first = ::fork();
    if (first == 0) {
        ::dup2(toFirst[0], 0);
        ::dup2(fromFirst[1], 1);
        ::close_range(3, ~0U, 0);
        testing::internal::CaptureStderr();
        StartupFiles::takeUserFolder();
        char c = 0;
        if (::write(1, "r", 1) == 1 && ::read(0, &c, 1) == 1) {
            const char done = zel::AtomicFile::replace(zel::String(pending), "written again", 13) ? 'w' : 'n';
            if (::write(1, &done, 1) == 1)
                while (::read(0, &c, 1) == 1) {
                }
        }
        ::_exit(0);
    }
    ::close(toFirst[0]);
    ::close(fromFirst[1]);
    char said = 0;
    ASSERT_EQ(::read(fromFirst[0], &said, 1), 1);
    std::filesystem::rename(user, user + ".old");
    std::filesystem::copy(user + ".old", user, std::filesystem::copy_options::recursive);
    ASSERT_EQ(::write(toFirst[1], "w", 1), 1);
    ASSERT_EQ(::read(fromFirst[0], &said, 1), 1);
    testing::internal::CaptureStderr();
    StartupFiles::takeUserFolder();
    StartupFiles::Notice notice;
    const bool noticed = StartupFiles::takeNotice(notice);
    StartupFiles::release();
    const std::string log = testing::internal::GetCapturedStderr();
    ::close(toFirst[1]);
    while (::read(fromFirst[0], &said, 1) == 1) {
    }
    ::close(fromFirst[0]);
    ::waitpid(first, nullptr, 0);
    EXPECT_EQ(said, 'w') << "the running copy's write went through";
    EXPECT_EQ(testsupport::readFile(pending), "written again");
    ASSERT_TRUE(noticed) << log;
    EXPECT_STREQ(notice.page, StartupFiles::runningPage) << log;
    EXPECT_EQ(notice.detail, zel::String("This window writes nothing: no save, no settings and no mission."));
}

// The user folder re-made by copy under a running copy, and a second copy
// started on it before the first wrote anything: the first finds it held at
// its next write, and once the second has ended, writes its settings over
// what the second kept only where it changed them itself.
TEST_F(StartupFilesTest, SettingsKeptByACopyOnAUserFolderRemadeUnderAnotherStay)
{
    const std::string user = userFolder();
    std::filesystem::create_directories(user + "/Saves");
    write("appdata/Vorn/prefs.dat", zel::Preferences::encode({{zel::String("volume"), zel::String("3")}}));
    zel::Preferences::unload();
    const bool suspended = zel::Preferences::isSaveSuspended();
    zel::Preferences::setSaveSuspended(false);
    testing::internal::CaptureStderr();
    StartupFiles::takeUserFolder();
    const std::string before = zel::Preferences::get(zel::String("volume"), zel::String("")).getText();
    std::filesystem::rename(user, user + ".old");
    std::filesystem::copy(user + ".old", user, std::filesystem::copy_options::recursive);
    bool keptWhileHeld = true;
    {
        const testsupport::FolderHolder second(testsupport::FolderHolder::copy, user);
        ASSERT_TRUE(second.held);
        write("appdata/Vorn/prefs.dat", zel::Preferences::encode({{zel::String("volume"), zel::String("7")}}));
        keptWhileHeld = zel::Preferences::set(zel::String("mapWestern"), zel::String("0"));
    }
    const bool kept = zel::Preferences::set(zel::String("mapChannel"), zel::String("0"));
    StartupFiles::release();
    zel::Preferences::setSaveSuspended(suspended);
    zel::Preferences::unload();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(before, "3");
    EXPECT_FALSE(keptWhileHeld);
    EXPECT_TRUE(kept) << log;
    std::map<zel::String, zel::String> settings;
    EXPECT_TRUE(zel::Preferences::decode(testsupport::readFile(user + "/prefs.dat"), settings));
    EXPECT_EQ(settings, (std::map<zel::String, zel::String>{{zel::String("mapChannel"), zel::String("0")},
                                                            {zel::String("mapWestern"), zel::String("0")},
                                                            {zel::String("volume"), zel::String("7")}}))
        << log;
}

// A copy whose own folder cannot be held (it may write and search it, but not
// read it) keeps no settings: where another copy saves in the folder its
// saves lie in, its first page says both, and no setting is kept. Root opens
// any folder: the case runs in a child that gives up root first, and is
// skipped where it cannot.
TEST_F(StartupFilesTest, ACopyWhoseOwnFolderCannotBeHeldSaysItKeepsNoSettings)
{
    const uid_t nobody = 65534;
    const std::string user = userFolder();
    std::filesystem::create_directories(user + "/Saves");
    for (const std::string& path : {folder, folder + "/appdata"})
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(user.c_str(), nobody, nobody), 0);
        ASSERT_EQ(::chown((user + "/Saves").c_str(), nobody, nobody), 0);
    }
    ASSERT_EQ(::chmod(user.c_str(), 0333), 0);
    const testsupport::FolderHolder other(testsupport::FolderHolder::copy, user + "/Saves");
    ASSERT_TRUE(other.held);
    const std::string said = platformtest::inChild([&]() -> std::string {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            return "skip";
        const int opened = ::open(user.c_str(), O_RDONLY | O_DIRECTORY);
        if (opened >= 0)
            return "skip";
        testing::internal::CaptureStderr();
        zel::Preferences::unload();
        zel::Preferences::setSaveSuspended(false);
        StartupFiles::takeUserFolder();
        StartupFiles::Notice notice;
        const bool noticed = StartupFiles::takeNotice(notice);
        const bool kept = zel::Preferences::set(zel::String("mapWestern"), zel::String("0"));
        testing::internal::GetCapturedStderr();
        if (!noticed)
            return std::string("no page");
        return std::string(notice.page) + ": " + notice.detail.getText() + (kept ? " | a setting kept" : "");
    });
    ::chmod(user.c_str(), 0755);
    if (said == "skip")
        GTEST_SKIP() << "the child cannot give up root's right to open any folder";
    EXPECT_EQ(said, "MenuNotificationShared: This window saves no career and writes no mission while another copy "
                    "saves in this folder, and keeps no settings: the program cannot open its own folder to hold it: "
                    "Permission denied.");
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

// A file start-up kept is named at every start until a page has shown it,
// whatever becomes of prefs.dat, whichever path led to the user folder, and
// whether or not the simulator was found; once shown, no start names it.
TEST_F(StartupFilesTest, AKeptFileIsNamedUntilAPageHasShownIt)
{
    const std::string pending = "Not whole (damaged or cut short), set aside: Saves/pendingmission.txt.refused.";
    const std::string prefsRefused = "Not whole (damaged or cut short), set aside: prefs.dat.refused.";
    const std::string mission = rof + "/data/Missions/VornMission.Mission";
    const std::string missionKept = "Kept: " + mission + ".kept.";
    const std::string both = "Kept: " + mission + ".kept. " + pending;
    const std::string prefs = userFolder() + "/prefs.dat";
    using Change = std::function<void(StartupFilesTest&)>;
    struct Step {
        Start start;
        std::string named;
        Change before = {};
    };
    struct Case {
        const char* title;
        std::vector<Step> steps;
    };
    const Change cutShort = [prefs](StartupFilesTest&) {
        const std::string bytes = testsupport::readFile(prefs);
        ASSERT_GT(bytes.size(), 30u);
        testsupport::writeFile(prefs, bytes.substr(0, bytes.size() - 30));
    };
    const Change lost = [prefs](StartupFilesTest&) { std::filesystem::remove(prefs); };
    const Change pastBound = [prefs](StartupFilesTest&) {
        ASSERT_TRUE(hostile::plant(hostile::overBound, prefs, zel::Preferences::fileLimit));
    };
    const Change fifo = [prefs](StartupFilesTest&) {
        std::filesystem::remove(prefs);
        ASSERT_TRUE(hostile::plant(hostile::fifo, prefs, 0));
    };
    const Change anotherLeft = [](StartupFilesTest& t) {
        t.write("appdata/Vorn/Saves/pendingmission.txt.taken.DDDDDD", "no mission either");
    };
    const Start linked{Way::linked, true, false, false};
    const Start linkedSeen{Way::linked, true, true, false};
    const Start real{Way::real, true, false, false};
    const Start realSeen{Way::real, true, true, false};
    const Case cases[] = {
        {"ended before the page by a link, then by the real path",
         {{linked, both}, {real, both}, {realSeen, both}, {linked, ""}, {real, ""}}},
        {"ended before the page by the real path, then by a link",
         {{real, both}, {linked, both}, {linkedSeen, both}, {real, ""}, {linked, ""}}},
        {"the simulator not found",
         {{real, both},
          {{Way::real, false, true, false}, pending},
          {realSeen, missionKept},
          {{Way::real, false, true, false},
           "Not whole (damaged or cut short), set aside: Saves/pendingmission.txt.refused.2.",
           anotherLeft},
          {real, ""}}},
        {"a full disk when the page was seen",
         {{{Way::real, true, true, true}, both}, {realSeen, both}, {real, ""}}},
        {"prefs.dat lost", {{realSeen, both}, {real, both, lost}, {realSeen, both}, {real, ""}}},
        {"prefs.dat cut short",
         {{realSeen, both}, {realSeen, both, cutShort}, {realSeen, prefsRefused}, {real, ""}}},
        {"prefs.dat past its bound", {{realSeen, both, pastBound}, {realSeen, prefsRefused}, {real, ""}}},
        {"a FIFO at prefs.dat", {{realSeen, both, fifo}, {realSeen, prefsRefused}, {real, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::filesystem::remove_all(folder + "/appdata");
        std::filesystem::remove(mission + ".kept");
        write("appdata/Vorn/Saves/pendingmission.txt.taken.BBBBBB", "no mission");
        write("RoF/data/Missions/VornMission.Mission", "this mission");
        write("RoF/data/Missions/VornMission.Mission.taken.CCCCCC", "an earlier mission");
        int number = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(++number);
            if (step.before)
                step.before(*this);
            testing::internal::CaptureStderr();
            const std::string named = keptNoticeOf(step.start);
            const std::string log = testing::internal::GetCapturedStderr();
            EXPECT_EQ(named, step.named) << log;
        }
    }
}

// A page names a few kept files and notes only those as shown: the others are
// named at the next starts, a few a page, until a page has shown each.
TEST_F(StartupFilesTest, FilesAPageHadNoRoomForAreNamedAtTheNextStart)
{
    for (int i = 1; i <= 5; ++i)
        write("appdata/Vorn/Saves/pendingmission.txt.kept" + (i == 1 ? "" : "." + std::to_string(i)), "k");
    write("appdata/Vorn/Saves/pendingmission.txt.refused", "r");
    const std::string kept = "Saves/pendingmission.txt.kept";
    const std::vector<std::string> expected = {
        "Kept: " + kept + ", " + kept + ".2, " + kept + ".3. And 3 more, which the log names and later "
        "starts show.",
        "Kept: " + kept + ".4, " + kept + ".5. Not whole (damaged or cut short), set aside: "
        "Saves/pendingmission.txt.refused.",
        ""};
    for (const std::string& named : expected) {
        testing::internal::CaptureStderr();
        const std::string said = keptNoticeOf({Way::real, false, true, false});
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, named) << log;
    }
}

// The note of shown files is bounded: a file past its bound is named again at
// the next start, never hidden.
TEST_F(StartupFilesTest, FilesPastTheNotesBoundAreNamedAgain)
{
    const std::string saves = userFolder() + "/Saves";
    const std::size_t count = StartupFiles::mostNoted + 2;
    const auto keptName = [&saves](std::size_t i) {
        return saves + "/pendingmission.txt.kept" + (i == 1 ? "" : "." + std::to_string(i));
    };
    std::filesystem::create_directories(saves);
    for (std::size_t i = 1; i <= count; ++i)
        testsupport::writeFile(keptName(i), "k");
    // Every file but the last shown before, as the note holds them.
    struct stat folderInfo {};
    ASSERT_EQ(::stat(saves.c_str(), &folderInfo), 0);
    std::string note;
    for (std::size_t i = 1; i < count; ++i) {
        struct stat info {};
        ASSERT_EQ(::stat(keptName(i).c_str(), &info), 0);
        char line[160];
        std::snprintf(line, sizeof line, "%llu %llu %llu %llu %lld.%09lld %lld.%09lld\n",
                      static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(folderInfo.st_ino),
                      static_cast<unsigned long long>(info.st_ino), static_cast<unsigned long long>(info.st_size),
                      static_cast<long long>(info.st_mtim.tv_sec), static_cast<long long>(info.st_mtim.tv_nsec),
                      static_cast<long long>(info.st_ctim.tv_sec), static_cast<long long>(info.st_ctim.tv_nsec));
        note += line;
    }
    // And files of a folder not looked in, which take no room from these.
    for (int i = 1; i <= 5; ++i)
        note += "1 1 " + std::to_string(i) + " 1 1.000000000 1.000000000\n";
    write("appdata/Vorn/prefs.dat", zel::Preferences::encode({{zel::String(StartupFiles::shownKey), zel::String(note)}}));
    std::string named;
    const std::string log = testsupport::capturedLog(
        "StartupFiles", 3, [&] { named = keptNoticeOf({Way::real, false, true, false}); });
    EXPECT_EQ(named, "Kept: Saves/pendingmission.txt.kept." + std::to_string(count) + ".");
    EXPECT_NE(log.find("later starts name 2 of them again"), std::string::npos) << log;
    EXPECT_EQ(keptNoticeOf({Way::real, false, true, false}),
              "Kept: Saves/pendingmission.txt.kept." + std::to_string(count - 2) +
                  ", Saves/pendingmission.txt.kept." + std::to_string(count - 1) + ".");
}

// Whatever number recovery gives a file it keeps, a page names it: one past
// a number of eighteen or sixty digits, and the lowest free one past a number
// whose next would not fit in a name. A file name longer than its share of
// the page's room (a number of many digits) is named on a page of its own,
// in its turn.
TEST_F(StartupFilesTest, AFileKeptUnderAnyNumberIsNamed)
{
    const std::string saves = userFolder() + "/Saves";
    const std::string stem = "pendingmission.txt.refused";
    std::filesystem::create_directories(saves);
    const long longest = ::pathconf(saves.c_str(), _PC_NAME_MAX);
    ASSERT_GT(longest, static_cast<long>(stem.size()) + 21);
    const std::string full = std::string(static_cast<std::size_t>(longest) - stem.size() - 1, '9');
    struct Case {
        const char* title;
        std::vector<std::string> earlier;
        std::vector<std::string> pages;
    };
    const std::string aside = "Not whole (damaged or cut short), set aside: Saves/" + stem;
    const std::string sixty(60, '9');
    const auto more = [](int count) {
        return ". And " + std::to_string(count) + " more, which the log names and later starts show.";
    };
    const Case cases[] = {
        {"past a short number", {stem + ".7"}, {aside + ".7, Saves/" + stem + ".8."}},
        {"past eighteen digits", {stem + ".999999999999999999"},
         {aside + ".999999999999999999, Saves/" + stem + ".1000000000000000000."}},
        {"past sixty digits, beside a short number", {stem + ".7", stem + "." + sixty},
         {aside + ".7" + more(2), aside + "." + sixty + more(1), aside + ".1" + std::string(60, '0') + "."}},
        {"past the longest name", {stem + "." + full}, {aside + more(1), aside + "." + full + "."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::filesystem::remove_all(userFolder());
        for (const std::string& earlier : c.earlier)
            write("appdata/Vorn/Saves/" + earlier, "an earlier mission");
        write("appdata/Vorn/Saves/pendingmission.txt.taken.BBBBBB", "no mission");
        for (const std::string& page : c.pages) {
            testing::internal::CaptureStderr();
            const std::string named = keptNoticeOf({Way::real, false, true, false});
            const std::string log = testing::internal::GetCapturedStderr();
            EXPECT_EQ(named, page) << log;
        }
        EXPECT_EQ(keptNoticeOf({Way::real, false, true, false}), "");
    }
}

// Only the files at the kept and refused names of the files start-up looks
// after are named, and the note of shown files names none: a damaged note, or
// one written by hand, names nothing and hides nothing.
TEST_F(StartupFilesTest, OnlyFilesKeptBesideTheFilesLookedAfterAreNamed)
{
    const std::string saves = userFolder() + "/Saves";
    testsupport::ScratchFolder elsewhere;
    struct Case {
        const char* title;
        std::function<void()> plant;
        std::string note; // the note of shown files
        std::string named;
    };
    const Case cases[] = {
        {"a kept name beside a file of another folder",
         [&] { testsupport::writeFile(elsewhere / "pendingmission.txt.kept", "bytes"); }, "", ""},
        {"a number no writer gives", [&] { testsupport::writeFile(saves + "/pendingmission.txt.kept.02", "bytes"); },
         "", ""},
        {"a name of the player's own", [&] { testsupport::writeFile(saves + "/pendingmission.txt.kept-mine", "x"); },
         "", ""},
        {"a folder at a kept name", [&] { std::filesystem::create_directories(saves + "/pendingmission.txt.kept"); },
         "", ""},
        {"a FIFO at a refused name", [&] { ASSERT_EQ(::mkfifo((saves + "/pendingmission.txt.refused").c_str(), 0600), 0); },
         "", "Not whole (damaged or cut short), set aside: Saves/pendingmission.txt.refused."},
        {"a kept name, with a note of names and bytes",
         [&] { testsupport::writeFile(saves + "/pendingmission.txt.kept.3", "bytes"); },
         saves + "/pendingmission.txt.kept.3\n\x1b[31m\n1 2 3 4 5.6 7.8 9\n\xff", "Kept: Saves/pendingmission.txt.kept.3."},
        {"ten kept names", [&] {
             for (int i = 1; i <= 10; ++i)
                 testsupport::writeFile(saves + "/pendingmission.txt.kept" + (i == 1 ? "" : "." + std::to_string(i)), "b");
         },
         "", "Kept: Saves/pendingmission.txt.kept, Saves/pendingmission.txt.kept.2, "
             "Saves/pendingmission.txt.kept.3. And 7 more, which the log names and later starts show."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::filesystem::remove_all(userFolder());
        std::filesystem::create_directories(saves);
        c.plant();
        write("appdata/Vorn/prefs.dat",
              zel::Preferences::encode({{zel::String(StartupFiles::shownKey), zel::String(c.note)}}));
        testing::internal::CaptureStderr();
        const std::string named = keptNoticeOf({Way::real, false, false, false});
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(named, c.named) << log;
        EXPECT_EQ(log.find('\x1b'), std::string::npos);
        EXPECT_EQ(log.find(elsewhere.path), std::string::npos) << log;
    }
}

} // namespace
