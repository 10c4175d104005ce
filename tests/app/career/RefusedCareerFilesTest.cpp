#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "CareerRecords.h"
#include "StoppedSaves.h"
#include "career/Database.h"
#include "career/MissionGenerator.h"
#include "career/PendingMission.h"
#include "career/SaveGame.h"
#include "platform/Path.h"
#include "platform/RefusedFiles.h"
#include "platform/System.h"
#include "support/Files.h"
#include "support/ScopedEnv.h"
#include "support/ScratchFolder.h"

namespace {

// What this process has read so far, by every read call: a count the
// kernel keeps, whatever the machine's load.
std::uint64_t bytesReadSoFar()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    ADD_FAILURE() << "no rchar in /proc/self/io";
    return 0;
}

// Far less than any file grown to the largest save, far more than a small
// career's files.
const std::uint64_t littleRead = std::uint64_t(1) << 20;

// A career file Vorn both reads and replaces, with its reader (false when it
// refused the file) and a writer.
struct CareerFile {
    const char* file;
    std::function<bool(Database&)> read;
    std::function<bool(Database&)> write;
};

const char* const save = "Saves/savegame_v03.vorn";
const char* const pending = "Saves/pendingmission.txt";

bool loadSave(Database& db)
{
    return SaveGame::load(db, save);
}

bool storeSave(Database& db)
{
    return SaveGame::store(db, save);
}

bool restorePending(Database& db)
{
    MissionGenerator generator;
    return generator.restorePending(db) != PendingMission::Outcome::unreadable;
}

// A mission of the player's alone: a kept mission without a flight is no mission.
bool storePending(Database& db)
{
    MissionGenerator generator;
    FlightEntry player;
    player.pilot = db.playerPilot;
    player.name = zel::String("Pilot 0/0");
    generator.flights.push_back(player);
    return generator.storePending(db);
}

// One it could not read is kept aside, byte for byte, when a new one is
// written in its place, also when it was touched since.
TEST(RefusedCareerFiles, AreKeptAsideBeforeANewOneIsWritten)
{
    const CareerFile cases[] = {
        {save, loadSave, storeSave},
        {pending, restorePending, storePending},
    };
    for (const CareerFile& c : cases) {
        for (const bool touched : {false, true}) {
            SCOPED_TRACE(std::string(c.file) + (touched ? ", touched" : ""));
            testsupport::ScratchFolder folder;
            testsupport::ScopedEnv appData("APPDATA", folder.path.c_str());
            const std::string path = zel::Path::toNative(zel::System::getDataFolder() + c.file);
            folder.write(std::string("Vorn/") + c.file, "damaged\n");
            Database db;
            fillCareer(db, 2, 4, 0, 0, 0, 11);
            testing::internal::CaptureStderr();
            EXPECT_FALSE(c.read(db));
            EXPECT_EQ(testsupport::readFile(path), "damaged\n") << "nothing moves while nothing is written";
            if (touched) {
                EXPECT_TRUE(testsupport::touch(path));
            }
            EXPECT_TRUE(c.write(db));
            const std::string log = testing::internal::GetCapturedStderr();
            EXPECT_EQ(testsupport::readFile(path + ".refused"), "damaged\n");
            EXPECT_NE(testsupport::readFile(path), "damaged\n");
            EXPECT_NE(log.find(path + " could not be read, so it is kept as " + path + ".refused"), std::string::npos)
                << log;
        }
    }
}

// A refusal that reading the same file again does not repeat (a read error,
// say) ends when the file is read well: the next write replaces it.
TEST(RefusedCareerFiles, AFileReadWellIsNeverSetAside)
{
    const CareerFile cases[] = {{save, loadSave, storeSave}, {pending, restorePending, storePending}};
    for (const CareerFile& c : cases) {
        SCOPED_TRACE(c.file);
        testsupport::ScratchFolder folder;
        testsupport::ScopedEnv appData("APPDATA", folder.path.c_str());
        const std::string path = zel::Path::toNative(zel::System::getDataFolder() + c.file);
        Database db;
        fillCareer(db, 2, 4, 0, 0, 0, 11);
        ASSERT_TRUE(c.write(db));
        zel::RefusedFiles::note(zel::String(path));
        testing::internal::CaptureStderr();
        EXPECT_TRUE(c.read(db));
        EXPECT_TRUE(c.write(db));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(testsupport::pathExists(path + ".refused"));
        EXPECT_EQ(log.find("could not be read"), std::string::npos) << log;
    }
}

// A file at the backup whose first bytes tell a save of this career but
// whose rest does not load is judged once: set aside as the backup's refused
// copy, byte for byte, and said; later stores find nothing there to read.
// One grown past its career, to the largest save or past it, is set aside
// unread, as the sparse file it is.
TEST(RefusedCareerFiles, ABackupOfThisCareerThatDoesNotLoadIsSetAsideOnce)
{
    struct Case {
        const char* title;
        std::function<std::string(const std::string& save)> broken;
        // The size the backup is then grown to without writing; 0 for none.
        off_t sparseSize;
    };
    const Case cases[] = {
        {"cut short", [](const std::string& bytes) { return bytes.substr(0, bytes.size() - 7); }, 0},
        {"unknown bytes after the career", [](const std::string& bytes) { return bytes + "garbage"; }, 0},
        {"a player's pilot it does not hold",
         [](const std::string& bytes) {
             std::string damaged = bytes;
             damaged[8 + 3] = 0x40;
             return damaged;
         },
         0},
        {"grown to the largest save", [](const std::string& bytes) { return bytes; },
         static_cast<off_t>(SaveGame::largestFile)},
        {"past the largest save", [](const std::string& bytes) { return bytes; },
         static_cast<off_t>(SaveGame::largestFile) + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        testsupport::ScratchFolder folder;
        testsupport::ScopedEnv appData("APPDATA", folder.path.c_str());
        const std::string path = zel::Path::toNative(zel::System::getDataFolder() + save);
        const std::string backup = path + ".bak";
        Database db;
        fillCareer(db, 2, 4, 0, 0, 0, 11);
        ASSERT_TRUE(storeSave(db));
        const std::string broken = c.broken(testsupport::readFile(path));
        testsupport::writeFile(backup, broken);
        if (c.sparseSize > 0) {
            ASSERT_EQ(::truncate(backup.c_str(), c.sparseSize), 0);
        }

        db.day = 9;
        zel::String note("");
        testing::internal::CaptureStderr();
        const std::uint64_t before = bytesReadSoFar();
        ASSERT_TRUE(SaveGame::store(db, save, nullptr, &note));
        EXPECT_LT(bytesReadSoFar() - before, littleRead);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(testsupport::pathExists(backup)) << log;
        struct stat refused {};
        ASSERT_EQ(::stat((backup + ".refused").c_str(), &refused), 0) << log;
        if (c.sparseSize > 0) {
            EXPECT_EQ(refused.st_size, c.sparseSize);
        } else {
            EXPECT_EQ(testsupport::readFile(backup + ".refused"), broken);
        }
        EXPECT_NE(log.find("The backup " + backup + " held no save that loads: it is set aside as " + backup +
                           ".refused"),
                  std::string::npos)
            << log;
        EXPECT_EQ(note, "The earlier backup held no save that loads: it is set aside as "
                        "Saves/savegame_v03.vorn.bak.refused.");

        db.day = 10;
        note = zel::String("");
        testing::internal::CaptureStderr();
        ASSERT_TRUE(SaveGame::store(db, save, nullptr, &note));
        log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(note, "");
        EXPECT_EQ(log.find("held no save"), std::string::npos) << log;
        EXPECT_FALSE(testsupport::pathExists(backup));
        EXPECT_FALSE(testsupport::pathExists(backup + ".refused.2"));
        Database loaded;
        ASSERT_TRUE(SaveGame::load(loaded, save));
        EXPECT_EQ(loaded.day, 10);
    }
}

// A backup that does not load and whose first bytes tell no save of this
// career stays, unread past them, while saves of this career replace only
// their own save; the first save of another career that takes the backup's
// place sets it aside, byte for byte, and says where.
TEST(RefusedCareerFiles, ABackupOfNoCareerHeldIsSetAsideWhenAnotherCareerTakesItsPlace)
{
    struct Case {
        const char* title;
        std::function<std::string(const std::string& held, const std::string& other)> broken;
    };
    const Case cases[] = {
        {"of a newer version",
         [](const std::string& held, const std::string&) {
             std::string newer = held;
             newer[4] = static_cast<char>(newer[4] + 1);
             return newer;
         }},
        {"cut short before its pilots", [](const std::string& held, const std::string&) { return held.substr(0, 40); }},
        {"of another career, cut short",
         [](const std::string&, const std::string& other) { return other.substr(0, other.size() - 7); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        testsupport::ScratchFolder folder;
        testsupport::ScopedEnv appData("APPDATA", folder.path.c_str());
        const std::string path = zel::Path::toNative(zel::System::getDataFolder() + save);
        const std::string backup = path + ".bak";
        Database other;
        fillCareer(other, 2, 4, 0, 0, 0, 99);
        ASSERT_TRUE(storeSave(other));
        const std::string otherBytes = testsupport::readFile(path);
        Database db;
        fillCareer(db, 2, 4, 0, 0, 0, 11);
        ASSERT_EQ(::unlink(path.c_str()), 0);
        ASSERT_TRUE(storeSave(db));
        const std::string broken = c.broken(testsupport::readFile(path), otherBytes);
        testsupport::writeFile(backup, broken);

        db.day = 9;
        zel::String note("");
        testing::internal::CaptureStderr();
        ASSERT_TRUE(SaveGame::store(db, save, nullptr, &note));
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(testsupport::readFile(backup), broken) << log;
        EXPECT_FALSE(testsupport::pathExists(backup + ".refused"));
        EXPECT_EQ(note, "");

        // Another window of the other career saves at the name.
        testsupport::writeFile(path, otherBytes);
        db.day = 10;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(SaveGame::store(db, save, nullptr, &note));
        log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(testsupport::readFile(backup), otherBytes) << log;
        EXPECT_EQ(testsupport::readFile(backup + ".refused"), broken) << log;
        EXPECT_NE(note.getText().find("The earlier backup held no save that loads: it is set aside as "
                                      "Saves/savegame_v03.vorn.bak.refused."),
                  std::string::npos)
            << note.getText();
    }
}

// A store killed while the backup it judges, grown to the largest save past
// a save of this career, lies off its name: the next start sets it aside
// unread, as the sparse file it is, and the save stands.
TEST(RefusedCareerFiles, AStartSetsABackupGrownPastItsCareerAsideUnread)
{
    testsupport::ScratchFolder folder;
    testsupport::ScopedEnv appData("APPDATA", folder.path.c_str());
    const std::string path = zel::Path::toNative(zel::System::getDataFolder() + save);
    const std::string backup = path + ".bak";
    Database db;
    fillCareer(db, 2, 4, 0, 0, 0, 11);
    ASSERT_TRUE(storeSave(db));
    const std::string saved = testsupport::readFile(path);
    testsupport::writeFile(backup, saved);
    ASSERT_EQ(::truncate(backup.c_str(), static_cast<off_t>(SaveGame::largestFile)), 0);
    db.day = 9;
    ASSERT_TRUE(careertest::storeStoppedAt(zel::AtomicFile::Step::backupTaken, db));
    ASSERT_FALSE(testsupport::pathExists(backup));

    const std::uint64_t before = bytesReadSoFar();
    careertest::recoverSavesAsAtStart(path);
    EXPECT_LT(bytesReadSoFar() - before, littleRead);
    struct stat refused {};
    ASSERT_EQ(::stat((backup + ".refused").c_str(), &refused), 0);
    EXPECT_EQ(refused.st_size, static_cast<off_t>(SaveGame::largestFile));
    EXPECT_EQ(testsupport::readFile(path), saved);
}

// A store that fails once it has set the backup aside (a folder stands at
// the save's name) says where the backup lies, as one that succeeds does.
TEST(RefusedCareerFiles, AStoreThatFailsAfterSettingTheBackupAsideSaysWhere)
{
    testsupport::ScratchFolder folder;
    testsupport::ScopedEnv appData("APPDATA", folder.path.c_str());
    const std::string path = zel::Path::toNative(zel::System::getDataFolder() + save);
    Database db;
    fillCareer(db, 2, 4, 0, 0, 0, 11);
    ASSERT_TRUE(storeSave(db));
    const std::string broken = testsupport::readFile(path) + "appended";
    testsupport::writeFile(path + ".bak", broken);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);

    zel::String note("");
    zel::String reason("");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(SaveGame::store(db, save, &reason, &note));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(reason, "Is a directory");
    EXPECT_EQ(testsupport::readFile(path + ".bak.refused"), broken) << log;
    EXPECT_EQ(note, "The earlier backup held no save that loads: it is set aside as "
                    "Saves/savegame_v03.vorn.bak.refused.");
    EXPECT_NE(log.find("The backup " + path + ".bak held no save that loads: it is set aside as " + path +
                       ".bak.refused"),
              std::string::npos)
        << log;
}

} // namespace
