#include "career/SaveGame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CareerRecords.h"
#include "StoppedSaves.h"
#include "career/Database.h"
#include "platform/AtomicFile.h"
#include "platform/FileMove.h"
#include "platform/FolderLock.h"
#include "platform/HostileFiles.h"
#include "platform/Path.h"
#include "platform/System.h"
#include "platform/TestSupport.h"
#include "support/Files.h"
#include "support/ScopedEnv.h"
#include "support/ScratchFolder.h"

namespace {

const char* const saveName = "Saves/savegame_v03.vorn";

std::size_t expectedSize(const Database& db)
{
    return 72 + 360 * db.squadrons.size() + 88 * db.pilots.size() + 269 * db.eventLines.size() +
           1168 * db.historicalSquadrons.size() + 1120 * db.historicalPilots.size();
}

class SaveGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder.empty());
        savePath = zel::Path::toNative(zel::System::getDataFolder() + saveName);
    }

    std::string readSave() const
    {
        return testsupport::readFile(savePath);
    }

    void writeSave(const std::string& bytes) const
    {
        std::ofstream(savePath, std::ios::binary | std::ios::trunc) << bytes;
    }

    void recoverAsAtStart() const { careertest::recoverSavesAsAtStart(savePath); }

    testsupport::ScratchFolder scratch;
    std::string folder = scratch.path;
    testsupport::ScopedEnv appData{"APPDATA", folder};
    std::string savePath;
};

TEST_F(SaveGameTest, RoundTripKeepsEveryByte)
{
    struct Shape { int squadrons, pilotsPerSquadron, lines, historicalSquadrons, historicalPilots; };
    const Shape shapes[] = {{3, 12, 0, 0, 0}, {7, 12, 40, 5, 9}, {2, 32, 3, 2, 1}, {0, 0, 0, 0, 0}};
    for (const Shape& shape : shapes) {
        Database saved;
        fillCareer(saved, shape.squadrons, shape.pilotsPerSquadron, shape.lines, shape.historicalSquadrons,
                   shape.historicalPilots, 1234);
        ASSERT_TRUE(SaveGame::store(saved, saveName));
        const std::string bytes = readSave();
        ASSERT_EQ(bytes.size(), expectedSize(saved)) << shape.squadrons;
        EXPECT_EQ(bytes.substr(0, 8), std::string("VORN\x02\x00\x00\x00", 8));

        Database loaded;
        fillCareer(loaded, 1, 3, 1, 1, 1, 99);
        ASSERT_TRUE(SaveGame::load(loaded, saveName)) << shape.squadrons;
        EXPECT_EQ(careerOf(loaded), careerOf(saved)) << shape.squadrons;
    }
}

TEST_F(SaveGameTest, FileSizeOfThreeSquadronsWithTwelvePilots)
{
    Database db;
    fillCareer(db, 3, 12, 0, 0, 0, 7);
    ASSERT_TRUE(SaveGame::store(db, saveName));
    EXPECT_EQ(readSave().size(), 4320u);
}

TEST_F(SaveGameTest, StoreCreatesTheSavesFolder)
{
    Database db;
    fillCareer(db, 1, 2, 0, 0, 0, 3);
    ASSERT_NE(std::system(("test -d '" + folder + "/Vorn/Saves'").c_str()), 0);
    EXPECT_TRUE(SaveGame::store(db, saveName));
    EXPECT_EQ(readSave().size(), expectedSize(db));
}

TEST_F(SaveGameTest, FailedStoreKeepsTheOldSave)
{
    Database db;
    fillCareer(db, 2, 4, 0, 0, 0, 5);
    ASSERT_TRUE(SaveGame::store(db, saveName));
    const std::string old = readSave();

    // A disk that fills up half way, even for root.
    fillCareer(db, 3, 5, 0, 0, 0, 6);
    zel::String reason;
    {
        platformtest::FileSizeLimit limit(1000);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(SaveGame::store(db, saveName, &reason));
        testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(reason, "File too large");
    EXPECT_EQ(readSave(), old);
}

// A save over the save of another career keeps that one, once, beside it;
// the career's own saves and its continuation replace it.
TEST_F(SaveGameTest, TheSaveOfAnotherCareerIsKeptAsTheBackup)
{
    const std::string backup = savePath + ".bak";
    Database first;
    fillCareer(first, 2, 4, 0, 0, 0, 5);
    ASSERT_TRUE(SaveGame::store(first, saveName));
    EXPECT_FALSE(testsupport::pathExists(backup)) << "nothing to keep";
    first.day = 20;
    ASSERT_TRUE(SaveGame::store(first, saveName));
    EXPECT_FALSE(testsupport::pathExists(backup)) << "the same career";

    const std::string firstLater = readSave();
    Database second;
    fillCareer(second, 3, 4, 0, 0, 0, 6);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(SaveGame::store(second, saveName));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("The save of another career is kept as " + backup), std::string::npos) << log;
    EXPECT_EQ(testsupport::readFile(backup), firstLater);
    EXPECT_EQ(readSave().size(), expectedSize(second));

    // Continued from the save, the career is the one on disk.
    Database continued;
    ASSERT_TRUE(SaveGame::load(continued, saveName));
    continued.day = 3;
    ASSERT_TRUE(SaveGame::store(continued, saveName));
    EXPECT_EQ(testsupport::readFile(backup), firstLater);

    // One backup only: the next other career's save replaces it.
    Database third;
    fillCareer(third, 1, 4, 0, 0, 0, 7);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(SaveGame::store(third, saveName));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(testsupport::readFile(backup).size(), expectedSize(continued));
    EXPECT_EQ(readSave().size(), expectedSize(third));
}

// Two windows continue one career from one save (two user folders sharing
// "Saves", or a folder synced between machines). What the other window saved
// since this one loaded the career, on a later day, an earlier one put back,
// or the same day with other contents, is this career's too but none of this
// window's: it is kept beside the save, where no save replaces it, never made
// the backup that the next new career replaces. The page and the log say
// where. The very bytes this window writes are replaced as its own.
TEST_F(SaveGameTest, ASaveOfThisCareerThisWindowDidNotLoadOrWriteIsKept)
{
    const std::string backup = savePath + ".bak";
    const std::string kept = savePath + ".kept";
    struct Case {
        const char* title;
        // What the other window does to the career it loaded before it saves.
        std::function<void(Database&)> elsewhere;
        bool keeps;
    };
    const std::vector<Case> cases = {
        {"flown on to a later day, with a new pilot and a new seed",
         [](Database& other) {
             other.day += 9;
             other.careerSeed = 424242;
             other.playerPilot = appendPilot(other, 0, "Rudolf Berthold", true, 6, 0, 0);
         },
         true},
        {"the same day with other contents", [](Database& other) { ++other.pilots[1].kills; }, true},
        {"an earlier day", [](Database& other) { other.day -= 2; }, true},
        {"what this window writes", [](Database& other) { ++other.day; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::filesystem::remove_all(folder + "/Vorn/Saves");
        Database first;
        fillCareer(first, 2, pilotsOfANewSquadron, 0, 0, 0, 15);
        ASSERT_TRUE(SaveGame::store(first, saveName));
        Database window;
        ASSERT_TRUE(SaveGame::load(window, saveName));
        Database other;
        ASSERT_TRUE(SaveGame::load(other, saveName));
        c.elsewhere(other);
        ASSERT_TRUE(SaveGame::store(other, saveName));
        const std::string elsewhere = readSave();

        ++window.day;
        zel::String note("");
        testing::internal::CaptureStderr();
        ASSERT_TRUE(SaveGame::store(window, saveName, nullptr, &note));
        const std::string log = testing::internal::GetCapturedStderr();
        Database back;
        ASSERT_TRUE(SaveGame::load(back, saveName));
        EXPECT_EQ(careerOf(back), careerOf(window));
        EXPECT_FALSE(testsupport::pathExists(backup)) << log;
        if (!c.keeps) {
            EXPECT_FALSE(testsupport::pathExists(kept)) << log;
            EXPECT_EQ(note, "");
            continue;
        }
        EXPECT_EQ(testsupport::readFile(kept), elsewhere);
        Database keptCareer;
        ASSERT_TRUE(SaveGame::load(keptCareer, "Saves/savegame_v03.vorn.kept"));
        const std::string day = std::to_string(keptCareer.day);
        EXPECT_NE(log.find(savePath + " held a save of this career of " + day +
                           ".4.1917, not the one this window last loaded or saved: it is kept as " + kept +
                           ", not replaced"),
                  std::string::npos)
            << log;
        EXPECT_EQ(note, "Another save of this career, of " + day +
                            " April 1917, stood there: it is kept as Saves/savegame_v03.vorn.kept; rename it "
                            "savegame_v03.vorn while Vorn is closed to go on from it.");

        // Its own save now, the window replaces it; another career's save
        // makes it the backup, and the kept save stays.
        ++window.day;
        ASSERT_TRUE(SaveGame::store(window, saveName));
        const std::string own = readSave();
        Database newCareer;
        fillCareer(newCareer, 3, 4, 0, 0, 0, 16);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(SaveGame::store(newCareer, saveName));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(testsupport::readFile(backup), own);
        EXPECT_EQ(testsupport::readFile(kept), elsewhere);
        EXPECT_FALSE(testsupport::pathExists(kept + ".2"));
    }
}

// A save reached through a link (into a synced folder, say) is this
// window's own once loaded: the next store replaces it without a word.
TEST_F(SaveGameTest, ASaveReachedThroughALinkIsTheWindowsOwn)
{
    Database first;
    fillCareer(first, 2, 4, 0, 0, 0, 15);
    ASSERT_TRUE(SaveGame::store(first, saveName));
    const std::string synced = folder + "/synced.vorn";
    ASSERT_EQ(::rename(savePath.c_str(), synced.c_str()), 0);
    ASSERT_EQ(::symlink(synced.c_str(), savePath.c_str()), 0);
    Database window;
    ASSERT_TRUE(SaveGame::load(window, saveName));
    ++window.day;
    zel::String note("");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(SaveGame::store(window, saveName, nullptr, &note));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(note, "") << log;
    Database back;
    ASSERT_TRUE(SaveGame::load(back, saveName));
    EXPECT_EQ(careerOf(back), careerOf(window));
}

// A later save of this career that another window made the backup (it
// saved, then saved a new career) is kept beside the save when this window's
// save makes the new career the backup: the backup is no place for it, as
// the next new career replaces it. The backup of this window's own bytes, or
// of another career, goes as before.
TEST_F(SaveGameTest, ALaterSaveOfThisCareerAtTheBackupIsKeptWhenAnotherCareerTakesItsPlace)
{
    const std::string backup = savePath + ".bak";
    const std::string kept = savePath + ".kept";
    Database first;
    fillCareer(first, 2, 4, 0, 0, 0, 15);
    ASSERT_TRUE(SaveGame::store(first, saveName));
    Database window;
    ASSERT_TRUE(SaveGame::load(window, saveName));
    Database other;
    ASSERT_TRUE(SaveGame::load(other, saveName));
    other.day = 27;
    ASSERT_TRUE(SaveGame::store(other, saveName));
    const std::string later = readSave();
    Database newCareer;
    fillCareer(newCareer, 3, 4, 0, 0, 0, 16);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(SaveGame::store(newCareer, saveName));
    testing::internal::GetCapturedStderr();
    const std::string newSave = readSave();
    ASSERT_EQ(testsupport::readFile(backup), later);

    window.day = 3;
    zel::String note("");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(SaveGame::store(window, saveName, nullptr, &note));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testsupport::readFile(backup), newSave);
    EXPECT_EQ(testsupport::readFile(kept), later);
    EXPECT_NE(log.find("The backup " + backup + " held a save of this career of 27.4.1917"), std::string::npos) << log;
    EXPECT_EQ(note, "The save of another career that stood there is now the backup, Saves/savegame_v03.vorn.bak, "
                    "until another career's save takes its place. Another save of this career, of 27 April 1917, "
                    "was the backup: it is kept as Saves/savegame_v03.vorn.kept; rename it savegame_v03.vorn while "
                    "Vorn is closed to go on from it.");

    // Another career at the name again, over the backup of the window's own
    // bytes: nothing more is kept.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(SaveGame::store(newCareer, saveName));
    ASSERT_TRUE(SaveGame::store(window, saveName));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(testsupport::readFile(backup), newSave);
    EXPECT_FALSE(testsupport::pathExists(kept + ".2"));
}

// A save that makes another career's save the backup lets the older backup
// go only when it holds no other save of that career: copied back or synced,
// a later save of it would lie buried under its own older one. Bytes there
// that do not load as a save (one of a newer version, one cut short) are set
// aside as the backup's refused copy, never dropped.
TEST_F(SaveGameTest, ABackupNeverGivesWayToAnotherSaveOfItsOwnCareer)
{
    const std::string backup = savePath + ".bak";
    const std::string kept = savePath + ".kept";
    const std::string refused = backup + ".refused";
    Database careerA;
    fillCareer(careerA, 2, 4, 0, 0, 0, 15);
    ASSERT_TRUE(SaveGame::store(careerA, saveName));
    const std::string earlier = readSave();
    careerA.day = 27;
    ASSERT_TRUE(SaveGame::store(careerA, saveName));
    const std::string later = readSave();
    Database careerB;
    fillCareer(careerB, 1, 4, 0, 0, 0, 17);
    ASSERT_TRUE(SaveGame::store(careerB, saveName));
    const std::string otherCareer = readSave();
    std::string newerVersion = otherCareer;
    newerVersion[4] = 3;
    const std::string cutShort = later.substr(0, later.size() - 6);
    struct Case {
        const char* title;
        const std::string* olderBackup;
        // Where the older backup is then; nullptr where it went.
        const std::string* keptAt;
    };
    const Case cases[] = {
        {"a later save of the career taking its place", &later, &kept},
        {"the very save taking its place", &earlier, nullptr},
        {"a third career's", &otherCareer, nullptr},
        {"a save of a newer version", &newerVersion, &refused},
        {"a save cut short", &cutShort, &refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::filesystem::remove_all(folder + "/Vorn/Saves");
        std::filesystem::create_directories(folder + "/Vorn/Saves");
        writeSave(earlier);
        testsupport::writeFile(backup, *c.olderBackup);
        Database window;
        fillCareer(window, 3, 4, 0, 0, 0, 16);
        zel::String note("");
        testing::internal::CaptureStderr();
        ASSERT_TRUE(SaveGame::store(window, saveName, nullptr, &note));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(testsupport::readFile(backup), earlier);
        EXPECT_EQ(testsupport::pathExists(kept), c.keptAt == &kept) << log;
        EXPECT_EQ(testsupport::pathExists(refused), c.keptAt == &refused) << log;
        const std::string madeTheBackup = "The save of another career that stood there is now the backup, "
                                          "Saves/savegame_v03.vorn.bak, until another career's save takes its place.";
        if (c.keptAt == nullptr)
            continue;
        EXPECT_EQ(testsupport::readFile(*c.keptAt), *c.olderBackup);
        if (c.keptAt == &refused) {
            EXPECT_NE(log.find("The backup " + backup + " held no save that loads: it is set aside as " + refused),
                      std::string::npos)
                << log;
            EXPECT_EQ(note, madeTheBackup + " The earlier backup held no save that loads: it is set aside as "
                                            "Saves/savegame_v03.vorn.bak.refused.");
            continue;
        }
        EXPECT_NE(log.find("The backup " + backup + " held another save of the career that became the backup, of "
                           "27.4.1917: it is kept as " + kept + ", not replaced"),
                  std::string::npos)
            << log;
        EXPECT_EQ(note, madeTheBackup + " Another save of the career now the backup, of 27 April 1917, was the "
                                        "backup before: it is kept as Saves/savegame_v03.vorn.kept; rename it "
                                        "savegame_v03.vorn while Vorn is closed to go on from it.");
    }
}

// A window that left its career for a new one saves the new one where
// another window saved the career it left, after this one loaded it (two
// windows sharing the saves): that save is none of this window's, of a career
// its player never saw so far, and is kept beside the save, never made the
// backup that the next new career replaces; at the backup, it is kept when
// another career's save takes its place. The very save the window loaded and
// left goes to the backup as any other career's.
TEST_F(SaveGameTest, ASaveOfTheCareerAWindowLeftForANewOneIsKept)
{
    const std::string backup = savePath + ".bak";
    const std::string kept = savePath + ".kept";
    struct Case {
        const char* title;
        // Where the other window's save of the career stands when this
        // window saves its new one.
        bool atTheBackup;
        bool otherWindowSaves;
    };
    const Case cases[] = {
        {"at the name", false, true},
        {"at the backup", true, true},
        {"the save this window loaded", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::filesystem::remove_all(folder + "/Vorn/Saves");
        Database first;
        fillCareer(first, 2, 4, 0, 0, 0, 15);
        first.day = 10;
        ASSERT_TRUE(SaveGame::store(first, saveName));
        const std::string loaded = readSave();
        Database window;
        ASSERT_TRUE(SaveGame::load(window, saveName));
        Database other;
        ASSERT_TRUE(SaveGame::load(other, saveName));
        other.day = 28;
        other.careerSeed = 4242;
        if (c.otherWindowSaves) {
            ASSERT_TRUE(SaveGame::store(other, saveName));
        }
        const std::string elsewhere = readSave();
        if (c.atTheBackup) {
            // Another career saved over it since.
            Database third;
            fillCareer(third, 1, 4, 0, 0, 0, 17);
            testing::internal::CaptureStderr();
            ASSERT_TRUE(SaveGame::store(third, saveName));
            testing::internal::GetCapturedStderr();
            ASSERT_EQ(testsupport::readFile(backup), elsewhere);
        }
        const std::string atTheName = readSave();

        // New Career, as War::newCareer leaves the window's record of its save.
        fillCareer(window, 3, 5, 0, 0, 0, 16);
        window.savedAs = zel::String("");
        zel::String note("");
        testing::internal::CaptureStderr();
        ASSERT_TRUE(SaveGame::store(window, saveName, nullptr, &note));
        const std::string log = testing::internal::GetCapturedStderr();
        Database back;
        ASSERT_TRUE(SaveGame::load(back, saveName));
        EXPECT_EQ(careerOf(back), careerOf(window));
        // Another career's save, or the one this window left, is the backup.
        if (c.atTheBackup || !c.otherWindowSaves) {
            EXPECT_EQ(testsupport::readFile(backup), atTheName);
        } else {
            EXPECT_FALSE(testsupport::pathExists(backup)) << log;
        }
        if (!c.otherWindowSaves) {
            EXPECT_EQ(atTheName, loaded);
            EXPECT_FALSE(testsupport::pathExists(kept)) << log;
            continue;
        }
        EXPECT_EQ(testsupport::readFile(kept), elsewhere) << log;
        const std::string where = c.atTheBackup ? "The backup " + backup : savePath;
        EXPECT_NE(log.find(where + " held another save, of 28.4.1917, of the career this window left for a new "
                                   "one: it is kept as " + kept + ", not replaced"),
                  std::string::npos)
            << log;
        EXPECT_NE(note.getText().find(std::string("Another save of the career this window left, of 28 April 1917, ") +
                                      (c.atTheBackup ? "was the backup" : "stood there") +
                                      ": it is kept as Saves/savegame_v03.vorn.kept; rename it savegame_v03.vorn "
                                      "while Vorn is closed to go on from it."),
                  std::string::npos)
            << note.getText();

        // The next new career, in either window, leaves it where it is.
        Database newCareer;
        fillCareer(newCareer, 1, 6, 0, 0, 0, 18);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(SaveGame::store(newCareer, saveName));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(testsupport::readFile(kept), elsewhere);
    }
}

// Bytes that do not load as a save never take the backup's place, whatever
// became of the note of their refusal: they are set aside and the backup
// keeps its career. Another career found at the name is kept as the backup,
// also where this career was loaded from that name.
TEST_F(SaveGameTest, OnlyASaveThatLoadsBecomesTheBackup)
{
    const std::string backup = savePath + ".bak";
    const std::string refused = savePath + ".refused";
    const auto saveOf = [this](int squadrons, unsigned seed) {
        Database db;
        fillCareer(db, squadrons, 4, 0, 0, 0, seed);
        EXPECT_TRUE(SaveGame::store(db, saveName));
        return readSave();
    };
    const std::string older = saveOf(2, 5);
    const std::string loaded = saveOf(3, 6);
    const std::string third = saveOf(1, 7);
    const std::string damaged = loaded.substr(0, loaded.size() - 1);
    const auto load = [](Database& db) { ASSERT_TRUE(SaveGame::load(db, saveName)); };
    const auto newCareer = [](Database& db) { fillCareer(db, 4, 4, 0, 0, 0, 8); };

    struct Case {
        const char* title;
        std::string atTheName;
        // What the run does before it saves the career it holds.
        std::function<void(Database&)> run;
        std::string backupAfter;
        const std::string* refusedAfter;  // nullptr: nothing set aside
    };
    const std::vector<Case> cases = {
        {"refused, touched, then a new career", damaged,
         [&](Database& db) {
             EXPECT_FALSE(SaveGame::load(db, saveName));
             ASSERT_TRUE(testsupport::touch(savePath));
             newCareer(db);
         },
         older, &damaged},
        {"never read, then a new career", damaged, newCareer, older, &damaged},
        {"continued, then damaged beside Vorn", loaded,
         [&](Database& db) {
             load(db);
             writeSave(damaged);
         },
         older, &damaged},
        {"continued, then another career put in its place", loaded,
         [&](Database& db) {
             load(db);
             writeSave(third);
         },
         third, nullptr},
        {"continued and saved again", loaded, load, older, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::remove(refused.c_str());
        testsupport::writeFile(backup, older);
        writeSave(c.atTheName);
        Database db;
        testing::internal::CaptureStderr();
        c.run(db);
        const bool stored = SaveGame::store(db, saveName);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(stored) << log;
        EXPECT_EQ(testsupport::readFile(backup), c.backupAfter);
        EXPECT_EQ(testsupport::pathExists(refused), c.refusedAfter != nullptr) << log;
        if (c.refusedAfter != nullptr) {
            EXPECT_EQ(testsupport::readFile(refused), *c.refusedAfter);
            EXPECT_NE(log.find(savePath + " could not be read, so it is kept as " + refused), std::string::npos)
                << log;
        }
        Database back;
        ASSERT_TRUE(SaveGame::load(back, saveName));
        EXPECT_EQ(careerOf(back), careerOf(db));
    }
}

// Patches a 32-bit word of a valid save.
std::string withWord(std::string bytes, std::size_t offset, std::uint32_t value)
{
    std::memcpy(&bytes[offset], &value, 4);
    return bytes;
}

TEST_F(SaveGameTest, DamagedSavesLeaveTheCareerUntouched)
{
    // 2 squadrons of 3 pilots, 4 lines, 1 historical squadron, 2 historical pilots.
    Database source;
    fillCareer(source, 2, 3, 4, 1, 2, 42);
    ASSERT_TRUE(SaveGame::store(source, saveName));
    const std::string good = readSave();
    const std::size_t squadrons = 40;
    const std::size_t pilotsCount = squadrons + 2 * 360;
    const std::size_t pilots = pilotsCount + 4;
    const std::size_t linesCount = pilots + 6 * 88;
    const std::size_t historicalSquadronsCount = linesCount + 4 + 4 * 269;
    const std::size_t historicalSquadrons = historicalSquadronsCount + 4;
    const std::size_t historicalPilots = historicalSquadrons + 1168 + 4;
    const std::size_t invitation = historicalPilots + 2 * 1120;
    ASSERT_EQ(invitation + 16, good.size());

    struct Case { const char* what; std::string bytes; const char* logged; };
    const std::vector<Case> cases = {
        {"empty file", "", " is no save game"},
        {"wrong signature", "VORM" + good.substr(4), " is no save game"},
        {"lower-case signature", "vorn" + good.substr(4), " is no save game"},
        {"version 1", withWord(good, 4, 1), " requires a newer version"},
        {"version 3", withWord(good, 4, 3), " requires a newer version"},
        {"truncated in the signature", good.substr(0, 3), " is no save game"},
        {"truncated in the version", good.substr(0, 6), "damaged"},
        {"truncated in the header", good.substr(0, 20), "damaged"},
        {"truncated in the first count", good.substr(0, 38), "damaged"},
        {"truncated in a squadron", good.substr(0, squadrons + 400), "damaged"},
        {"truncated in a pilot", good.substr(0, pilots + 100), "damaged"},
        {"truncated in the historical pilots", good.substr(0, historicalPilots + 1119), "damaged"},
        {"truncated in the invitation words", good.substr(0, invitation + 7), "damaged"},
        {"one byte short", good.substr(0, good.size() - 1), "damaged"},
        {"one byte too many", good + "x", "damaged"},
        {"squadron count beyond the file", withWord(good, 36, 0xFFFFFFFFu), "damaged"},
        {"squadron count one too many", withWord(good, 36, 3), "damaged"},
        {"pilot count beyond the file", withWord(good, pilotsCount, 0x10000000u), "damaged"},
        {"line count beyond the file", withWord(good, linesCount, 5), "damaged"},
        {"historical squadron count beyond the file", withWord(good, historicalSquadronsCount, 0x7FFFFFFFu), "damaged"},
        {"player pilot out of range", withWord(good, 8, 6), "damaged"},
        {"player pilot negative", withWord(good, 8, static_cast<std::uint32_t>(-7)), "damaged"},
        {"player pilot none", withWord(good, 8, static_cast<std::uint32_t>(-1)), "damaged"},
        {"roster slot out of range", withWord(good, squadrons + 232 + 4 * 5, 6), "damaged"},
        {"roster slot below -1", withWord(good, squadrons + 232, static_cast<std::uint32_t>(-2)), "damaged"},
        {"roster count above 32", [&] { std::string b = good; b[squadrons + 227] = 33; return b; }(), "damaged"},
        {"historical squadron out of range",
         [&] { std::string b = good; b[squadrons + 360 + 228] = 1; b[squadrons + 360 + 229] = 0; return b; }(),
         "damaged"},
        {"pilot's squadron out of range", withWord(good, pilots + 88 + 64, 2), "damaged"},
        {"pilot's historical pilot out of range", withWord(good, pilots + 80, 2), "damaged"},
        {"historical squadron line out of range", withWord(good, historicalSquadrons + 144 + 4 * 7, 4), "damaged"},
        {"historical pilot's career pilot out of range", withWord(good, historicalPilots + 1120 + 64, 6), "damaged"},
        {"historical pilot line out of range", withWord(good, historicalPilots + 96 + 4 * 255, 100), "damaged"},
        {"inviting squadron out of range", withWord(good, invitation + 8, 2), "damaged"},
        {"declined squadron out of range", withWord(good, invitation + 12, static_cast<std::uint32_t>(-3)), "damaged"},
        {"month 1983760", withWord(good, 16, 1983760),
         "its date, day 15 of month 1983760 of year 1917, is not a day from 1 December 1915 to 31 December 1919"},
        {"year 33621884", withWord(good, 12, 33621884), "of year 33621884, is not a day"},
        {"31 April", withWord(good, 20, 31), "day 31 of month 4 of year 1917, is not a day"},
        {"29 February 1917", withWord(withWord(good, 16, 2), 20, 29), "day 29 of month 2 of year 1917, is not"},
        {"November 1915", withWord(withWord(good, 12, 1915), 16, 11), "of month 11 of year 1915, is not a day"},
        {"1920", withWord(good, 12, 1920), "of year 1920, is not a day"},
        {"negative day", withWord(good, 20, static_cast<std::uint32_t>(-1)), "day -1 of month 4"},
        {"dead player", [&] { std::string b = good; b[pilots + 68] = 0; return b; }(),
         "is damaged: the player's pilot 0 is dead"},
        {"player missing from his roster", withWord(good, squadrons + 232, 1),
         "is damaged: the player's pilot 0 is not in the roster of his squadron 0"},
        {"player past his squadron's roster count", [&] { std::string b = good; b[squadrons + 227] = 0; return b; }(),
         "the player's pilot 0 is not in the roster of his squadron 0"},
    };
    for (const Case& c : cases) {
        writeSave(c.bytes);
        Database db;
        fillCareer(db, 4, 5, 2, 1, 1, 77);
        const std::string before = careerOf(db);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(SaveGame::load(db, saveName)) << c.what;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(careerOf(db), before) << c.what;
        EXPECT_NE(log.find(std::string("File ") + saveName), std::string::npos) << c.what << ": " << log;
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << ": " << log;
    }

    writeSave(good);
    Database db;
    EXPECT_TRUE(SaveGame::load(db, saveName)) << "the unpatched save is valid";
}

// What load refuses is never written: the save there stays as it was, and
// the reason is the one load would give.
TEST_F(SaveGameTest, StoreRefusesWhatLoadRefusesAndKeepsTheOldSave)
{
    Database kept;
    fillCareer(kept, 2, 3, 4, 1, 2, 42);
    ASSERT_TRUE(SaveGame::store(kept, saveName));
    const std::string old = readSave();

    struct Case { const char* what; std::function<void(Database&)> spoil; const char* reason; };
    const std::vector<Case> cases = {
        {"a career without a date", [](Database& db) { db.year = db.month = db.day = 0; },
         "its date, day 0 of month 0 of year 0, is not a day from 1 December 1915 to 31 December 1919"},
        {"31 April", [](Database& db) { db.day = 31; },
         "its date, day 31 of month 4 of year 1917, is not a day from 1 December 1915 to 31 December 1919"},
        {"player pilot out of range", [](Database& db) { db.playerPilot = 6; },
         "the player's pilot 6 is not one of its 6 pilots"},
        {"dead player", [](Database& db) { db.pilots[0].alive = 0; }, "the player's pilot 0 is dead"},
        {"player missing from his roster", [](Database& db) { db.squadrons[0].roster[0] = 1; },
         "the player's pilot 0 is not in the roster of his squadron 0"},
        {"roster count above 32", [](Database& db) { db.squadrons[1].rosterCount = 33; },
         "squadron 1 has a roster of 33 of at most 32 pilots"},
        {"roster slot out of range", [](Database& db) { db.squadrons[1].roster[2] = 6; },
         "squadron 1 has a pilot outside the 6 pilots in its roster"},
        {"historical squadron out of range", [](Database& db) { db.squadrons[1].historicalSquadron = 1; },
         "squadron 1 names historical squadron 1"},
        {"pilot's squadron out of range", [](Database& db) { db.pilots[4].squadron = 2; },
         "pilot 4 serves in squadron 2 of 2"},
        {"pilot's historical pilot out of range", [](Database& db) { db.pilots[4].historicalPilot = -2; },
         "pilot 4 names historical pilot -2"},
        {"historical squadron line out of range", [](Database& db) { db.historicalSquadrons[0].eventLines[9] = 4; },
         "historical squadron 0 names a line outside the 4 event lines"},
        {"historical pilot's career pilot out of range", [](Database& db) { db.historicalPilots[1].careerPilot = 6; },
         "historical pilot 1 names career pilot 6"},
        {"inviting squadron out of range", [](Database& db) { db.invitingSquadron = 2; },
         "the invitation names squadron 2 of 2"},
    };
    for (const Case& c : cases) {
        Database db;
        fillCareer(db, 2, 3, 4, 1, 2, 42);
        c.spoil(db);
        const std::string before = careerOf(db);
        zel::String reason;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(SaveGame::store(db, saveName, &reason)) << c.what;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(reason.getText(), c.reason) << c.what;
        EXPECT_NE(log.find("Not saving the career to " + zel::System::getDataFolder().getText() + saveName + ": " +
                           c.reason + "; the previous save is kept"),
                  std::string::npos)
            << c.what << ": " << log;
        EXPECT_EQ(readSave(), old) << c.what;
        EXPECT_EQ(careerOf(db), before) << c.what;
    }
    // Nothing beside it either: no temporary, no backup.
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/Vorn/Saves"))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"savegame_v03.vorn"});
    EXPECT_TRUE(SaveGame::store(kept, saveName)) << "the unspoilt career is saved";
}

// Event lines have an odd stride, so with an odd count the arrays after them
// start off their alignment in the file.
TEST_F(SaveGameTest, RecordsAfterAnOddNumberOfLinesRoundTrip)
{
    for (int lines : {1, 3, 7}) {
        Database source;
        fillCareer(source, 3, 2, lines, 2, 3, 5 + lines);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(SaveGame::store(source, saveName));
        testing::internal::GetCapturedStderr();
        std::remove((savePath + ".bak").c_str());
        Database copy;
        ASSERT_TRUE(SaveGame::load(copy, saveName)) << lines;
        EXPECT_EQ(careerOf(copy), careerOf(source)) << lines;
        // The bytes it was loaded from are kept as read: its save is its own.
        copy.day = 2;
        ASSERT_TRUE(SaveGame::store(copy, saveName));
        EXPECT_FALSE(testsupport::pathExists(savePath + ".bak")) << lines;
    }
}

TEST_F(SaveGameTest, AFileFarLargerThanAnyCareerIsRefusedUnread)
{
    // Sparse: the size is there without the disk space.
    Database empty;
    fillCareer(empty, 0, 0, 0, 0, 0, 1);
    ASSERT_TRUE(SaveGame::store(empty, saveName));
    ASSERT_EQ(::truncate(savePath.c_str(), (std::int64_t(256) << 20) + 1), 0);
    Database db;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SaveGame::load(db, saveName));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("File Saves/savegame_v03.vorn could not be read: it holds 268435457 bytes, more than the "
                       "268435456 bytes"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("no save game"), std::string::npos) << log;
}

// A FIFO, a device or a folder in place of the save: refused at once, the
// career in memory as it was.
TEST_F(SaveGameTest, HostileSavesAreRefusedPromptlyAndChangeNothing)
{
    Database empty;
    fillCareer(empty, 0, 0, 0, 0, 0, 1);
    ASSERT_TRUE(SaveGame::store(empty, saveName));
    hostile::expectRefusedPromptly(savePath, std::uint64_t(256) << 20, [] {
        Database db;
        fillCareer(db, 2, 2, 0, 0, 0, 1);
        const std::string before = careerOf(db);
        return !SaveGame::load(db, saveName) && careerOf(db) == before;
    });
}

TEST_F(SaveGameTest, MissingSaveIsNoSaveGame)
{
    Database db;
    fillCareer(db, 2, 2, 0, 0, 0, 1);
    const std::string before = careerOf(db);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SaveGame::load(db, saveName));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("File Saves/savegame_v03.vorn is no save game"),
              std::string::npos);
    EXPECT_EQ(careerOf(db), before);
}

TEST_F(SaveGameTest, SaveThatIsAFolderIsNoSaveGame)
{
    ASSERT_EQ(std::system(("mkdir -p '" + savePath + "'").c_str()), 0);
    Database db;
    fillCareer(db, 2, 2, 0, 0, 0, 1);
    const std::string before = careerOf(db);
    EXPECT_FALSE(SaveGame::load(db, saveName));
    EXPECT_EQ(careerOf(db), before);
}

TEST_F(SaveGameTest, TextFieldsAreCutToTheirField)
{
    Database db;
    fillCareer(db, 1, 2, 1, 1, 1, 8);
    std::memset(db.pilots[0].name, 'A', sizeof db.pilots[0].name);
    std::memset(db.squadrons[0].baseTown, 'B', sizeof db.squadrons[0].baseTown);
    std::memset(db.eventLines[0].text, 'C', sizeof db.eventLines[0].text);
    std::memset(db.historicalSquadrons[0].idText, 'D', sizeof db.historicalSquadrons[0].idText);
    std::memset(db.historicalPilots[0].name, 'E', sizeof db.historicalPilots[0].name);
    ASSERT_TRUE(SaveGame::store(db, saveName));

    Database loaded;
    ASSERT_TRUE(SaveGame::load(loaded, saveName));
    EXPECT_EQ(zel::String(loaded.pilots[0].name).getText(), std::string(63, 'A'));
    EXPECT_EQ(zel::String(loaded.squadrons[0].baseTown).getText(), std::string(63, 'B'));
    EXPECT_EQ(zel::String(loaded.eventLines[0].text).getText(), std::string(255, 'C'));
    EXPECT_EQ(zel::String(loaded.historicalSquadrons[0].idText).getText(), std::string(63, 'D'));
    EXPECT_EQ(zel::String(loaded.historicalPilots[0].name).getText(), std::string(63, 'E'));
}

// A save interrupted at any moment leaves the old save or the new one, whole.
TEST_F(SaveGameTest, KilledWhileSavingLeavesAWholeSave)
{
    Database first;
    fillCareer(first, 40, 12, 300, 20, 30, 1);
    Database second;
    fillCareer(second, 45, 12, 200, 25, 10, 2);
    const std::string careers[2] = {careerOf(first), careerOf(second)};
    ASSERT_TRUE(SaveGame::store(first, saveName));

    std::mt19937 random(20);
    for (int round = 0; round < 25; ++round) {
        int writing[2];
        ASSERT_EQ(pipe(writing), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(writing[0]);
            for (int i = 0;; ++i) {
                SaveGame::store(i % 2 == 0 ? second : first, saveName);
                if (i == 0 && write(writing[1], "w", 1) != 1)
                    _exit(1);
            }
        }
        close(writing[1]);
        // Once the child is in its saving loop, however slow the disk, it is
        // killed at some point of the saves that follow.
        char signal = 0;
        ASSERT_EQ(read(writing[0], &signal, 1), 1);
        close(writing[0]);
        usleep(random() % 20000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        recoverAsAtStart();
        Database loaded;
        ASSERT_TRUE(SaveGame::load(loaded, saveName)) << "round " << round;
        const std::string career = careerOf(loaded);
        EXPECT_TRUE(career == careers[0] || career == careers[1]) << "round " << round;
    }
}

using Step = zel::AtomicFile::Step;
const Step everyStep[] = {Step::closed, Step::waiting, Step::taken, Step::judged, Step::placed, Step::committed};

// Another program renames a file of its own over the save at one moment of a
// store, once.
Step raceStep = Step::closed;
std::string newcomer;

void putNewcomer(Step step, const std::string& target)
{
    if (step != raceStep || newcomer.empty())
        return;
    std::ofstream(target + ".synced", std::ios::binary) << newcomer;
    std::rename((target + ".synced").c_str(), target.c_str());
    newcomer.clear();
}

using careertest::storeStoppedAt;

// A career continued from its save is saved again while another program (a
// sync client, a second copy of Vorn) puts career B, or bytes that are no
// save, at the save's name at each moment of the store. What it put there is
// never lost: judged as the store judges the earlier file, it becomes the
// backup or is set aside, or, put there after the store, it is the save.
// Only bytes the store read become the backup or a refused copy.
TEST_F(SaveGameTest, ASavePutAtTheNameWhileStoringIsKept)
{
    const std::string backup = savePath + ".bak";
    const std::string refused = savePath + ".refused";
    Database other;
    fillCareer(other, 3, 4, 0, 0, 0, 9);
    ASSERT_TRUE(SaveGame::store(other, saveName));
    const std::string careerB = readSave();
    const std::string damaged = careerB.substr(0, careerB.size() - 3);
    for (const Step step : everyStep) {
        for (const std::string* put : {&careerB, &damaged}) {
            SCOPED_TRACE("step " + std::to_string(static_cast<int>(step)) +
                         (put == &careerB ? ", career" : ", damaged"));
            Database db;
            fillCareer(db, 2, 4, 0, 0, 0, 5);
            testing::internal::CaptureStderr();
            ASSERT_TRUE(SaveGame::store(db, saveName));
            testing::internal::GetCapturedStderr();
            ASSERT_TRUE(SaveGame::load(db, saveName));
            std::remove(backup.c_str());
            std::remove(refused.c_str());
            db.day = 7;
            raceStep = step;
            newcomer = *put;
            zel::AtomicFile::setStepHook(putNewcomer);
            testing::internal::CaptureStderr();
            const bool stored = SaveGame::store(db, saveName);
            const std::string log = testing::internal::GetCapturedStderr();
            zel::AtomicFile::setStepHook(nullptr);
            ASSERT_TRUE(stored) << log;

            if (step == Step::committed) {
                EXPECT_EQ(readSave(), *put) << "renamed over the save after the store";
                EXPECT_FALSE(testsupport::pathExists(backup));
                EXPECT_FALSE(testsupport::pathExists(refused));
                continue;
            }
            Database back;
            ASSERT_TRUE(SaveGame::load(back, saveName));
            EXPECT_EQ(careerOf(back), careerOf(db));
            if (put == &careerB) {
                EXPECT_EQ(testsupport::readFile(backup), careerB);
                EXPECT_NE(log.find("The save of another career is kept as " + backup), std::string::npos) << log;
                EXPECT_FALSE(testsupport::pathExists(refused));
            } else {
                EXPECT_EQ(testsupport::readFile(refused), damaged);
                EXPECT_FALSE(testsupport::pathExists(backup)) << "the earlier save was this career's own";
            }
        }
    }
}

// A kill at each moment of a store over another career's save, or over a
// later save of this career that this window never loaded, on each kind of
// file system, then the next start: no career is lost. Before the save is
// taken from its name, it stays there and the new one is kept beside it;
// once taken, the new one takes the name, and the earlier save is the backup
// (another career) or kept beside the save (this one) when the store had
// placed it so, else it is kept beside the save.
TEST_F(SaveGameTest, AKillAtAnyStepOfAStoreLosesNoCareer)
{
    const std::string backup = savePath + ".bak";
    const std::string kept = savePath + ".kept";
    Database other;
    fillCareer(other, 3, 4, 0, 0, 0, 9);
    ASSERT_TRUE(SaveGame::store(other, saveName));
    const std::string careerB = readSave();
    Database db;
    fillCareer(db, 2, 4, 0, 0, 0, 5);
    Database later;
    fillCareer(later, 2, 4, 0, 0, 0, 5);
    later.day = 28;
    ASSERT_TRUE(SaveGame::store(later, saveName));
    const std::string laterSave = readSave();
    const zel::FileMove::Lacking fileSystems[] = {{false, false}, {true, false}, {true, true}};
    for (const std::string* earlier : {&careerB, &laterSave}) {
        const Database& earlierCareer = earlier == &careerB ? other : later;
        for (const zel::FileMove::Lacking& lacking : fileSystems) {
            for (const Step step : everyStep) {
                SCOPED_TRACE(std::string(earlier == &careerB ? "another career" : "a later save") + ", step " +
                             std::to_string(static_cast<int>(step)) + ", lacking " +
                             std::to_string(lacking.noReplaceRename) + std::to_string(lacking.hardLinks));
                writeSave(*earlier);
                std::remove(backup.c_str());
                std::remove(kept.c_str());
                ASSERT_TRUE(storeStoppedAt(step, db, lacking));
                recoverAsAtStart();
                const bool taken = step != Step::closed && step != Step::waiting;
                const bool placed = step == Step::placed || step == Step::committed;
                Database back;
                ASSERT_TRUE(SaveGame::load(back, saveName));
                EXPECT_EQ(careerOf(back), taken ? careerOf(db) : careerOf(earlierCareer));
                if (placed) {
                    EXPECT_EQ(testsupport::readFile(earlier == &careerB ? backup : kept), *earlier);
                } else if (taken) {
                    EXPECT_EQ(testsupport::readFile(kept), *earlier);
                } else if (step == Step::waiting) {
                    EXPECT_TRUE(SaveGame::isWhole(kept) && testsupport::readFile(kept) != *earlier);
                }
                EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder + "/Vorn/Saves"),
                                        std::filesystem::directory_iterator()),
                          step == Step::closed ? 1 : 2);
            }
        }
    }
}

// A new career saved over a career's earlier save keeps its later save,
// found at the backup's name, beside the save: the earlier one becomes the
// backup. Killed once the later save was off the backup's name, the next
// start put it back there and kept the earlier one; killed before the
// earlier one was judged, it left the later one at the backup's name: either
// way the next new career's save then replaced the later save, days of the
// career gone unsaid. The later save stays through the next new career's
// save, whatever the step of the kill.
TEST_F(SaveGameTest, AKilledStoreNeverLeavesALaterSaveWhereTheNextNewCareerReplacesIt)
{
    const std::string backup = savePath + ".bak";
    Database earlier;
    fillCareer(earlier, 2, 4, 0, 0, 0, 5);
    earlier.day = 10;
    Database later;
    fillCareer(later, 2, 4, 0, 0, 0, 5);
    later.day = 21;
    ASSERT_TRUE(SaveGame::store(later, saveName));
    const std::string laterSave = readSave();
    std::filesystem::remove_all(folder + "/Vorn/Saves");
    ASSERT_TRUE(SaveGame::store(earlier, saveName));
    const std::string earlierSave = readSave();
    const Step steps[] = {Step::taken, Step::judged, Step::backupTaken, Step::placed, Step::committed};
    for (const Step step : steps) {
        SCOPED_TRACE(static_cast<int>(step));
        std::filesystem::remove_all(folder + "/Vorn/Saves");
        std::filesystem::create_directories(folder + "/Vorn/Saves");
        writeSave(earlierSave);
        std::ofstream(backup, std::ios::binary) << laterSave;
        Database first;
        fillCareer(first, 3, 4, 0, 0, 0, 7);
        ASSERT_TRUE(storeStoppedAt(step, first));
        recoverAsAtStart();
        // The new career continued, then another begun and saved.
        Database continued;
        ASSERT_TRUE(SaveGame::load(continued, saveName));
        EXPECT_EQ(careerOf(continued), careerOf(first));
        Database second;
        fillCareer(second, 3, 5, 0, 0, 0, 9);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(SaveGame::store(second, saveName));
        testing::internal::GetCapturedStderr();
        std::multiset<std::string> saves;
        for (const auto& entry : std::filesystem::directory_iterator(folder + "/Vorn/Saves"))
            saves.insert(testsupport::readFile(entry.path().string()));
        EXPECT_EQ(saves.count(laterSave), 1u);
    }
}

// An earlier file at the name that cannot be read when it is judged, for a
// passing reason (no descriptor left), is taken for neither the career's own
// save nor a damaged one: the store fails and says why, and the save and the
// backup stay as they were. Judged blind, the career's own earlier save
// became the backup, and the other career the backup held was gone; another
// career's whole save was set aside as refused.
TEST_F(SaveGameTest, AnEarlierSaveThatCannotBeReadForNowFailsTheStoreAndKeepsBoth)
{
    const std::string backup = savePath + ".bak";
    struct Case {
        const char* what;
        // The career stored after the earlier one over the other's.
        bool sameCareer;
    };
    const Case cases[] = {{"the career's own earlier save", true}, {"another career's save", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder + "/Vorn/Saves");
        Database other;
        fillCareer(other, 3, 4, 0, 0, 0, 6);
        ASSERT_TRUE(SaveGame::store(other, saveName));
        Database earlier;
        fillCareer(earlier, 2, 4, 0, 0, 0, 5);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(SaveGame::store(earlier, saveName));
        testing::internal::GetCapturedStderr();
        const std::string otherCareer = testsupport::readFile(backup);
        const std::string earlierCareer = readSave();
        ASSERT_NE(otherCareer, earlierCareer);

        Database later;
        fillCareer(later, 2, 5, 0, 0, 0, 7);
        Database& db = c.sameCareer ? earlier : later;
        db.day = 20;
        struct rlimit before {};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
        zel::AtomicFile::setStepHook([](Step reached, const std::string&) {
            if (reached != Step::taken)
                return;
            // The lowest free descriptor is past the limit: nothing more opens.
            const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            ::close(next);
            struct rlimit low {};
            ::getrlimit(RLIMIT_NOFILE, &low);
            low.rlim_cur = static_cast<rlim_t>(next);
            ::setrlimit(RLIMIT_NOFILE, &low);
        });
        zel::String reason;
        testing::internal::CaptureStderr();
        const bool stored = SaveGame::store(db, saveName, &reason);
        ::setrlimit(RLIMIT_NOFILE, &before);
        zel::AtomicFile::setStepHook(nullptr);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(stored) << log;
        EXPECT_EQ(reason, std::strerror(EMFILE)) << log;
        EXPECT_EQ(readSave(), earlierCareer);
        EXPECT_EQ(testsupport::readFile(backup), otherCareer);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder + "/Vorn/Saves"),
                                std::filesystem::directory_iterator()),
                  2);
    }
}

} // namespace
