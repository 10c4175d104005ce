// Every judge of a file's career (the save's, the backup's, the career
// left's and the pending mission's) asks one rule, what the career was born
// as, and the saves of a career made elsewhere since a window read it are
// never lost, whatever stood at the save's and the backup's names, when
// every window flies and runs the war on before it saves, as players do.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "CareerRecords.h"
#include "StoppedSaves.h"
#include "career/Database.h"
#include "career/MissionGenerator.h"
#include "career/PendingMission.h"
#include "career/SaveGame.h"
#include "platform/AtomicFile.h"
#include "platform/FolderLock.h"
#include "platform/Path.h"
#include "platform/System.h"
#include "support/Files.h"
#include "support/ScopedEnv.h"
#include "support/ScratchFolder.h"

namespace {

using testsupport::pathExists;
using testsupport::readFile;
using testsupport::writeFile;

const char* const saveName = "Saves/savegame_v03.vorn";

// A career as a new career makes it, on the day given.
void bornCareer(Database& db, int squadrons, unsigned seed, int day)
{
    fillCareer(db, squadrons, pilotsOfANewSquadron, 0, 0, 0, seed);
    db.year = 1916;
    db.month = 6;
    db.day = day;
}

// The war run on for some days as the squadron simulation runs it: pilots
// fly and fall, and each who falls is replaced by a pilot drawn anew, so two
// runs from one save differ from the first replacement on.
void runWarOn(Database& db, int days, unsigned seed)
{
    std::mt19937 random(seed);
    for (int d = 0; d < days; ++d) {
        ++db.day;
        db.careerSeed = static_cast<std::int32_t>(random() & 0x7FFFFFFF);
        for (std::size_t s = 0; s < db.squadrons.size(); ++s) {
            for (int k = 0; k < db.squadrons[s].rosterCount; ++k) {
                const std::int32_t p = db.squadrons[s].roster[k];
                if (db.pilots[static_cast<std::size_t>(p)].alive == 0)
                    continue;
                ++db.pilots[static_cast<std::size_t>(p)].missions;
                if (random() % 4 == 0)
                    ++db.pilots[static_cast<std::size_t>(p)].kills;
                if (p == db.playerPilot || random() % 3 != 0)
                    continue;
                db.pilots[static_cast<std::size_t>(p)].alive = 0;
                PilotRecord drawn{};
                setField(drawn.name, "Drawn " + std::to_string(random() % 100000));
                drawn.squadron = static_cast<std::int32_t>(s);
                drawn.alive = 1;
                drawn.country = db.squadrons[s].country;
                drawn.skill = static_cast<std::uint8_t>(random() % 10);
                drawn.historicalPilot = -1;
                db.squadrons[s].roster[k] = static_cast<std::int32_t>(db.pilots.size());
                db.pilots.push_back(drawn);
            }
        }
    }
}

// New Career, as War::newCareer leaves the window's record of its save.
void newCareer(Database& db, unsigned seed)
{
    bornCareer(db, 3, seed, 1);
    db.savedAs = zel::String("");
}

class CareerJudgesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder.empty());
        savePath = zel::Path::toNative(zel::System::getDataFolder() + saveName);
        backupPath = savePath + ".bak";
        pendingPath = PendingMission::nativePath();
    }

    void TearDown() override { Database::instance = nullptr; }

    // The bytes a save of the career holds, written where a window saves.
    std::string bytesOf(const Database& db)
    {
        std::filesystem::remove_all(folder + "/Vorn/Saves");
        Database copy;
        copyCareer(db, copy);
        EXPECT_TRUE(SaveGame::store(copy, saveName));
        const std::string bytes = readFile(savePath);
        std::filesystem::remove_all(folder + "/Vorn/Saves");
        return bytes;
    }

    // Every file of the saves' folder and its bytes.
    std::map<std::string, std::string> files() const
    {
        std::map<std::string, std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder + "/Vorn/Saves"))
            found[entry.path().filename().string()] = readFile(entry.path().string());
        return found;
    }

    // The window's save, with what it said.
    void store(Database& db, std::string& said)
    {
        zel::String note("");
        testing::internal::CaptureStderr();
        const bool stored = SaveGame::store(db, saveName, nullptr, &note);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(stored);
        said += note.getText() + "\n";
    }

    // A mission of the career, kept as the window writes it before a flight.
    static bool storePending(Database& db, const char* type)
    {
        Database::instance = &db;
        MissionGenerator generator;
        FlightEntry entry;
        const PilotRecord& player = db.pilots[static_cast<std::size_t>(db.playerPilot)];
        entry.pilot = db.playerPilot;
        entry.name = zel::String(player.name);
        entry.country = player.country;
        entry.skill = player.skill;
        entry.kills = player.kills;
        entry.missions = player.missions;
        entry.squadron = player.squadron;
        entry.aircraftType = zel::String(type);
        generator.flights.push_back(entry);
        testing::internal::CaptureStderr();
        const bool stored = generator.storePending(db);
        testing::internal::GetCapturedStderr();
        return stored;
    }

    testsupport::ScratchFolder scratch;
    std::string folder = scratch.path;
    testsupport::ScopedEnv appData{"APPDATA", folder};
    std::string savePath;
    std::string backupPath;
    std::string pendingPath;
};

// A file of a career against a window that loaded a save of career A on day
// 10 and ran the war on to day 12: each judge finds it where it judges and
// says whether it is of the window's career, and all say the same.
TEST_F(CareerJudgesTest, EveryJudgeAsksWhatTheCareerWasBornAs)
{
    Database a8;
    bornCareer(a8, 4, 31, 8);
    Database a10;
    copyCareer(a8, a10);
    runWarOn(a10, 2, 1);
    const std::string a10Bytes = bytesOf(a10);
    Database unknownCareer;
    bornCareer(unknownCareer, 4, 77, 20);
    const std::string unknownBytes = bytesOf(unknownCareer);

    struct Case {
        const char* title;
        std::function<void(Database&)> make;
        bool same;
    };
    const std::vector<Case> cases = {
        {"a continuation of the save the window loaded, run on with other draws",
         [&](Database& db) {
             copyCareer(a10, db);
             runWarOn(db, 2, 2);
         },
         true},
        {"a continuation run on further, to a later day", [&](Database& db) {
             copyCareer(a10, db);
             runWarOn(db, 9, 3);
         },
         true},
        {"the earlier save the window's save was run on from", [&](Database& db) { copyCareer(a8, db); }, true},
        {"another career", [&](Database& db) { bornCareer(db, 4, 41, 12); }, false},
        {"another career whose first squadron was born alike",
         [&](Database& db) {
             bornCareer(db, 4, 41, 12);
             for (int i = 0; i < pilotsOfANewSquadron; ++i)
                 db.pilots[static_cast<std::size_t>(i)] = a8.pilots[static_cast<std::size_t>(i)];
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Database found;
        c.make(found);
        const std::string foundBytes = bytesOf(found);
        std::map<std::string, bool> sameBy;

        // The window: the save of day 10 loaded, the war run on.
        const auto window = [&](Database& db) {
            std::filesystem::remove_all(folder + "/Vorn/Saves");
            std::filesystem::create_directories(folder + "/Vorn/Saves");
            writeFile(savePath, a10Bytes);
            ASSERT_TRUE(SaveGame::load(db, saveName));
            runWarOn(db, 2, 4);
        };
        std::string said;
        // The window saves once the names hold what the layout puts there;
        // the file found is kept beside the save where judged of its career.
        const auto keptBySave = [&](const std::function<void(Database&)>& layout) {
            Database db;
            window(db);
            layout(db);
            store(db, said);
            return readFile(savePath + ".kept") == foundBytes;
        };
        // The save's judge: the file stands at the save's name.
        sameBy["save"] = keptBySave([&](Database&) { writeFile(savePath, foundBytes); });
        EXPECT_NE(readFile(backupPath) == foundBytes, sameBy["save"]);
        // The backup's judge: an unknown career's save at the name takes the
        // backup's place.
        sameBy["backup"] = keptBySave([&](Database&) {
            writeFile(savePath, unknownBytes);
            writeFile(backupPath, foundBytes);
        });
        EXPECT_EQ(readFile(backupPath), unknownBytes);
        // The backup's judge where nothing takes its place.
        sameBy["backup standing"] = keptBySave([&](Database&) {
            std::filesystem::remove(savePath);
            writeFile(backupPath, foundBytes);
        });
        EXPECT_NE(readFile(backupPath) == foundBytes, sameBy["backup standing"]);
        // The career left's: the window began a new career.
        sameBy["career left"] = keptBySave([&](Database& db) {
            newCareer(db, 51);
            writeFile(savePath, foundBytes);
        });
        EXPECT_NE(readFile(backupPath) == foundBytes, sameBy["career left"]);
        {
            // The pending mission's, as the window writes its own and as a
            // continued career takes one up.
            Database db;
            window(db);
            ASSERT_TRUE(storePending(found, "spad7"));
            const std::string foundMission = readFile(pendingPath);
            MissionGenerator restarted;
            testing::internal::CaptureStderr();
            sameBy["pending mission taken up"] =
                restarted.restorePending(db) != PendingMission::Outcome::otherCareer;
            testing::internal::GetCapturedStderr();
            // Taken up, it would be the window's own.
            db.pending.path.clear();
            ASSERT_TRUE(storePending(db, "nieuport11"));
            sameBy["pending mission"] = readFile(pendingPath + ".kept") == foundMission;
        }
        for (const auto& judge : sameBy)
            EXPECT_EQ(judge.second, c.same) << judge.first << "\n" << said;
    }
}

// A window loaded the save of career A of day 10 and ran the war on; other
// windows or machines saved A on since, each from its own run of the war.
// Whatever then stands at the save's and the backup's names, the window
// saves and plays on, or begins new careers, and saves each: a save of A
// this window never read ends where no save replaces it, and is said.
TEST_F(CareerJudgesTest, ASaveOfTheCareerMadeElsewhereIsNeverLostWhateverStandsAtTheNames)
{
    Database a8;
    bornCareer(a8, 4, 31, 8);
    Database a10;
    copyCareer(a8, a10);
    runWarOn(a10, 2, 1);
    Database a12x;
    copyCareer(a10, a12x);
    runWarOn(a12x, 2, 2);
    Database a12y;
    copyCareer(a10, a12y);
    runWarOn(a12y, 3, 3);
    Database b;
    bornCareer(b, 5, 41, 14);
    struct File {
        const char* label;
        std::string bytes;
        // A save of A this window did not read: never to be lost.
        bool kept;
        // Bytes that do not load, though they begin as a save of A: set
        // aside once, as they are, and said.
        bool refused = false;
    };
    const std::string a12xBytes = bytesOf(a12x);
    const std::vector<File> layoutFiles = {
        {"nothing", "", false},
        {"the save the window loaded", bytesOf(a10), false},
        {"an earlier save of A", bytesOf(a8), true},
        {"A on another machine", a12xBytes, true},
        {"A in a third window", bytesOf(a12y), true},
        {"another career", bytesOf(b), false},
        {"no save", "VORN but not a save", false},
        {"A on another machine, cut short by the sync tool", a12xBytes.substr(0, a12xBytes.size() / 2), false, true},
        {"A on another machine, grown past its end", a12xBytes + "appended", false, true},
    };
    const std::string a10Bytes = layoutFiles[1].bytes;
    struct Play {
        const char* title;
        // Each step changes the window's career before it saves.
        std::vector<std::function<void(Database&)>> steps;
    };
    const std::vector<Play> plays = {
        {"the window plays on, then begins three new careers",
         {[](Database&) {}, [](Database& db) { runWarOn(db, 1, 5); },
          [](Database& db) { newCareer(db, 61); }, [](Database& db) { newCareer(db, 62); },
          [](Database& db) { newCareer(db, 63); }}},
        {"the window begins three new careers",
         {[](Database& db) { newCareer(db, 61); }, [](Database& db) { newCareer(db, 62); },
          [](Database& db) { newCareer(db, 63); }}},
    };
    for (const Play& play : plays) {
        for (const File& atName : layoutFiles) {
            for (const File& atBackup : layoutFiles) {
                SCOPED_TRACE(std::string(play.title) + "; at the name: " + atName.label +
                             "; at the backup: " + atBackup.label);
                std::filesystem::remove_all(folder + "/Vorn/Saves");
                std::filesystem::create_directories(folder + "/Vorn/Saves");
                writeFile(savePath, a10Bytes);
                Database window;
                ASSERT_TRUE(SaveGame::load(window, saveName));
                runWarOn(window, 2, 4);
                std::filesystem::remove(savePath);
                if (!atName.bytes.empty())
                    writeFile(savePath, atName.bytes);
                if (!atBackup.bytes.empty())
                    writeFile(backupPath, atBackup.bytes);

                std::string said;
                for (const auto& step : play.steps) {
                    step(window);
                    ASSERT_NO_FATAL_FAILURE(store(window, said));
                }
                const std::map<std::string, std::string> left = files();
                for (const File* file : {&atName, &atBackup}) {
                    if (file->refused) {
                        std::vector<std::string> names;
                        for (const auto& named : left)
                            if (named.second == file->bytes)
                                names.push_back(named.first);
                        const std::size_t planted = (atName.bytes == file->bytes) + (atBackup.bytes == file->bytes);
                        EXPECT_EQ(names.size(), planted) << file->label << " is lost or copied:\n" << said;
                        for (const std::string& name : names) {
                            EXPECT_NE(name.find(".refused"), std::string::npos) << name;
                            EXPECT_NE(said.find("set aside as Saves/" + name + "."), std::string::npos)
                                << file->label << " set aside as " << name << " unsaid:\n" << said;
                        }
                    }
                    if (!file->kept)
                        continue;
                    bool found = false;
                    for (const auto& named : left) {
                        if (named.second != file->bytes || named.first.find(".kept") == std::string::npos)
                            continue;
                        found = true;
                        EXPECT_NE(said.find("kept as Saves/" + named.first + ";"), std::string::npos)
                            << file->label << " kept as " << named.first << " unsaid:\n" << said;
                    }
                    EXPECT_TRUE(found) << file->label << " is lost or stands where a save replaces it:\n" << said;
                }
            }
        }
    }
}

// A career continued on two machines for several days each, their saves
// brought across by a sync tool after every save: each machine's saves stay
// on the other, and so they do after each begins new careers.
TEST_F(CareerJudgesTest, ACareerPlayedOnTwoMachinesKeepsTheDaysOfEach)
{
    Database a10;
    bornCareer(a10, 4, 31, 10);
    const std::string a10Bytes = bytesOf(a10);
    testsupport::ScratchFolder second;
    const std::string machines[2] = {folder, second.path};
    const auto savesOf = [&](int m) { return machines[m] + "/Vorn/Saves"; };
    Database career[2];
    for (int m = 0; m < 2; ++m) {
        testsupport::ScopedEnv home("APPDATA", machines[m]);
        std::filesystem::create_directories(savesOf(m));
        writeFile(savesOf(m) + "/savegame_v03.vorn", a10Bytes);
        ASSERT_TRUE(SaveGame::load(career[m], saveName));
    }
    std::vector<std::string> madeOn[2];
    std::string said;
    for (int day = 0; day < 4; ++day) {
        for (int m = 0; m < 2; ++m) {
            testsupport::ScopedEnv home("APPDATA", machines[m]);
            runWarOn(career[m], 1, static_cast<unsigned>(100 * m + day));
            ASSERT_NO_FATAL_FAILURE(store(career[m], said));
            const std::string saved = readFile(savesOf(m) + "/savegame_v03.vorn");
            madeOn[m].push_back(saved);
            // The sync tool puts it at the other machine's name.
            writeFile(savesOf(1 - m) + "/savegame_v03.vorn", saved);
        }
    }
    for (int m = 0; m < 2; ++m) {
        testsupport::ScopedEnv home("APPDATA", machines[m]);
        for (unsigned seed : {71u, 72u, 73u}) {
            newCareer(career[m], seed + 10 * static_cast<unsigned>(m));
            ASSERT_NO_FATAL_FAILURE(store(career[m], said));
        }
    }
    for (int m = 0; m < 2; ++m) {
        std::set<std::string> kept;
        for (const auto& entry : std::filesystem::directory_iterator(savesOf(m)))
            if (entry.path().filename().string().find(".kept") != std::string::npos)
                kept.insert(readFile(entry.path().string()));
        for (std::size_t day = 0; day < madeOn[1 - m].size(); ++day) {
            EXPECT_EQ(kept.count(madeOn[1 - m][day]), 1u) << "machine " << m << ", day " << day << ":\n" << said;
        }
    }
}

// The same, with the window's save killed at any step: the next start
// recovers what it left, the player continues the save he finds and begins
// new careers, and every save of the career made elsewhere stays kept. Where
// the save's name held one too, it was judged before the backup once: a kill
// after that left a start that no longer knew the backup's career.
TEST_F(CareerJudgesTest, AKilledSaveLosesNoSaveOfTheCareerMadeElsewhere)
{
    using Step = zel::AtomicFile::Step;
    Database a10;
    bornCareer(a10, 4, 31, 10);
    const std::string a10Bytes = bytesOf(a10);
    std::string elsewhere[2];
    for (unsigned i = 0; i < 2; ++i) {
        Database later;
        copyCareer(a10, later);
        runWarOn(later, 2 + i, 2 + i);
        elsewhere[i] = bytesOf(later);
    }
    struct Layout {
        const char* title;
        const std::string& atName;
        std::vector<const std::string*> madeElsewhere;
    };
    const Layout layouts[] = {
        {"the loaded save at the name", a10Bytes, {&elsewhere[0]}},
        {"a save made elsewhere at the name", elsewhere[1], {&elsewhere[0], &elsewhere[1]}},
    };
    const Step steps[] = {Step::closed, Step::waiting,     Step::taken,    Step::judged,
                          Step::placed, Step::backupTaken, Step::committed};
    for (const Layout& layout : layouts) {
        for (const bool leaves : {false, true}) {
            for (const Step step : steps) {
                SCOPED_TRACE(std::string(layout.title) + (leaves ? ", a new career saved" : ", the career saved") +
                             ", stopped at step " + std::to_string(static_cast<int>(step)));
                std::filesystem::remove_all(folder + "/Vorn/Saves");
                std::filesystem::create_directories(folder + "/Vorn/Saves");
                writeFile(savePath, a10Bytes);
                Database window;
                ASSERT_TRUE(SaveGame::load(window, saveName));
                runWarOn(window, 2, 4);
                if (leaves)
                    newCareer(window, 61);
                writeFile(savePath, layout.atName);
                writeFile(backupPath, elsewhere[0]);
                careertest::storeStoppedAt(step, window);
                careertest::recoverSavesAsAtStart(savePath);

                // A save the player goes on from is his to leave.
                const std::string continued = readFile(savePath);
                Database restarted;
                ASSERT_TRUE(SaveGame::load(restarted, saveName));
                std::string said;
                runWarOn(restarted, 1, 5);
                ASSERT_NO_FATAL_FAILURE(store(restarted, said));
                for (unsigned seed : {62u, 63u, 64u}) {
                    newCareer(restarted, seed);
                    ASSERT_NO_FATAL_FAILURE(store(restarted, said));
                }
                for (const std::string* save : layout.madeElsewhere) {
                    if (*save == continued)
                        continue;
                    int kept = 0;
                    for (const auto& named : files())
                        kept += named.second == *save && named.first.find(".kept") != std::string::npos;
                    EXPECT_GE(kept, 1) << (save == &elsewhere[0] ? "at the backup" : "at the name") << "\n" << said;
                }
            }
        }
    }
}

// A backup that begins as a save of the career but does not load, with the
// window's save killed at any step, the saves of the same career on another
// machine or grown past its end by a sync tool: the next start and the saves
// after it leave its bytes at a refused name once, never at the backup's or
// a kept one, say where, and the save the player goes on from loads.
TEST_F(CareerJudgesTest, AKilledSaveSetsABackupOfTheCareerThatDoesNotLoadAsideOnce)
{
    using Step = zel::AtomicFile::Step;
    Database a10;
    bornCareer(a10, 4, 31, 10);
    const std::string a10Bytes = bytesOf(a10);
    Database later;
    copyCareer(a10, later);
    runWarOn(later, 2, 2);
    const std::string laterBytes = bytesOf(later);
    const std::string brokenBackups[] = {laterBytes.substr(0, laterBytes.size() - 100), laterBytes + "appended"};
    const Step steps[] = {Step::held,   Step::closed,      Step::waiting,  Step::taken,
                          Step::judged, Step::backupTaken, Step::placed, Step::committed};
    for (const std::string& broken : brokenBackups) {
        for (const bool leaves : {false, true}) {
            for (const Step step : steps) {
                SCOPED_TRACE(std::string(broken.size() < laterBytes.size() ? "cut short" : "grown") +
                             (leaves ? ", a new career saved" : ", the career saved") + ", stopped at step " +
                             std::to_string(static_cast<int>(step)));
                std::filesystem::remove_all(folder + "/Vorn/Saves");
                std::filesystem::create_directories(folder + "/Vorn/Saves");
                writeFile(savePath, a10Bytes);
                Database window;
                ASSERT_TRUE(SaveGame::load(window, saveName));
                runWarOn(window, 2, 4);
                if (leaves)
                    newCareer(window, 61);
                writeFile(backupPath, broken);
                careertest::storeStoppedAt(step, window);
                careertest::recoverSavesAsAtStart(savePath);
                bool asideAtStart = false;
                for (const auto& named : files())
                    asideAtStart = asideAtStart || (named.second == broken && named.first != "savegame_v03.vorn.bak");

                Database restarted;
                ASSERT_TRUE(SaveGame::load(restarted, saveName));
                std::string said;
                runWarOn(restarted, 1, 5);
                ASSERT_NO_FATAL_FAILURE(store(restarted, said));
                for (unsigned seed : {62u, 63u}) {
                    newCareer(restarted, seed);
                    ASSERT_NO_FATAL_FAILURE(store(restarted, said));
                }
                std::vector<std::string> names;
                for (const auto& named : files())
                    if (named.second == broken)
                        names.push_back(named.first);
                ASSERT_EQ(names.size(), 1u) << said;
                EXPECT_EQ(names[0].rfind("savegame_v03.vorn.bak.refused", 0), 0u) << names[0];
                if (!asideAtStart) {
                    EXPECT_NE(said.find("set aside as Saves/" + names[0] + "."), std::string::npos) << said;
                }
            }
        }
    }
}

} // namespace
