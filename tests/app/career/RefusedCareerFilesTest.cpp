#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CareerRecords.h"
#include "career/Database.h"
#include "career/MissionGenerator.h"
#include "career/PendingMission.h"
#include "career/SaveGame.h"
#include "platform/Path.h"
#include "platform/System.h"
#include "support/Files.h"
#include "support/ScopedEnv.h"
#include "support/ScratchFolder.h"

namespace {

// The career files Vorn both reads and replaces: one it could not read is
// kept aside, byte for byte, when a new one is written in its place.
TEST(RefusedCareerFiles, AreKeptAsideBeforeANewOneIsWritten)
{
    struct Case {
        const char* file;
        std::function<bool(Database&)> read;
        std::function<bool(Database&)> write;
    };
    const Case cases[] = {
        {"Saves/savegame_v03.vorn", [](Database& db) { return SaveGame::load(db, "Saves/savegame_v03.vorn"); },
         [](Database& db) { return SaveGame::store(db, "Saves/savegame_v03.vorn"); }},
        {"Saves/pendingmission.txt",
         [](Database& db) {
             MissionGenerator generator;
             return generator.restorePending(db) != PendingMission::Outcome::unreadable;
         },
         [](Database& db) {
             MissionGenerator generator;
             return generator.storePending(db);
         }},
        {"Saves/pendingmission.txt",
         [](Database& db) {
             MissionGenerator generator;
             return generator.restorePending(db) != PendingMission::Outcome::unreadable;
         },
         [](Database&) {
             PendingMission::discard();
             return true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testsupport::ScratchFolder folder;
        testsupport::ScopedEnv appData("APPDATA", folder.path.c_str());
        const std::string path = zel::Path::toNative(zel::System::getDataFolder() + c.file);
        folder.write(std::string("Vorn/") + c.file, "damaged\n");
        Database db;
        fillCareer(db, 2, 4, 0, 0, 0, 11);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(c.read(db));
        EXPECT_EQ(testsupport::readFile(path), "damaged\n") << "nothing moves while nothing is written";
        EXPECT_TRUE(c.write(db));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(testsupport::readFile(path + ".refused"), "damaged\n");
        EXPECT_NE(testsupport::readFile(path), "damaged\n");
        EXPECT_NE(log.find(path + " could not be read, so it is kept as " + path + ".refused"), std::string::npos)
            << log;
    }
}

} // namespace
