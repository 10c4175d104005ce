#include "career/PendingMission.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CareerRecords.h"
#include "WorkingFolderFixture.h"
#include "career/Database.h"
#include "career/EntireFile.h"
#include "career/MissionGenerator.h"
#include "career/PendingMissionText.h"
#include "career/SaveGame.h"
#include "platform/AtomicFile.h"
#include "platform/Directory.h"
#include "platform/FolderHolders.h"
#include "platform/FolderLock.h"
#include "platform/TestSupport.h"
#include "support/Files.h"
#include "support/ScopedEnv.h"
#include "support/ScratchFolder.h"

namespace {

using testsupport::readFile;
using testsupport::writeFile;

class PendingMissionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        appData = std::make_unique<testsupport::ScopedEnv>("APPDATA", folder.path.c_str());
        db = std::make_unique<Database>();
        db->year = 1916;
        db->month = 6;
        db->day = 7;
        // Names with blanks, a percent sign and Latin-1 letters, as a save may hold.
        const char* names[] = {"Andr\xE9 Dupont", "Jean 100% Martin", "F\xE9lix  Legrand", "Paul Petit",
                               "Hans Weber", "Karl Braun"};
        for (int i = 0; i < 6; ++i) {
            PilotRecord pilot{};
            setField(pilot.name, names[i]);
            pilot.alive = 1;
            pilot.squadron = i < 3 ? 0 : 1;
            pilot.country = i < 3 ? 101 : 501;
            pilot.kills = static_cast<std::uint16_t>(i);
            pilot.missions = static_cast<std::uint16_t>(10 + i);
            pilot.historicalPilot = -1;
            db->pilots.push_back(pilot);
        }
        // The rest of the pilots the two squadrons were made with: with them,
        // they are the career.
        for (int i = 6; i < 2 * pilotsOfANewSquadron; ++i) {
            PilotRecord pilot = db->pilots[5];
            setField(pilot.name, "Pilot " + std::to_string(i));
            db->pilots.push_back(pilot);
        }
        db->playerPilot = 0;
        db->squadrons.resize(2);
        db->squadrons[0].country = 101;
        db->squadrons[1].country = 501;
        generator = std::make_unique<MissionGenerator>();
        for (int pilot : {0, 2, 4}) {
            const PilotRecord& record = db->pilots[static_cast<std::size_t>(pilot)];
            FlightEntry entry;
            entry.pilot = pilot;
            entry.name = zel::String(record.name);
            entry.country = record.country;
            entry.skill = 5;
            entry.kills = record.kills;
            entry.missions = record.missions;
            entry.squadron = record.squadron;
            entry.aircraftType = zel::String(pilot == 4 ? "albatrosd2" : "nieuport11");
            generator->flights.push_back(entry);
        }
        // In name order, as a folder is read.
        for (const char* name : {"a log with blanks[0].txt", "missionReport(1916-06-01_10-00-00)[0].txt"}) {
            zel::Directory::Entry entry;
            entry.name = zel::String(name);
            generator->logFolderBefore.add(entry);
        }
    }

    void TearDown() override
    {
        generator.reset();
        db.reset();
        appData.reset();
    }

    std::string pendingPath() const { return folder.path + "/Vorn/Saves/pendingmission.txt"; }

    static std::vector<std::string> namesBefore(const MissionGenerator& generator)
    {
        std::vector<std::string> names;
        for (unsigned i = 0; i < generator.logFolderBefore.getCount(); ++i)
            names.push_back(generator.logFolderBefore.getName(i).getText());
        return names;
    }

    // A long career's logs booked into saves and named behind its kept
    // mission, then a next mission whose text leaves room behind it for one
    // booked log's line, kept (stored) with what it said (note).
    void keepALargeMissionAfterLogs(std::vector<std::string>& logs, zel::String& note, bool& stored)
    {
        const std::size_t room = std::string("saved \n").size() + 3 * 255;
        generator->lines.insertLine(0, zel::String("x"));
        ASSERT_TRUE(generator->storePending(*db));
        const std::size_t besides = readFile(pendingPath()).size() - std::string("x\r\n").size() - 1 + 8;
        generator->lines.clear();
        ASSERT_TRUE(generator->storePending(*db));
        for (int i = 10; i < 50; ++i) {
            logs.push_back("missionReport(1916-06-07_10-00-" + std::to_string(i) + ")[0].txt");
            PendingMission::noteBooked(*db, generator->flights, logs.back());
            ASSERT_TRUE(PendingMission::markSaved(*db));
        }
        generator->lines.insertLine(0,
                                    zel::String(std::string(PendingMission::largestFile - room - besides - 2, 'x')));
        stored = generator->storePending(*db, nullptr, &note);
    }

    testsupport::ScratchFolder folder;
    std::unique_ptr<testsupport::ScopedEnv> appData;
    std::unique_ptr<Database> db;
    std::unique_ptr<MissionGenerator> generator;
};

TEST_F(PendingMissionTest, TheFlightAndTheListingComeBackAsWritten)
{
    ASSERT_TRUE(generator->storePending(*db));
    const std::vector<FlightEntry> written = generator->flights;
    const std::vector<std::string> listed = namesBefore(*generator);

    MissionGenerator restarted;
    const std::uint32_t flight = restarted.playerFlightNumber;
    testing::internal::CaptureStderr();
    EXPECT_EQ(restarted.restorePending(*db), PendingMission::Outcome::resumed);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(restarted.resumed);
    EXPECT_EQ(restarted.playerFlightNumber, flight + 1) << "a flight of its own for the booking";
    ASSERT_EQ(restarted.flights.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        const FlightEntry& a = restarted.flights[i];
        const FlightEntry& b = written[i];
        EXPECT_EQ(a.pilot, b.pilot);
        EXPECT_EQ(a.name.getText(), b.name.getText());
        EXPECT_EQ(a.aircraftType.getText(), b.aircraftType.getText());
        EXPECT_EQ(std::vector<int>({a.country, a.skill, a.kills, a.missions, a.squadron, a.historicalPilot}),
                  std::vector<int>({b.country, b.skill, b.kills, b.missions, b.squadron, b.historicalPilot}));
    }
    EXPECT_EQ(namesBefore(restarted), listed);
}

// A kept listing whose lines stand in another order than the folder's (a
// file edited by hand, or written by another program): every log it names is
// still known as listed before the mission, never taken for its flight's.
TEST_F(PendingMissionTest, EveryLogAKeptListingNamesIsKnownWhateverItsOrder)
{
    ASSERT_TRUE(generator->storePending(*db));
    // The two log lines in reverse byte order.
    const std::string written = readFile(pendingPath());
    std::string reversed = written;
    const std::string a = "log a%20log%20with%20blanks[0].txt\n";
    const std::string m = "log missionReport(1916-06-01_10-00-00)[0].txt\n";
    for (const std::string& line : {a, m}) {
        const std::size_t at = reversed.find(line);
        ASSERT_NE(at, std::string::npos);
        reversed.erase(at, line.size());
    }
    reversed.insert(reversed.rfind("end\n"), m + a);
    std::filesystem::remove(pendingPath());
    writeFile(pendingPath(), reversed);

    MissionGenerator restarted;
    testing::internal::CaptureStderr();
    ASSERT_EQ(restarted.restorePending(*db), PendingMission::Outcome::resumed);
    testing::internal::GetCapturedStderr();
    for (const char* name : {"missionReport(1916-06-01_10-00-00)[0].txt", "a log with blanks[0].txt"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(restarted.logFolderBefore.hasFile(zel::String(name))) << "taken for a log of the flight";
    }
}

// A listing of more logs than a log folder holds, or a mission of more lines
// than a mission file holds, is neither kept nor read back: a planted file
// costs no more to hold than one Vorn writes.
TEST_F(PendingMissionTest, WhatPassesItsBoundIsNeitherKeptNorRead)
{
    struct Case {
        const char* what;
        std::function<void(std::string&)> plant;
        std::function<void(MissionGenerator&)> grow;
        const char* reason;
    };
    const Case cases[] = {
        {"logs",
         [](std::string& file) {
             std::string lines;
             for (std::size_t i = 0; i <= PendingMissionText::mostLogs; ++i)
                 lines += "log x\n";
             file.insert(file.find("log "), lines);
         },
         [](MissionGenerator& generator) {
             for (std::size_t i = generator.logFolderBefore.getCount(); i <= PendingMissionText::mostLogs; ++i) {
                 zel::Directory::Entry entry;
                 entry.name = zel::String("z" + std::to_string(i));
                 generator.logFolderBefore.add(entry);
             }
         },
         "the simulator's log folder holds more than 262144 files"},
        {"mission lines",
         [](std::string& file) {
             std::string text;
             for (std::size_t i = 0; i <= PendingMissionText::mostMissionLines; ++i)
                 text += "\r\n";
             file.insert(file.rfind("end\n"), "mission " + std::to_string(text.size()) + "\n" + text);
         },
         [](MissionGenerator& generator) {
             for (std::size_t i = 0; i <= PendingMissionText::mostMissionLines; ++i)
                 generator.lines.insertLine(generator.lines.getLineCount(), zel::String(""));
         },
         "the mission has more than 1048576 lines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MissionGenerator writer;
        writer.flights = generator->flights;
        writer.logFolderBefore = generator->logFolderBefore;
        std::filesystem::remove(pendingPath());
        ASSERT_TRUE(writer.storePending(*db));
        std::string planted = readFile(pendingPath());
        c.plant(planted);
        std::filesystem::remove(pendingPath());
        writeFile(pendingPath(), planted);
        MissionGenerator restarted;
        testing::internal::CaptureStderr();
        EXPECT_EQ(restarted.restorePending(*db), PendingMission::Outcome::unreadable);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(restarted.logFolderBefore.getCount(), 0u);
        EXPECT_EQ(restarted.lines.getLineCount(), 0);

        c.grow(writer);
        zel::String reason;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(writer.storePending(*db, &reason));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(reason.getText(), c.reason);
    }
}

// Kept only for the career it was written for, and only while its pilots
// stand as they did: a booking, a death or the war's next step ends it.
TEST_F(PendingMissionTest, ItComesBackOnlyToItsCareerUnbooked)
{
    struct Case {
        const char* what;
        void (*change)(Database&);
        PendingMission::Outcome outcome;
    };
    const Case cases[] = {
        {"as written", [](Database&) {}, PendingMission::Outcome::resumed},
        {"a mission booked", [](Database& d) { ++d.pilots[2].missions; }, PendingMission::Outcome::booked},
        {"a kill booked", [](Database& d) { ++d.pilots[4].kills; }, PendingMission::Outcome::booked},
        {"a pilot died", [](Database& d) { d.pilots[4].alive = 0; }, PendingMission::Outcome::booked},
        {"the war moved on", [](Database& d) { d.day = 19; }, PendingMission::Outcome::booked},
        // The career as saved before the mission was written: Vorn closed unsaved.
        {"another player", [](Database& d) { d.playerPilot = 1; }, PendingMission::Outcome::afterTheSave},
        {"the player in another squadron", [](Database& d) { d.pilots[0].squadron = 1; },
         PendingMission::Outcome::afterTheSave},
        {"a pilot of the flight in another squadron", [](Database& d) { d.pilots[4].squadron = 0; },
         PendingMission::Outcome::afterTheSave},
        {"a save of a day before", [](Database& d) { d.day = 1; }, PendingMission::Outcome::afterTheSave},
        {"a save of a year before", [](Database& d) { d.year = 1915; d.month = 12; d.day = 20; },
         PendingMission::Outcome::afterTheSave},
        {"a save before the player's last mission", [](Database& d) { --d.pilots[0].missions; },
         PendingMission::Outcome::afterTheSave},
        {"fewer pilots", [](Database& d) { d.pilots.resize(4); }, PendingMission::Outcome::otherCareer},
        {"another career", [](Database& d) { setField(d.pilots[5].name, "Otto Lang"); },
         PendingMission::Outcome::otherCareer},
    };
    ASSERT_TRUE(generator->storePending(*db));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Database career;
        copyCareer(*db, career);
        c.change(career);
        MissionGenerator restarted;
        testing::internal::CaptureStderr();
        EXPECT_EQ(restarted.restorePending(career), c.outcome);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(restarted.resumed, c.outcome == PendingMission::Outcome::resumed);
        EXPECT_EQ(restarted.flights.empty(), c.outcome != PendingMission::Outcome::resumed);
    }
}

// Window A wrote the mission and window B read it at Continue, both on one
// Saves folder; then something happens meanwhile, and B's briefing asks what
// holds now: B gives the mission back while its file holds it, B's career
// stands as it did, and no other Vorn holds the saves. A window that ended,
// a booking (saved or not) and the marks of an earlier version refuse
// nothing: only the very log a save booked is booked nowhere else. A third
// window continuing the save asks the file the same way.
TEST_F(PendingMissionTest, AKeptMissionIsGivenBackWhileItsFileHoldsIt)
{
    using Step = void (*)(Database& a, Database& b, MissionGenerator& writer);
    struct Case {
        const char* what;
        Step meanwhile;
        PendingMission::Back::Kind forB;
        PendingMission::Outcome third;
        // Whether B may book A's log, had B's flight made it.
        bool logOfABookable;
    };
    static const std::string log = "missionReport(1916-06-07_10-00-00)[0].txt";
    // A flight booked in the window given, and that window's career saved.
    static const auto bookAndSave = [](Database& d, const std::vector<FlightEntry>& flights) {
        PendingMission::noteBooked(d, flights, log);
        EXPECT_EQ(d.pending.keptBooked, log);
        EXPECT_TRUE(PendingMission::markSaved(d));
    };
    // What an earlier version's window added behind the mission.
    static const auto added = [](const std::string& line) {
        std::string bytes = readFile(PendingMission::nativePath());
        bytes.resize(bytes.size() - 4);
        writeFile(PendingMission::nativePath(), bytes + line + "end\n");
    };
    const Case cases[] = {
        {"nothing happened", [](Database&, Database&, MissionGenerator&) {}, PendingMission::Back::given,
         PendingMission::Outcome::resumed, true},
        {"A booked its log and closed unsaved",
         [](Database& a, Database&, MissionGenerator& writer) { PendingMission::noteBooked(a, writer.flights, log); },
         PendingMission::Back::given, PendingMission::Outcome::resumed, true},
        {"A booked its log and saved",
         [](Database& a, Database&, MissionGenerator& writer) { bookAndSave(a, writer.flights); },
         PendingMission::Back::given, PendingMission::Outcome::resumed, false},
        {"A wrote the same mission again, booked it and saved",
         [](Database& a, Database&, MissionGenerator& writer) {
             EXPECT_TRUE(writer.storePending(a));
             bookAndSave(a, writer.flights);
         },
         PendingMission::Back::given, PendingMission::Outcome::resumed, false},
        {"A wrote another mission",
         [](Database& a, Database&, MissionGenerator& writer) {
             zel::Directory::Entry entry;
             entry.name = zel::String(log);
             writer.logFolderBefore.add(entry);
             EXPECT_TRUE(writer.storePending(a));
         },
         PendingMission::Back::replaced, PendingMission::Outcome::resumed, true},
        {"the file was removed",
         [](Database&, Database&, MissionGenerator&) { std::filesystem::remove(PendingMission::nativePath()); },
         PendingMission::Back::replaced, PendingMission::Outcome::none, true},
        {"an earlier version's window took it up and ended",
         [](Database&, Database&, MissionGenerator&) { added("taken 0123456789abcdef\n"); },
         PendingMission::Back::given, PendingMission::Outcome::resumed, true},
        {"an earlier version's window booked it and ended unsaved",
         [](Database&, Database&, MissionGenerator&) { added("taken 0123456789abcdef\nbooked " + log + "\n"); },
         PendingMission::Back::given, PendingMission::Outcome::resumed, true},
        // Another machine booked its own flight into its save, and the sync
        // tool brought its file here.
        {"synced from a machine that booked it and saved",
         [](Database&, Database&, MissionGenerator&) {
             const std::string path = PendingMission::nativePath();
             const std::string mine = readFile(path);
             std::filesystem::remove(path);
             writeFile(path, mine.substr(0, mine.size() - 4) + "saved " + log + "\nend\n");
         },
         PendingMission::Back::given, PendingMission::Outcome::resumed, false},
        {"synced with its saved line escaped otherwise than Vorn escapes it",
         [](Database&, Database&, MissionGenerator&) {
             const std::string path = PendingMission::nativePath();
             const std::string mine = readFile(path);
             std::string name = log;
             for (std::size_t at = name.find('('); at != std::string::npos; at = name.find('(', at))
                 name.replace(at, 1, "%28");
             std::filesystem::remove(path);
             writeFile(path, mine.substr(0, mine.size() - 4) + "saved " + name + "\nend\n");
         },
         PendingMission::Back::given, PendingMission::Outcome::resumed, false},
        {"the player moved to another squadron",
         [](Database&, Database& b, MissionGenerator&) { b.pilots[0].squadron = 1; }, PendingMission::Back::moved,
         PendingMission::Outcome::resumed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder.path + "/Vorn/Saves");
        Database a;
        copyCareer(*db, a);
        MissionGenerator writer;
        writer.flights = generator->flights;
        writer.logFolderBefore = generator->logFolderBefore;
        ASSERT_TRUE(writer.storePending(a));
        Database b;
        copyCareer(*db, b);
        MissionGenerator continued;
        testing::internal::CaptureStderr();
        ASSERT_EQ(continued.restorePending(b), PendingMission::Outcome::resumed);
        c.meanwhile(a, b, writer);
        const bool bookable = !PendingMission::bookedElsewhere(log);
        const PendingMission::Back back = PendingMission::giveBack(b);
        Database third;
        copyCareer(*db, third);
        MissionGenerator later;
        const PendingMission::Outcome outcome = later.restorePending(third);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(back.kind, c.forB);
        EXPECT_EQ(outcome, c.third);
        EXPECT_EQ(bookable, c.logOfABookable);
        if (back.kind == PendingMission::Back::given) {
            EXPECT_EQ(b.pending.bytes, readFile(PendingMission::nativePath())) << "B's from now on";
        }
        EXPECT_TRUE(PendingMission::isWhole(PendingMission::nativePath()) || c.third == PendingMission::Outcome::none);
    }
}

// While another Vorn runs with the saves it holds their folder, and the kept
// mission is its to fly: a window that cannot hold them gives it back no
// more, and says who holds them. Once that Vorn has ended, it gives it back.
TEST_F(PendingMissionTest, AKeptMissionIsNotGivenBackWhileAnotherVornHoldsTheSaves)
{
    ASSERT_TRUE(generator->storePending(*db));
    MissionGenerator continued;
    testing::internal::CaptureStderr();
    ASSERT_EQ(continued.restorePending(*db), PendingMission::Outcome::resumed);
    testing::internal::GetCapturedStderr();
    zel::FolderLock::releaseAll();
    {
        const testsupport::FolderHolder other(testsupport::FolderHolder::copy, folder.path + "/Vorn/Saves");
        ASSERT_TRUE(other.held);
        const PendingMission::Back back = PendingMission::giveBack(*db);
        EXPECT_EQ(back.kind, PendingMission::Back::held);
        EXPECT_EQ(back.why, "another copy of the program is running with the folder of its saves");
    }
    EXPECT_EQ(PendingMission::giveBack(*db).kind, PendingMission::Back::given);
    zel::FolderLock::releaseAll();
}

// A booking reaches the kept mission's file once a save holds it, whichever
// mission's flight it was, behind the mission kept there now. A save that
// cannot write it tries again at the next save.
TEST_F(PendingMissionTest, EveryLogASaveHoldsIsNamedInTheFileOfItsCareer)
{
    const std::string log = "a log with blanks[0].txt";
    struct Case {
        const char* what;
        void (*between)(Database& db, MissionGenerator& generator, std::vector<FlightEntry>& booked);
        bool marked;
    };
    const Case cases[] = {
        {"the kept flight", [](Database&, MissionGenerator&, std::vector<FlightEntry>&) {}, true},
        {"another flight",
         [](Database&, MissionGenerator&, std::vector<FlightEntry>& booked) {
             booked.front().aircraftType = zel::String("x");
         },
         true},
        {"a new mission kept before the save",
         [](Database& db, MissionGenerator& generator, std::vector<FlightEntry>&) {
             generator.flights.pop_back();
             EXPECT_TRUE(generator.storePending(db));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        std::filesystem::remove_all(folder.path + "/Vorn/Saves");
        ASSERT_TRUE(generator->storePending(*db));
        std::vector<FlightEntry> booked = generator->flights;
        c.between(*db, *generator, booked);
        PendingMission::noteBooked(*db, booked, log);
        testing::internal::CaptureStderr();
        const std::string before = readFile(pendingPath());
        EXPECT_TRUE(PendingMission::markSaved(*db));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(readFile(pendingPath()), c.marked ? before.substr(0, before.size() - 4) +
                                                          "saved a%20log%20with%20blanks[0].txt\nend\n"
                                                    : before);
        EXPECT_EQ(db->pending.keptBooked, "");
    }

    TearDown();
    SetUp();
    std::filesystem::remove_all(folder.path + "/Vorn/Saves");
    ASSERT_TRUE(generator->storePending(*db));
    const std::string written = readFile(pendingPath());
    PendingMission::noteBooked(*db, generator->flights, log);
    testing::internal::CaptureStderr();
    {
        const platformtest::TakenTemporaryNames taken(pendingPath());
        EXPECT_FALSE(PendingMission::markSaved(*db));
    }
    EXPECT_EQ(readFile(pendingPath()), written) << "left as it stood";
    EXPECT_TRUE(PendingMission::markSaved(*db)) << "at the next save";
    testing::internal::GetCapturedStderr();
    EXPECT_NE(readFile(pendingPath()).find("\nsaved "), std::string::npos);
}

// What windows add goes behind the mission as written, which stays byte for
// byte: the logs booked into saves, after what an earlier version added (a
// mark of the window that took it up, the logs it booked). A line of the
// mission after them is damage.
TEST_F(PendingMissionTest, WhatWindowsAddStandsBehindTheMissionAsWritten)
{
    ASSERT_TRUE(generator->storePending(*db));
    const std::string written = readFile(pendingPath());
    const std::string body = written.substr(0, written.size() - 4);
    const std::string mark = "taken 0123456789abcdef\n";
    const std::string earlier = body + mark + "booked x[0].txt\nend\n";
    writeFile(pendingPath(), earlier);
    db->pending.bytes = earlier;
    PendingMission::noteBooked(*db, generator->flights, "a log with blanks[0].txt");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(PendingMission::markSaved(*db));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(readFile(pendingPath()),
              body + mark + "booked x[0].txt\nsaved a%20log%20with%20blanks[0].txt\nend\n");
    EXPECT_TRUE(PendingMission::isWhole(pendingPath()));

    const std::size_t flightAt = written.find("\nflight ") + 1;
    const std::string flightLine = written.substr(flightAt, written.find('\n', flightAt) + 1 - flightAt);
    const struct {
        const char* what;
        std::string bytes;
    } damaged[] = {
        {"a mission line after a booking", body + "saved x[0].txt\n" + flightLine + "end\n"},
        {"a mission line after the mark", body + mark + flightLine + "end\n"},
        {"a mark after a booking", body + "booked x[0].txt\n" + mark + "end\n"},
        {"two marks", body + mark + mark + "end\n"},
        {"a short mark", body + "taken 0123\nend\n"},
        {"an empty booked name", body + "saved \nend\n"},
        {"a broken booked name", body + "saved x%2\nend\n"},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.what);
        writeFile(pendingPath(), d.bytes);
        EXPECT_FALSE(PendingMission::isWhole(pendingPath()));
    }
}

// Moves of the player that leave the date as it was (an invitation accepted,
// a new pilot after a death), made after the save and before the mission was
// written: a restart without a save finds a mission the save cannot book, and
// says so, never that it is booked already.
TEST_F(PendingMissionTest, AMoveOfThePlayerAfterTheSaveIsNeverTakenAsBooked)
{
    struct Case {
        const char* what;
        void (*move)(Database&, std::vector<FlightEntry>&);
        const char* said;
    };
    const Case cases[] = {
        {"an invitation accepted",
         [](Database& d, std::vector<FlightEntry>& flights) {
             d.pilots[0].squadron = 1;
             d.pilots[3].squadron = 0;
             flights.front().squadron = 1;
         },
         "(on 7.6.1916, when the player's pilot served in another squadron)"},
        {"a new pilot after a death",
         [](Database& d, std::vector<FlightEntry>& flights) {
             d.pilots[0].alive = 0;
             PilotRecord pilot = d.pilots[0];
             setField(pilot.name, "Louis Nouveau");
             pilot.alive = 1;
             pilot.missions = 0;
             pilot.kills = 0;
             d.pilots.push_back(pilot);
             d.playerPilot = static_cast<std::int32_t>(d.pilots.size() - 1);
             flights.front().pilot = d.playerPilot;
             flights.front().name = zel::String("Louis Nouveau");
             flights.front().missions = 0;
             flights.front().kills = 0;
         },
         "(on 7.6.1916, when the player flew another pilot)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Database saved;
        copyCareer(*db, saved);
        Database moved;
        copyCareer(*db, moved);
        std::vector<FlightEntry> flights = generator->flights;
        c.move(moved, flights);
        MissionGenerator written;
        written.flights = flights;
        ASSERT_TRUE(written.storePending(moved));

        MissionGenerator restarted;
        testing::internal::CaptureStderr();
        EXPECT_EQ(restarted.restorePending(saved), PendingMission::Outcome::afterTheSave);
        const std::string out = testing::internal::GetCapturedStderr();
        EXPECT_NE(out.find("was written on 7.6.1916, not for the career as saved " + std::string(c.said)),
                  std::string::npos)
            << out;
        EXPECT_EQ(out.find("is booked in the career already"), std::string::npos) << out;
        // With the move saved, the mission is the career's own again.
        testing::internal::CaptureStderr();
        EXPECT_EQ(restarted.restorePending(moved), PendingMission::Outcome::resumed);
        testing::internal::GetCapturedStderr();
    }
}

// The mission file's text comes back byte for byte, empty lines, blanks and
// percent signs too; a file of the version before, without it, leaves none.
TEST_F(PendingMissionTest, TheMissionTextComesBackAsWritten)
{
    for (const char* line : {"# Mission File Version = 1.0;", "", "Options", "{", "  Title = \"100% Vorn\";", "}",
                             "", "mission 12", "end"})
        generator->lines.insertLine(generator->lines.getLineCount(), zel::String(line));
    const std::string text = generator->lines.text();
    ASSERT_TRUE(generator->storePending(*db));

    MissionGenerator restarted;
    testing::internal::CaptureStderr();
    EXPECT_EQ(restarted.restorePending(*db), PendingMission::Outcome::resumed);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(restarted.lines.text(), text);

    const std::string kept = readFile(pendingPath());
    const std::size_t mission = kept.find("\nmission ");
    ASSERT_NE(mission, std::string::npos);
    writeFile(pendingPath(), kept.substr(0, mission + 1) + "end\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(restarted.restorePending(*db), PendingMission::Outcome::resumed);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(restarted.lines.getLineCount(), 0);
}

TEST_F(PendingMissionTest, ADamagedFileIsSaidAndChangesNothing)
{
    ASSERT_TRUE(generator->storePending(*db));
    const std::string good = readFile(pendingPath());
    struct Case {
        const char* what;
        std::string bytes;
        std::string why;
    };
    const std::vector<Case> cases = {
        {"another kind of file", "VORN PENDING MISSION 2\nend\n", "it is no pending mission of this version"},
        {"cut short", good.substr(0, good.size() - 2), "it ends inside a line"},
        {"without its end", good.substr(0, good.size() - 4), "it is incomplete"},
        {"an empty line", good.substr(0, good.size() - 4) + "\nend\n", "unknown text \"\""},
        {"larger than any", std::string(17 << 20, 'x'), "it is larger than any pending mission"},
        {"unknown line", good.substr(0, good.find("end\n")) + "flights 1\nend\n", "unknown text \"flights 1\""},
        {"broken escape", good.substr(0, good.find("end\n")) + "log a%2\nend\n", "a log's name is broken"},
        {"broken number", "VORN PENDING MISSION 1\ndate 1916 six 7\n", "line 2: the date is no three numbers"},
        {"number past int", good.substr(0, good.find("flight ")) + "flight 99999999999 1 1 1 1 1 1 a b\nend\n",
         "a plane's numbers are broken"},
        {"text after the end", good + "log x\n", "text after the end"},
        {"no plane", "VORN PENDING MISSION 1\ndate 1916 6 7\nend\n", "it is incomplete"},
        {"mission past the end", good.substr(0, good.find("end\n")) + "mission 99\nabc\nend\n",
         "the mission runs past the end of the file"},
        {"mission twice", good.substr(0, good.find("end\n")) + "mission 3\nab\nmission 0\nend\n",
         "the mission's size is broken or given twice"},
        {"mission of no size", good.substr(0, good.find("end\n")) + "mission -1\nend\n",
         "the mission's size is broken or given twice"},
        // Vorn writes no zero byte: one is damage, though a number read as
        // text up to it, or a mission taken by its size, would pass.
        {"a zero byte behind a number", std::string(good).insert(good.find("\ndate ") + 10, 1, '\0'),
         "it holds a zero byte at offset " + std::to_string(good.find("\ndate ") + 10)},
        {"a zero byte in the mission",
         good.substr(0, good.find("end\n")) + "mission 4\na" + std::string(1, '\0') + "\r\nend\n",
         "it holds a zero byte at offset " + std::to_string(good.find("end\n") + 11)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(pendingPath(), c.bytes);
        MissionGenerator restarted;
        PendingMission::Told told;
        testing::internal::CaptureStderr();
        EXPECT_EQ(restarted.restorePending(*db, &told), PendingMission::Outcome::unreadable);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(told.why.getText().find(c.why), std::string::npos) << told.why.getText();
        EXPECT_NE(log.find(pendingPath() + " is damaged: "), std::string::npos) << log;
        EXPECT_FALSE(restarted.resumed);
        EXPECT_TRUE(restarted.flights.empty());
        EXPECT_EQ(restarted.logFolderBefore.getCount(), 0u);
    }
    std::filesystem::remove(pendingPath());
    MissionGenerator restarted;
    EXPECT_EQ(restarted.restorePending(*db), PendingMission::Outcome::none);
}

// The day of a mission written and not kept, as a planted or damaged file
// gives it: the office names only a day the calendar has, from the career's
// day on; a day no calendar has is named as no day.
TEST_F(PendingMissionTest, AMissionNotKeptIsNamedOnlyByARealDay)
{
    ASSERT_TRUE(generator->storePending(*db));
    const std::string good = readFile(pendingPath());
    const std::string body = good.substr(0, good.size() - 4);
    struct Case {
        const char* line;
        const char* named;
    };
    const Case cases[] = {
        {"unkept 1916 6 7", "7 June 1916"},
        {"unkept 1916 6 30", "30 June 1916"},
        {"unkept 1916 6 2", ""},
        {"unkept 1916 13 7", ""},
        {"unkept 1916 6 32", ""},
        {"unkept 1916 9 31", ""},
        {"unkept 2147483647 2147483647 2147483647", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        writeFile(pendingPath(), body + c.line + "\nend\n");
        MissionGenerator restarted;
        PendingMission::Told told;
        testing::internal::CaptureStderr();
        restarted.restorePending(*db, &told);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(told.unkeptDay.getText(), c.named);
    }
}

// Another window of the same career (a second copy sharing the saves, a
// folder synced between machines) kept its mission at the name since this
// window read it: this window's mission never replaces it; it is kept beside
// the name, and the page and the log say so, and the logs it names as booked
// into saves stay named behind this window's mission too. What this window
// wrote or read there, and another career's mission, go as before; so does
// the very text written now.
TEST_F(PendingMissionTest, AMissionOfThisCareerThisWindowDidNotWriteIsKept)
{
    const std::string kept = pendingPath() + ".kept";
    struct Case {
        const char* what;
        // The other window's career, as it changed before its mission.
        void (*elsewhere)(Database&);
        // This window read the other's mission at its name before writing.
        bool readFirst;
        bool keeps;
        // What a window added behind it there: a log booked into a save
        // there leaves the mission one this career may still fly.
        const char* behind = "";
        // Of that, what stays named behind this window's mission.
        const char* carried = "";
    };
    const Case cases[] = {
        {"its log booked into a save there", [](Database&) {}, false, true, "saved x[0].txt\n", "saved x[0].txt\n"},
        {"booked there by an earlier version", [](Database&) {}, false, true,
         "taken 0123456789abcdef\nbooked x[0].txt\n"},
        {"a later day", [](Database& d) { d.day = 19; }, false, true},
        {"the same day, another flight", [](Database&) {}, false, true},
        {"a day this window has passed", [](Database& d) { d.day = 2; }, false, true},
        {"read as this window's own career", [](Database&) {}, true, false, "saved x[0].txt\n", "saved x[0].txt\n"},
        {"read as written after this window's save", [](Database& d) { d.day = 19; }, true, true},
        {"another career's", [](Database& d) { setField(d.pilots[3].name, "Otto Lang"); }, false, false,
         "saved x[0].txt\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder.path + "/Vorn/Saves");
        Database window;
        copyCareer(*db, window);
        ASSERT_TRUE(generator->storePending(window));
        const std::string own = readFile(pendingPath());
        // The other window had never met this one's mission.
        std::filesystem::remove(pendingPath());

        Database other;
        copyCareer(*db, other);
        c.elsewhere(other);
        MissionGenerator otherWindow;
        otherWindow.flights = generator->flights;
        otherWindow.flights.pop_back();
        ASSERT_TRUE(otherWindow.storePending(other));
        const std::string stored = readFile(pendingPath());
        writeFile(pendingPath(), stored.substr(0, stored.size() - 4) + c.behind + "end\n");
        const std::string elsewhere = readFile(pendingPath());
        if (c.readFirst) {
            MissionGenerator restarted;
            testing::internal::CaptureStderr();
            restarted.restorePending(window);
            testing::internal::GetCapturedStderr();
        }

        zel::String note("");
        testing::internal::CaptureStderr();
        ASSERT_TRUE(generator->storePending(window, nullptr, &note));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(readFile(pendingPath()), own.substr(0, own.size() - 4) + c.carried + "end\n");
        EXPECT_FALSE(testsupport::pathExists(kept + ".2"));
        if (!c.keeps) {
            EXPECT_FALSE(testsupport::pathExists(kept)) << log;
            EXPECT_EQ(note, "");
            continue;
        }
        EXPECT_EQ(readFile(kept), elsewhere);
        const std::string day = std::to_string(other.day);
        EXPECT_NE(log.find("The pending mission " + pendingPath() + " held a mission of this career of " + day +
                           ".6.1916, not the one this window last wrote or took up there: it is kept as " + kept +
                           ", not replaced"),
                  std::string::npos)
            << log;
        EXPECT_EQ(note, "Another mission of this career, kept on " + day +
                            " June 1916, is kept as Saves/pendingmission.txt.kept rather than replaced.");
        // Its own now, the window's next mission replaces it.
        ASSERT_TRUE(generator->storePending(window, nullptr, &note));
        EXPECT_FALSE(testsupport::pathExists(kept + ".2"));
    }
}

// A log a save of this window holds stays named whatever the sync tool puts
// at the name meanwhile: another machine's mission of this career, written
// before that machine met the booking, names nothing, and the window's next
// writes carry the logs of its own saves behind theirs.
TEST_F(PendingMissionTest, TheLogsOfThisWindowsSavesStayNamedOverAnotherMachinesMission)
{
    const std::string first = "missionReport(1916-06-07_10-00-00)[0].txt";
    const std::string second = "missionReport(1916-06-08_10-00-00)[0].txt";
    enum Write { nextMission, savedMark };
    for (const Write write : {nextMission, savedMark}) {
        SCOPED_TRACE(write == nextMission ? "the next mission" : "the next save's mark");
        std::filesystem::remove_all(folder.path + "/Vorn/Saves");
        Database window;
        copyCareer(*db, window);
        ASSERT_TRUE(generator->storePending(window));
        PendingMission::noteBooked(window, generator->flights, first);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(PendingMission::markSaved(window));
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(PendingMission::bookedElsewhere(first));

        // The other machine's mission, kept where the booking had not reached.
        std::filesystem::remove(pendingPath());
        {
            Database other;
            copyCareer(*db, other);
            MissionGenerator otherWindow;
            otherWindow.flights = generator->flights;
            otherWindow.flights.pop_back();
            ASSERT_TRUE(otherWindow.storePending(other));
        }
        ASSERT_FALSE(PendingMission::bookedElsewhere(first));

        testing::internal::CaptureStderr();
        if (write == nextMission) {
            for (FlightEntry& entry : generator->flights)
                ++entry.missions;
            ASSERT_TRUE(generator->storePending(window));
        } else {
            PendingMission::noteBooked(window, generator->flights, second);
            const bool told = PendingMission::markSaved(window);
            EXPECT_TRUE(!told || PendingMission::bookedElsewhere(second))
                << "the save says all went well, and its log is named nowhere";
            MissionGenerator next;
            next.flights = generator->flights;
            for (FlightEntry& entry : next.flights)
                ++entry.missions;
            ASSERT_TRUE(next.storePending(window));
            EXPECT_TRUE(PendingMission::bookedElsewhere(second));
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(PendingMission::bookedElsewhere(first))
            << "a log this window's save holds is named nowhere on disk\n" << said;
    }
}

// A window that left its career for a new one keeps a mission of the career
// it left that another window wrote there since (two windows sharing the
// saves): its player never saw that mission, whose log the other career's
// save may yet book. The mission this window wrote there itself goes as
// before.
TEST_F(PendingMissionTest, AMissionOfTheCareerAWindowLeftForANewOneIsKept)
{
    const std::string kept = pendingPath() + ".kept";
    const auto flightOf = [](const Database& career) {
        FlightEntry entry;
        entry.pilot = career.playerPilot;
        entry.name = zel::String(career.pilots[0].name);
        entry.country = career.pilots[0].country;
        entry.squadron = career.pilots[0].squadron;
        entry.aircraftType = zel::String("nieuport11");
        return std::vector<FlightEntry>{entry};
    };
    for (const bool otherWindowWrites : {true, false}) {
        SCOPED_TRACE(otherWindowWrites ? "written by the other window" : "written by this window");
        std::filesystem::remove_all(folder.path + "/Vorn/Saves");
        Database first;
        fillCareer(first, 2, 4, 0, 0, 0, 15);
        ASSERT_TRUE(SaveGame::store(first, zel::String(SaveGame::defaultName)));
        Database window;
        ASSERT_TRUE(SaveGame::load(window, zel::String(SaveGame::defaultName)));
        Database other;
        ASSERT_TRUE(SaveGame::load(other, zel::String(SaveGame::defaultName)));
        other.day = 28;
        Database& writer = otherWindowWrites ? other : window;
        ASSERT_TRUE(PendingMission::store(
            writer, PendingMission::recordOf(writer, flightOf(writer), EntireFile(), zel::Directory())));
        const std::string left = readFile(pendingPath());

        // New Career, as War::newCareer leaves the window's record of its save.
        fillCareer(window, 3, 5, 0, 0, 0, 16);
        window.savedAs = zel::String("");
        zel::String note("");
        testing::internal::CaptureStderr();
        ASSERT_TRUE(PendingMission::store(
            window, PendingMission::recordOf(window, flightOf(window), EntireFile(), zel::Directory()), nullptr,
            &note));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(readFile(pendingPath()), left);
        if (!otherWindowWrites) {
            EXPECT_FALSE(testsupport::pathExists(kept)) << log;
            EXPECT_EQ(note, "");
            continue;
        }
        EXPECT_EQ(readFile(kept), left) << log;
        EXPECT_NE(log.find("The pending mission " + pendingPath() + " held a mission, of 28.4.1917, of the career "
                           "this window left for a new one: it is kept as " + kept + ", not replaced"),
                  std::string::npos)
            << log;
        EXPECT_EQ(note, "A mission of the career left, kept on 28 April 1917, is kept as Saves/pendingmission.txt.kept "
                        "rather than replaced.");
    }
}

// What a window adds behind a kept mission never takes its file past the
// bound its readers keep to: a mission that leaves no room for the longest
// booked log's name is not kept, and a file at the bound (written by hand, or
// by a version that left no room) gets no line and stays whole.
TEST_F(PendingMissionTest, WhatWindowsAddKeepsTheFileWithinItsBound)
{
    const std::string longestLog(255, ' ');
    // The mission's text sized so that its file leaves room behind it of the
    // bytes given, as the line of that log's name takes.
    const std::size_t room = std::string("saved \n").size() + 3 * longestLog.size();
    generator->lines.insertLine(0, zel::String("x"));
    ASSERT_TRUE(generator->storePending(*db));
    // Besides the text, its size's digits: one here, eight at the bound.
    const std::size_t besides = readFile(pendingPath()).size() - std::string("x\r\n").size() - 1 + 8;
    const auto storeLeaving = [&](std::size_t left, zel::String& reason) {
        generator->lines.clear();
        generator->lines.insertLine(0, zel::String(std::string(PendingMission::largestFile - left - besides - 2, 'x')));
        std::filesystem::remove(pendingPath());
        return generator->storePending(*db, &reason) &&
               readFile(pendingPath()).size() == PendingMission::largestFile - left;
    };
    zel::String reason;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(storeLeaving(room, reason)) << reason.getText();
    PendingMission::noteBooked(*db, generator->flights, longestLog);
    EXPECT_TRUE(PendingMission::markSaved(*db));
    EXPECT_EQ(readFile(pendingPath()).size(), PendingMission::largestFile);
    EXPECT_TRUE(PendingMission::isWhole(pendingPath()));
    EXPECT_FALSE(storeLeaving(room - 1, reason));
    EXPECT_EQ(reason.getText(), "the mission is larger than the 16 MB kept beside the save");

    // A file of a window that carries no booked log behind it.
    generator->lines.clear();
    db->pending.path.clear();
    ASSERT_TRUE(generator->storePending(*db));
    std::string full = readFile(pendingPath());
    full.resize(full.size() - 4);
    const std::string logLine = "log " + std::string(4091, 'x') + "\n";
    while (PendingMission::largestFile - full.size() - 4 > 2 * logLine.size())
        full += logLine;
    full += "log " + std::string(PendingMission::largestFile - full.size() - 4 - 5, 'x') + "\nend\n";
    writeFile(pendingPath(), full);
    ASSERT_EQ(full.size(), PendingMission::largestFile);
    MissionGenerator restarted;
    ASSERT_EQ(restarted.restorePending(*db), PendingMission::Outcome::resumed);
    ASSERT_EQ(PendingMission::giveBack(*db).kind, PendingMission::Back::given);
    PendingMission::noteBooked(*db, restarted.flights, "x[0].txt");
    // No save can name the log there: the next mission kept does.
    EXPECT_FALSE(PendingMission::markSaved(*db, nullptr, &reason));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(reason.getText(), "the file would grow past 16 MB: the next mission kept names them");
    EXPECT_EQ(readFile(pendingPath()), full);

    // The mission written since waits for a save, which the office follows
    // with the file's word and then keeps that mission: the file does not
    // shrink, so a later save keeps it all the same.
    restarted.lines.insertLine(0, zel::String("the mission written since"));
    restarted.flights[0].missions += 1;
    restarted.recordForTheSave = PendingMission::recordOf(*db, restarted.flights, restarted.lines,
                                                          generator->logFolderBefore);
    ASSERT_FALSE(restarted.recordForTheSave.empty());
    testing::internal::CaptureStderr();
    for (int save = 0; save < 3 && readFile(pendingPath()) == full; ++save)
        restarted.keepAfterSave(*db, &reason);
    testing::internal::GetCapturedStderr();
    EXPECT_NE(readFile(pendingPath()).find("the mission written since"), std::string::npos)
        << "every save is told \"" << reason.getText() << "\" and the mission written since is never kept";
}

TEST_F(PendingMissionTest, AFileThatCannotBeWrittenGivesItsReason)
{
    writeFile(folder.path + "/Vorn", "a file where the folder should be");
    zel::String reason;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(generator->storePending(*db, &reason));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(reason.getText(), "Not a directory");
}

// A mission not kept (its file past the bound, say) is noted for the next
// start while its flight is not booked: a save naming the flight of an
// earlier mission not kept leaves the note of a later one, still unflown, in
// place.
TEST_F(PendingMissionTest, ASaveKeepsTheNoteOfALaterMissionNotKept)
{
    const auto fly = [this](const std::vector<FlightEntry>& flights, const std::string& log) {
        PendingMission::noteBooked(*db, flights, log);
        for (const FlightEntry& entry : flights)
            ++db->pilots[static_cast<std::size_t>(entry.pilot)].missions;
    };
    ASSERT_TRUE(generator->storePending(*db));
    fly(generator->flights, "missionReport(1916-06-07_10-00-00)[0].txt");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(PendingMission::markSaved(*db));
    // The next mission, not kept, noted; its flight booked.
    db->day = 8;
    const std::int32_t second[3] = {1916, 6, 8};
    ASSERT_TRUE(PendingMission::noteUnkept(*db, second, db->bornAs()));
    std::vector<FlightEntry> flown = generator->flights;
    flown.pop_back();
    fly(flown, "missionReport(1916-06-08_10-00-00)[0].txt");
    // The one after it, not kept either, noted and not flown; then the save.
    db->day = 9;
    const std::int32_t third[3] = {1916, 6, 9};
    ASSERT_TRUE(PendingMission::noteUnkept(*db, third, db->bornAs()));
    ASSERT_TRUE(PendingMission::markSaved(*db));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(PendingMission::bookedElsewhere("missionReport(1916-06-08_10-00-00)[0].txt"));

    // Vorn closes; the career is continued from that save.
    db->pending.forgetBookings(db->bornAs());
    MissionGenerator restarted;
    PendingMission::Told told;
    testing::internal::CaptureStderr();
    restarted.restorePending(*db, &told);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(told.unkeptDay.getText(), "9 June 1916") << "the file lost the note:\n" << readFile(pendingPath());
}

// After New Career the window still holds the mission of the career it
// left: a log booked into a save of the new career is named in the new
// career's file, not only behind the other career's mission, which the new
// career's next mission replaces.
TEST_F(PendingMissionTest, ALogOfANewCareersSaveIsNamedInItsOwnFile)
{
    const std::string log = "missionReport(1916-06-07_10-00-00)[0].txt";
    ASSERT_TRUE(generator->storePending(*db));
    // New Career: another career, its bookings none.
    setField(db->pilots[3].name, "Otto Lang");
    db->pending.forgetBookings(db->bornAs());
    // Its first mission could not be kept; its flight is booked and saved.
    testing::internal::CaptureStderr();
    const std::int32_t today[3] = {db->year, db->month, db->day};
    PendingMission::noteUnkept(*db, today, db->bornAs());
    std::vector<FlightEntry> flown = generator->flights;
    flown.pop_back();
    PendingMission::noteBooked(*db, flown, log);
    for (const FlightEntry& entry : flown)
        ++db->pilots[static_cast<std::size_t>(entry.pilot)].missions;
    PendingMission::markSaved(*db);
    // Its next mission is kept.
    db->day = 8;
    generator->flights = flown;
    for (FlightEntry& entry : generator->flights)
        ++entry.missions;
    ASSERT_TRUE(generator->storePending(*db));
    testing::internal::GetCapturedStderr();
    EXPECT_NE(readFile(pendingPath()).find("\nsaved " + log + "\n"), std::string::npos)
        << "a log booked into a save of this career is named nowhere";
}

// A log booked into a save that the kept file, at its bound, had no room to
// name is named by the next mission kept, which has room for it: no booking
// a save holds is given up for good.
TEST_F(PendingMissionTest, ALogAFullFileCouldNotNameIsNamedByTheNextMissionKept)
{
    // The mission's text sized so that its file leaves room for the longest
    // booked log's line, as WhatWindowsAddKeepsTheFileWithinItsBound does.
    const std::size_t room = std::string("saved \n").size() + 3 * 255;
    generator->lines.insertLine(0, zel::String("x"));
    ASSERT_TRUE(generator->storePending(*db));
    const std::size_t besides = readFile(pendingPath()).size() - std::string("x\r\n").size() - 1 + 8;
    generator->lines.clear();
    generator->lines.insertLine(0, zel::String(std::string(PendingMission::largestFile - room - besides - 2, 'x')));
    std::filesystem::remove(pendingPath());
    ASSERT_TRUE(generator->storePending(*db));
    ASSERT_EQ(readFile(pendingPath()).size(), PendingMission::largestFile - room);

    // Three saves, each booking a log of the longest name: the third finds no room.
    std::vector<std::string> logs;
    testing::internal::CaptureStderr();
    for (const char c : {'a', 'b', 'c'}) {
        logs.push_back(std::string(248, c) + "[0].txt");
        PendingMission::noteBooked(*db, generator->flights, logs.back());
        PendingMission::markSaved(*db);
    }
    // The next mission, of a small text, is kept.
    generator->lines.clear();
    for (FlightEntry& entry : generator->flights)
        ++entry.missions;
    ASSERT_TRUE(generator->storePending(*db));
    testing::internal::GetCapturedStderr();
    EXPECT_LT(readFile(pendingPath()).size(), std::size_t(4096));
    for (const std::string& log : logs)
        EXPECT_TRUE(PendingMission::bookedElsewhere(log)) << log.substr(0, 3) << "... booked into a save, named nowhere";
}

// A long career's logs, booked into its saves and named behind its kept
// mission, then a next mission whose text leaves room behind it for one
// booked log's line: the logs stay named in the file, or the briefing says
// that they could not be. They are never dropped unsaid.
TEST_F(PendingMissionTest, ALargeNextMissionDropsNoNamedLogUnsaid)
{
    std::vector<std::string> logs;
    zel::String note("");
    bool stored = false;
    testing::internal::CaptureStderr();
    keepALargeMissionAfterLogs(logs, note, stored);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(stored);
    std::size_t named = 0;
    for (const std::string& log : logs)
        named += PendingMission::bookedElsewhere(log) ? 1 : 0;
    EXPECT_TRUE(named == logs.size() || !note.isEmpty())
        << named << " of " << logs.size() << " logs booked into saves named, and nothing said";
}

// Logs booked into saves that a large mission had no room to name, which
// its briefing said, stay known to the window: the next mission kept, with
// room for them, names them again, as one after a save without room does.
TEST_F(PendingMissionTest, LogsALargeMissionHadNoRoomForAreNamedByTheNextMissionKept)
{
    std::vector<std::string> logs;
    zel::String note("");
    bool stored = false;
    testing::internal::CaptureStderr();
    keepALargeMissionAfterLogs(logs, note, stored);
    ASSERT_TRUE(stored);
    ASSERT_NE(note.getText().find("has no room to name the logs"), std::string::npos) << note.getText();

    // The next mission, of a small text.
    generator->lines.clear();
    for (FlightEntry& entry : generator->flights)
        ++entry.missions;
    ASSERT_TRUE(generator->storePending(*db));
    testing::internal::GetCapturedStderr();
    ASSERT_LT(readFile(pendingPath()).size(), std::size_t(8192));
    for (const std::string& log : logs)
        EXPECT_TRUE(PendingMission::bookedElsewhere(log)) << log << " booked into a save, named nowhere for good";
}

// Others named logs behind this window's mission up to near the bound; a
// larger next mission has no room for them, and its file cannot take its
// name, so the kept file goes back: to this window's mission with every log
// named there since.
TEST_F(PendingMissionTest, ATakeBackAfterANextMissionWithoutRoomNamesTheLogsNamedThereSince)
{
    ASSERT_TRUE(generator->storePending(*db));
    std::string grown = readFile(pendingPath());
    grown.resize(grown.size() - 4);
    std::vector<std::string> theirs;
    // Long names: a few thousand lines fill the file as millions of short ones would.
    for (int i = 0; grown.size() + 64 + 4096 < PendingMission::largestFile; ++i) {
        theirs.push_back("l" + std::to_string(i) + std::string(4000, 'p') + "[0].txt");
        grown += PendingMissionText::savedLine(theirs.back());
    }
    grown += "end\n";
    writeFile(pendingPath(), grown);
    ASSERT_TRUE(PendingMission::bookedElsewhere(theirs.front()));

    const PendingHeld before = db->pending;
    generator->lines.insertLine(0, zel::String(std::string(8192, 'x')));
    for (FlightEntry& entry : generator->flights)
        ++entry.missions;
    const PendingMission::Record record =
        PendingMission::recordOf(*db, generator->flights, generator->lines, generator->logFolderBefore);
    ASSERT_FALSE(record.empty());
    zel::String note("");
    PendingMission::Stood stood;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(PendingMission::store(*db, record, nullptr, &note, &stood));
    ASSERT_NE(stood.said.getText().find("has no room to name the logs"), std::string::npos) << stood.said.getText();
    const bool takenBack = PendingMission::takeBack(*db, before, stood);
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(takenBack);
    EXPECT_TRUE(PendingMission::bookedElsewhere(theirs.front())) << "the file went back without what others named";
    EXPECT_EQ(readFile(pendingPath()).size(), grown.size());
}

// This window's mission grown by others to near the bound, then logs its
// saves booked that found no room behind it; a next mission of the largest
// text has room for no log's line, and its file cannot take its name. The
// file goes back to the mission as it stood with what others named there,
// which fits as it did: the window's unnamed logs wait for its next write.
TEST_F(PendingMissionTest, ATakeBackIntoAFileAtItsBoundLeavesTheWindowsUnnamedLogsWaiting)
{
    const std::size_t room = std::string("saved \n").size() + 3 * 255;
    ASSERT_TRUE(generator->storePending(*db));
    std::string grown = readFile(pendingPath());
    grown.resize(grown.size() - 4);
    std::vector<std::string> theirs;
    const std::string padding(4000, 'p');
    for (int i = 0; grown.size() + 24 + 4 + 4100 < PendingMission::largestFile; ++i) {
        theirs.push_back("l" + std::to_string(i) + padding + "[0].txt");
        grown += PendingMissionText::savedLine(theirs.back());
    }
    theirs.push_back(std::string(PendingMission::largestFile - 24 - 4 - grown.size() - 7, 'q'));
    grown += PendingMissionText::savedLine(theirs.back());
    grown += "end\n";
    writeFile(pendingPath(), grown);
    std::vector<std::string> ours;
    testing::internal::CaptureStderr();
    std::size_t namedNow = 0;
    for (const char c : {'a', 'b', 'c', 'd'}) {
        ours.push_back(std::string(248, c) + "[0].txt");
        PendingMission::noteBooked(*db, generator->flights, ours.back());
        namedNow += PendingMission::markSaved(*db) ? 1 : 0;
    }
    const PendingHeld before = db->pending;

    for (FlightEntry& entry : generator->flights)
        ++entry.missions;
    generator->lines.insertLine(0, zel::String("x"));
    const std::size_t small =
        PendingMission::recordOf(*db, generator->flights, generator->lines, generator->logFolderBefore).text.size();
    const std::size_t length = PendingMission::largestFile - room - small + 1 - 7;
    generator->lines.clear();
    generator->lines.insertLine(0, zel::String(std::string(length, 'x')));
    const PendingMission::Record record =
        PendingMission::recordOf(*db, generator->flights, generator->lines, generator->logFolderBefore);
    ASSERT_EQ(record.text.size() + room, PendingMission::largestFile);
    PendingMission::Stood stood;
    const bool stored = PendingMission::store(*db, record, nullptr, nullptr, &stood);
    const bool takenBack = stored && PendingMission::takeBack(*db, before, stood);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(namedNow, 0u) << "no room behind the grown file";
    ASSERT_TRUE(stored);
    ASSERT_NE(stood.said.getText().find("has no room to name the logs"), std::string::npos);
    ASSERT_TRUE(takenBack) << "the simulator's mission file holds the earlier mission, the kept file another";
    EXPECT_EQ(readFile(pendingPath()), grown);
    EXPECT_EQ(db->pending.unnamed, ours) << "the window's logs wait for its next write";
}

// Two windows of one career at the same save write the very same mission
// (the career's seed draws it alike). The first kept it and the simulator
// has it; the second's mission file cannot take its name: its take-back
// leaves the first one's kept mission standing, neither removed nor
// replaced by what the second held.
TEST_F(PendingMissionTest, ATakeBackLeavesAnotherWindowsMissionOfTheSameBytes)
{
    for (const bool heldBefore : {false, true}) {
        SCOPED_TRACE(heldBefore ? "the second window held an earlier mission" : "it held none");
        std::filesystem::remove_all(folder.path + "/Vorn/Saves");
        Database second;
        copyCareer(*db, second);
        testing::internal::CaptureStderr();
        if (heldBefore) {
            ASSERT_TRUE(generator->storePending(second));
            std::filesystem::remove(pendingPath());
        }
        MissionGenerator next;
        next.flights = generator->flights;
        for (FlightEntry& entry : next.flights)
            ++entry.missions;
        Database first;
        copyCareer(*db, first);
        const PendingMission::Record record =
            PendingMission::recordOf(first, next.flights, EntireFile(), zel::Directory());
        ASSERT_TRUE(PendingMission::store(first, record));
        const std::string theirs = readFile(pendingPath());
        const PendingHeld before = second.pending;
        PendingMission::Stood stood;
        ASSERT_TRUE(PendingMission::store(second, record, nullptr, nullptr, &stood));
        ASSERT_EQ(readFile(pendingPath()), theirs) << "the very same bytes";
        const bool takenBack = PendingMission::takeBack(second, before, stood);
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(takenBack);
        ASSERT_TRUE(std::filesystem::exists(pendingPath())) << "the first window's kept mission was removed";
        EXPECT_EQ(readFile(pendingPath()), theirs);
    }
}

// A log this window's save named behind another machine's mission stays
// known to the window, as one named behind its own mission does: where that
// machine's next mission, written before it met the name, takes the file's
// place, this window's next mission names the log again.
TEST_F(PendingMissionTest, ALogNamedBehindAnotherMachinesMissionStaysKnownToTheWindow)
{
    const std::string log = "missionReport(1916-06-07_10-00-00)[0].txt";
    for (const bool behindTheirs : {false, true}) {
        SCOPED_TRACE(behindTheirs ? "named behind the other machine's mission" : "named behind its own");
        std::filesystem::remove_all(folder.path + "/Vorn/Saves");
        Database window;
        copyCareer(*db, window);
        ASSERT_TRUE(generator->storePending(window));
        Database other;
        copyCareer(*db, other);
        MissionGenerator otherWindow;
        otherWindow.flights = generator->flights;
        otherWindow.flights.pop_back();
        if (behindTheirs) {
            std::filesystem::remove(pendingPath());
            ASSERT_TRUE(otherWindow.storePending(other));
        }
        PendingMission::noteBooked(window, generator->flights, log);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(PendingMission::markSaved(window));
        ASSERT_TRUE(PendingMission::bookedElsewhere(log));

        // That machine's next mission, written before the sync brought it the
        // name, comes in by the sync.
        std::filesystem::remove(pendingPath());
        for (FlightEntry& entry : otherWindow.flights)
            ++entry.missions;
        ASSERT_TRUE(otherWindow.storePending(other));
        ASSERT_FALSE(PendingMission::bookedElsewhere(log));

        for (FlightEntry& entry : generator->flights)
            ++entry.missions;
        ASSERT_TRUE(generator->storePending(window));
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(PendingMission::bookedElsewhere(log)) << "a log this window's save holds is named nowhere";
    }
}

// The finish page asks of each new log whether the kept file names it: what
// it answers follows the file's bytes as they stand at each question, not
// what it read before, whatever keeps the size or the name alike.
TEST_F(PendingMissionTest, WhetherALogIsBookedElsewhereFollowsTheFileAsItStands)
{
    ASSERT_TRUE(generator->storePending(*db));
    const std::string kept = readFile(pendingPath());
    const std::string body = kept.substr(0, kept.size() - 4);
    const std::string other = folder.path + "/elsewhere.txt";
    struct State {
        const char* what;
        std::string bytes;  // at the name; empty: nothing there
        bool link;          // the name a link to a file of those bytes
        bool namesA;
        bool namesB;
    };
    const State states[] = {
        {"A named", body + "saved a[0].txt\nend\n", false, true, false},
        {"B named, the same size", body + "saved b[0].txt\nend\n", false, false, true},
        {"A named, through a link", body + "saved a[0].txt\nend\n", true, true, false},
        {"B named, damaged behind it", body + "saved b[0].txt\nlog x\nend\n", false, false, false},
        {"nothing there", "", false, false, false},
        {"B named again", body + "saved b[0].txt\nend\n", false, false, true},
        {"both named, past the bound",
         body + "saved a[0].txt\nsaved b[0].txt\n" + std::string(PendingMission::largestFile, '\n') + "end\n", false,
         false, false},
    };
    testing::internal::CaptureStderr();
    for (const State& state : states) {
        SCOPED_TRACE(state.what);
        std::filesystem::remove(pendingPath());
        std::filesystem::remove(other);
        if (!state.bytes.empty()) {
            writeFile(state.link ? other : pendingPath(), state.bytes);
            if (state.link)
                std::filesystem::create_symlink(other, pendingPath());
        }
        EXPECT_EQ(PendingMission::bookedElsewhere("a[0].txt"), state.namesA);
        EXPECT_EQ(PendingMission::bookedElsewhere("b[0].txt"), state.namesB);
    }
    testing::internal::GetCapturedStderr();
}

// What another machine's sync puts at the kept file's name while a save
// names its log there.
std::string syncedIn;
std::string syncedAt;

// A save whose log could not be named (the file changed under the write);
// the next mission kept names it, and its file cannot take its name. The
// take-back had the log named in the file it replaced: it stays named, or a
// start after Vorn closes, continuing a save from before it, books it again.
TEST_F(PendingMissionTest, ALogASaveCouldNotNameStaysNamedWhenTheMissionNamingItIsTakenBack)
{
    const std::string log = "missionReport(1916-06-07_10-00-00)[0].txt";
    ASSERT_TRUE(generator->storePending(*db));
    const std::string kept = readFile(pendingPath());
    PendingMission::noteBooked(*db, std::vector<FlightEntry>(), log);
    syncedAt = pendingPath();
    syncedIn = kept.substr(0, kept.size() - 4) + "saved x[0].txt\nend\n";
    zel::AtomicFile::setStepHook([](zel::AtomicFile::Step step, const std::string&) {
        if (step == zel::AtomicFile::Step::closed)
            writeFile(syncedAt, syncedIn);
    });
    testing::internal::CaptureStderr();
    const bool saved = PendingMission::markSaved(*db);
    zel::AtomicFile::setStepHook(nullptr);
    std::filesystem::remove(pendingPath());
    writeFile(pendingPath(), kept);
    ASSERT_FALSE(saved);
    ASSERT_EQ(db->pending.unnamed, std::vector<std::string>{log});

    const PendingHeld before = db->pending;
    for (FlightEntry& entry : generator->flights)
        ++entry.missions;
    PendingMission::Stood stood;
    ASSERT_TRUE(PendingMission::store(
        *db, PendingMission::recordOf(*db, generator->flights, generator->lines, generator->logFolderBefore), nullptr,
        nullptr, &stood));
    ASSERT_TRUE(PendingMission::bookedElsewhere(log));
    ASSERT_TRUE(PendingMission::takeBack(*db, before, stood));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(PendingMission::bookedElsewhere(log)) << "a log the save holds, named nowhere once Vorn closes";
}

// A window that left its career for a new one still holds the file of the
// career left. The new career's first mission was not kept, its log was
// saved and could not be named there; its next mission names it and is
// taken back into that file. The log is named only behind the other
// career's mission, which the next mission replaces carrying nothing: the
// window has to remember it.
TEST_F(PendingMissionTest, ALogTakenBackIntoTheFileOfTheCareerLeftIsNamedByTheNextMissionKept)
{
    const std::string log = "missionReport(1916-06-07_10-00-00)[0].txt";
    ASSERT_TRUE(generator->storePending(*db));
    setField(db->pilots[3].name, "Otto Lang");
    db->pending.forgetBookings(db->bornAs());
    testing::internal::CaptureStderr();
    PendingMission::noteBooked(*db, std::vector<FlightEntry>(), log);
    ASSERT_FALSE(PendingMission::markSaved(*db));
    const PendingHeld before = db->pending;
    for (FlightEntry& entry : generator->flights)
        ++entry.missions;
    PendingMission::Stood stood;
    ASSERT_TRUE(PendingMission::store(
        *db, PendingMission::recordOf(*db, generator->flights, generator->lines, generator->logFolderBefore), nullptr,
        nullptr, &stood));
    ASSERT_TRUE(PendingMission::takeBack(*db, before, stood));
    PendingMission::markSaved(*db);
    db->day = 8;
    ASSERT_TRUE(generator->storePending(*db));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(PendingMission::bookedElsewhere(log)) << "a log a save of this career holds is named nowhere\n" << said;
}

// Another career's mission stands at the name; this window's save could not
// name its log behind it. The window's next mission names it, and is taken
// back: that file stands again. Only what it names behind its mission, and
// only in a file of this career, which a next mission carries, counts as
// named; the log waits for the window's next write.
TEST_F(PendingMissionTest, ALogAnotherCareersFileSeemsToNameWaitsAfterATakeBackToIt)
{
    const std::string log = "missionReport(1916-06-07_10-00-00)[0].txt";
    const struct {
        const char* what;
        bool inTheMission;
    } cases[] = {
        {"a line of its mission's text", true},
        {"a line behind its mission", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        {
            Database other;
            copyCareer(*db, other);
            setField(other.pilots[3].name, "Otto Lang");
            MissionGenerator otherWindow;
            otherWindow.flights = generator->flights;
            if (c.inTheMission)
                otherWindow.lines.insertLine(0, zel::String("x\nsaved " + log + "\nx"));
            ASSERT_TRUE(otherWindow.storePending(other));
        }
        if (!c.inTheMission) {
            std::string theirs = readFile(pendingPath());
            theirs.insert(theirs.size() - 4, PendingMissionText::savedLine(log));
            writeFile(pendingPath(), theirs);
        }
        testing::internal::CaptureStderr();
        PendingMission::noteBooked(*db, std::vector<FlightEntry>(), log);
        ASSERT_FALSE(PendingMission::markSaved(*db));
        const PendingHeld before = db->pending;
        PendingMission::Stood stood;
        ASSERT_TRUE(PendingMission::store(
            *db, PendingMission::recordOf(*db, generator->flights, generator->lines, generator->logFolderBefore),
            nullptr, nullptr, &stood));
        ASSERT_TRUE(PendingMission::takeBack(*db, before, stood));
        EXPECT_EQ(db->pending.unnamed, std::vector<std::string>{log});
        for (FlightEntry& entry : generator->flights)
            ++entry.missions;
        ASSERT_TRUE(generator->storePending(*db));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(PendingMission::bookedElsewhere(log)) << "a log a save of this career holds is named nowhere\n"
                                                          << said;
    }
}

} // namespace
