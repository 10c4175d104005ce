// The kept mission's file where its writes are stopped or fail: a kill at
// each step of the save's "saved" mark and of the next mission written over a
// booked one, a full or read-only disk, files planted at its name, and the
// mark of another machine's booking. What the next start makes of it is
// judged as a player meets it: a whole file at the kept mission's name,
// nothing lost, and a flight neither lost nor booked twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "CareerRecords.h"
#include "career/Database.h"
#include "career/EntireFile.h"
#include "career/MissionGenerator.h"
#include "career/PendingMission.h"
#include "platform/AtomicFile.h"
#include "platform/Directory.h"
#include "platform/FolderLock.h"
#include "platform/TestSupport.h"
#include "support/Files.h"
#include "support/ScopedEnv.h"
#include "support/ScratchFolder.h"

namespace {

using Step = zel::AtomicFile::Step;

Step stopAt = Step::committed;

class PendingMissionStopsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        appData = std::make_unique<testsupport::ScopedEnv>("APPDATA", folder.path.c_str());
        db.year = 1916;
        db.month = 6;
        db.day = 7;
        for (int i = 0; i < 2 * pilotsOfANewSquadron; ++i) {
            PilotRecord pilot{};
            setField(pilot.name, "Pilot " + std::to_string(i));
            pilot.alive = 1;
            pilot.squadron = i < pilotsOfANewSquadron ? 0 : 1;
            pilot.country = i < pilotsOfANewSquadron ? 101 : 501;
            pilot.missions = static_cast<std::uint16_t>(10 + i);
            pilot.historicalPilot = -1;
            db.pilots.push_back(pilot);
        }
        db.playerPilot = 0;
        db.squadrons.resize(2);
        for (int pilot : {0, 1, 2}) {
            const PilotRecord& record = db.pilots[static_cast<std::size_t>(pilot)];
            FlightEntry entry;
            entry.pilot = pilot;
            entry.name = zel::String(record.name);
            entry.country = record.country;
            entry.kills = record.kills;
            entry.missions = record.missions;
            entry.squadron = record.squadron;
            entry.aircraftType = zel::String("nieuport11");
            generator.flights.push_back(entry);
        }
    }

    void TearDown() override
    {
        zel::AtomicFile::setStepHook(nullptr);
        zel::FolderLock::releaseAll();
    }

    std::string saves() const { return folder.path + "/Vorn/Saves"; }
    std::string pendingPath() const { return saves() + "/pendingmission.txt"; }

    // The career after the flight was booked: its pilots flew one more mission.
    static void book(Database& career, const std::vector<FlightEntry>& flights)
    {
        for (const FlightEntry& entry : flights)
            ++career.pilots[static_cast<std::size_t>(entry.pilot)].missions;
    }

    // The career's mission kept, and its flight booked with the log given.
    void flyAndBook(Database& career, const std::string& log)
    {
        ASSERT_TRUE(generator.storePending(career));
        book(career, generator.flights);
        PendingMission::noteBooked(career, generator.flights, log);
    }

    // As the next start does: the saves' folder held, what the kill left of
    // the kept mission recovered as the start recovers it.
    void recoverAsAtStart()
    {
        testing::internal::CaptureStderr();
        zel::AtomicFile::recoverLeftFiles(
            zel::String(pendingPath()), zel::AtomicFile::Reader(PendingMission::isWhole, PendingMission::largestFile));
        testing::internal::GetCapturedStderr();
        zel::FolderLock::releaseAll();
    }

    // Another machine's mission of this career, a day on, naming a log
    // booked into its save: the file as a sync tool brings it. Nothing is
    // left at the name.
    void theirMissionNaming(const std::string& theirLog, std::string& theirs)
    {
        Database other;
        copyCareer(db, other);
        other.day += 1;
        testing::internal::CaptureStderr();
        const bool stored = generator.storePending(other);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(stored);
        const std::string written = testsupport::readFile(pendingPath());
        theirs = written.substr(0, written.size() - 4) + "saved " + theirLog + "\nend\n";
        std::filesystem::remove(pendingPath());
    }

    std::string standingNow() const
    {
        return testsupport::pathExists(pendingPath()) ? testsupport::readFile(pendingPath()) : std::string();
    }

    // What the write given leaves at the name when it is not stopped, by a
    // copy of the window; then the file as it stood (before) again.
    std::string writtenByACopy(const Database& window, const std::function<void(Database&)>& write,
                               const std::string& before) const
    {
        Database copy;
        copyCareer(window, copy);
        copy.pending = window.pending;
        testing::internal::CaptureStderr();
        write(copy);
        testing::internal::GetCapturedStderr();
        const std::string after = standingNow();
        std::filesystem::remove(pendingPath());
        testsupport::writeFile(pendingPath(), before);
        return after;
    }

    // The write run in a child killed at the step given, then the start's
    // recovery: where the child ended, as inChild tells it.
    std::string stoppedAt(Step step, const std::function<void()>& write)
    {
        stopAt = step;
        const std::string ended = platformtest::inChild([&] {
            zel::AtomicFile::setStepHook([](Step reached, const std::string&) {
                if (reached == stopAt)
                    ::_exit(0);
            });
            testing::internal::CaptureStderr();
            write();
            return std::string("not stopped");
        });
        recoverAsAtStart();
        return ended;
    }

    // A window that continues the career as saved and takes up the kept
    // mission there: the mission's flight.
    std::vector<FlightEntry> takeUp(Database& window) const
    {
        copyCareer(db, window);
        std::vector<FlightEntry> flights;
        EntireFile mission;
        zel::Directory listing;
        testing::internal::CaptureStderr();
        EXPECT_EQ(PendingMission::restore(window, flights, mission, listing), PendingMission::Outcome::resumed);
        EXPECT_EQ(PendingMission::giveBack(window).kind, PendingMission::Back::given);
        testing::internal::GetCapturedStderr();
        return flights;
    }

    std::set<std::string> names() const
    {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(saves()))
            found.insert(entry.path().filename().string());
        return found;
    }

    testsupport::ScratchFolder folder;
    std::unique_ptr<testsupport::ScopedEnv> appData;
    Database db;
    MissionGenerator generator;
};

// The flight's log booked and the career saved, then the "saved" mark or
// the next mission written over the booked one, stopped at each step: after
// the start's recovery the kept mission's name holds the file as it stood or
// as it was to be written, whole; a copy of the other, whole too, may stand
// kept beside it (nothing is removed on a guess), and nothing else does. The
// career as saved gives back only the next mission, once it stands.
TEST_F(PendingMissionStopsTest, AStopWhileTheBookedMissionIsMarkedOrReplacedLosesNothing)
{
    const Step steps[] = {Step::held, Step::closed, Step::waiting, Step::taken, Step::judged, Step::placed,
                          Step::committed};
    const std::string log = "missionReport(1916-06-07_10-00-00)[0].txt";
    struct Operation {
        const char* what;
        enum { savedMark, nextOverMarked, waitedWithTheMark } kind;
    };
    const Operation operations[] = {{"the saved mark", Operation::savedMark},
                                    {"the next mission over the marked one", Operation::nextOverMarked},
                                    {"the mission that waited, kept with the mark", Operation::waitedWithTheMark}};
    for (const Operation& operation : operations) {
        for (const Step step : steps) {
            SCOPED_TRACE(std::string(operation.what) + ", stopped at step " + std::to_string(static_cast<int>(step)));
            std::filesystem::remove_all(saves());
            Database window;
            copyCareer(db, window);
            ASSERT_NO_FATAL_FAILURE(flyAndBook(window, log));
            if (operation.kind == Operation::nextOverMarked) {
                ASSERT_TRUE(PendingMission::markSaved(window));
            }
            const std::string before = testsupport::readFile(pendingPath());
            // What the write leaves there when it is not stopped, by a copy of
            // the window; then the file as it stood again.
            const auto write = [&](Database& career) {
                MissionGenerator next;
                next.flights = generator.flights;
                for (FlightEntry& entry : next.flights)
                    ++entry.missions;
                if (operation.kind == Operation::nextOverMarked) {
                    next.storePending(career);
                } else if (operation.kind == Operation::waitedWithTheMark) {
                    const PendingMission::Record waited =
                        PendingMission::recordOf(career, next.flights, next.lines, next.logFolderBefore);
                    PendingMission::markSaved(career, &waited);
                } else {
                    PendingMission::markSaved(career);
                }
            };
            const std::string after = writtenByACopy(window, write, before);
            ASSERT_NE(after, before);
            const std::string ended = stoppedAt(step, [&] { write(window); });
            const std::string standing = testsupport::readFile(pendingPath());
            EXPECT_TRUE(standing == before || standing == after) << ended;
            for (const std::string& name : names()) {
                if (name == "pendingmission.txt")
                    continue;
                EXPECT_EQ(name, "pendingmission.txt.kept") << ended;
                const std::string beside = testsupport::readFile(saves() + "/" + name);
                EXPECT_TRUE(beside != standing && (beside == before || beside == after)) << name;
            }
            Database saved;
            copyCareer(db, saved);
            book(saved, generator.flights);
            std::vector<FlightEntry> flights;
            EntireFile mission;
            zel::Directory listing;
            testing::internal::CaptureStderr();
            const PendingMission::Outcome outcome = PendingMission::restore(saved, flights, mission, listing);
            testing::internal::GetCapturedStderr();
            // The next mission, once it stands, is the one to fly.
            const bool next = operation.kind != Operation::savedMark && standing == after;
            EXPECT_EQ(outcome, next ? PendingMission::Outcome::resumed : PendingMission::Outcome::booked);
        }
    }
}


// The next mission written before the save while the kept flight's booking
// waits, noted behind the kept mission, then kept with the save in place of
// it, each write stopped at each step: after the start's recovery the career
// as saved gets back the flight it lacks (the kept one before the save, the
// next one after), or is told of the mission written and not kept; never
// neither.
TEST_F(PendingMissionStopsTest, AStopWhileTheNextMissionIsNotedOrKeptWithTheSaveLosesNothing)
{
    const Step steps[] = {Step::held, Step::closed, Step::waiting, Step::taken, Step::judged, Step::placed,
                          Step::committed};
    const std::string log = "missionReport(1916-06-07_10-00-00)[0].txt";
    enum Operation { noted, keptWithTheSave };
    for (const Operation operation : {noted, keptWithTheSave}) {
        for (const Step step : steps) {
            SCOPED_TRACE(std::string(operation == noted ? "noted" : "kept with the save") + ", stopped at step " +
                         std::to_string(static_cast<int>(step)));
            std::filesystem::remove_all(saves());
            Database window;
            copyCareer(db, window);
            ASSERT_NO_FATAL_FAILURE(flyAndBook(window, log));
            ASSERT_TRUE(PendingMission::waitsForSave(window));
            window.day += 1;
            MissionGenerator next;
            next.flights = generator.flights;
            for (FlightEntry& entry : next.flights)
                ++entry.missions;
            const PendingMission::Record waited =
                PendingMission::recordOf(window, next.flights, EntireFile(), zel::Directory());
            ASSERT_FALSE(waited.empty());
            testing::internal::CaptureStderr();
            if (operation == keptWithTheSave) {
                ASSERT_TRUE(PendingMission::noteUnkept(window, waited.date, waited.career));
            }
            testing::internal::GetCapturedStderr();
            const std::string before = testsupport::readFile(pendingPath());
            const auto write = [&](Database& career) {
                if (operation == noted)
                    PendingMission::noteUnkept(career, waited.date, waited.career);
                else
                    PendingMission::markSaved(career, &waited);
            };
            const std::string after = writtenByACopy(window, write, before);
            ASSERT_NE(after, before);
            const std::string ended = stoppedAt(step, [&] { write(window); });
            EXPECT_EQ(ended, "") << "stopped nowhere";
            const std::string standing = testsupport::readFile(pendingPath());
            EXPECT_TRUE(standing == before || standing == after) << ended;
            for (const std::string& name : names()) {
                if (name == "pendingmission.txt")
                    continue;
                EXPECT_EQ(name, "pendingmission.txt.kept") << ended;
            }
            // The career as saved: without the booking where the save came
            // after the note, with it where the mission waited for the save.
            Database saved;
            copyCareer(db, saved);
            if (operation == keptWithTheSave) {
                book(saved, generator.flights);
                saved.day += 1;
            }
            std::vector<FlightEntry> flights;
            EntireFile mission;
            zel::Directory listing;
            PendingMission::Told told;
            testing::internal::CaptureStderr();
            const PendingMission::Outcome outcome = PendingMission::restore(saved, flights, mission, listing, &told);
            testing::internal::GetCapturedStderr();
            const bool named = !told.unkeptDay.isEmpty();
            if (operation == noted) {
                EXPECT_EQ(outcome, PendingMission::Outcome::resumed);
                EXPECT_EQ(named, standing == after);
            } else {
                EXPECT_TRUE(outcome == PendingMission::Outcome::resumed || named)
                    << "the mission written before the save is neither given back nor named";
            }
        }
    }
}

// This window's next mission written where another machine's mission of the
// career stands, with a log booked into a save there named behind it, stopped
// at each step: after the start's recovery that log is named at the name, and
// the other machine's mission stands at the name or beside it.
TEST_F(PendingMissionStopsTest, AStopWhileAnotherMachinesMissionIsKeptAsideLosesNoNamedLog)
{
    const Step steps[] = {Step::held, Step::closed, Step::waiting, Step::taken, Step::judged, Step::placed,
                          Step::committed};
    const std::string theirs = "missionReport(1916-06-07_11-00-00)[0].txt";
    for (const Step step : steps) {
        SCOPED_TRACE("stopped at step " + std::to_string(static_cast<int>(step)));
        std::filesystem::remove_all(saves());
        {
            Database other;
            copyCareer(db, other);
            ASSERT_TRUE(generator.storePending(other));
        }
        const std::string stored = testsupport::readFile(pendingPath());
        const std::string before = stored.substr(0, stored.size() - 4) + "saved " + theirs + "\nend\n";
        std::filesystem::remove(pendingPath());
        testsupport::writeFile(pendingPath(), before);
        Database window;
        copyCareer(db, window);
        window.day += 1;
        MissionGenerator next;
        next.flights = generator.flights;
        for (FlightEntry& entry : next.flights)
            ++entry.missions;
        const std::string ended = stoppedAt(step, [&] { next.storePending(window); });
        EXPECT_EQ(ended, "") << "stopped nowhere";
        EXPECT_TRUE(PendingMission::bookedElsewhere(theirs)) << "a log booked into a save is named nowhere";
        bool found = false;
        for (const std::string& name : names())
            found = found || testsupport::readFile(saves() + "/" + name) == before;
        EXPECT_TRUE(found) << "the other machine's mission is gone";
    }
}

// A save that books machine A's flight of the kept mission, where the sync
// tool brought in the meanwhile the same mission with machine B's mark behind
// it: A's log is named in the file too, behind B's, or the save says that the
// file could not be told of it. It is never dropped while the save says all
// went well.
TEST_F(PendingMissionStopsTest, ASavedBookingIsNamedBehindAnotherMachinesMark)
{
    const std::string logA = "missionReport(1916-06-07_10-00-00)[0].txt";
    const std::string markB = "saved missionReport(1916-06-07_11-00-00)[0].txt\n";
    ASSERT_TRUE(generator.storePending(db));
    const std::string kept = testsupport::readFile(pendingPath());
    Database machineA;
    const std::vector<FlightEntry> flights = takeUp(machineA);
    testing::internal::CaptureStderr();
    std::filesystem::remove(pendingPath());
    testsupport::writeFile(pendingPath(), kept.substr(0, kept.size() - 4) + markB + "end\n");
    book(machineA, flights);
    PendingMission::noteBooked(machineA, flights, logA);
    const bool told = PendingMission::markSaved(machineA);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(!told || PendingMission::bookedElsewhere(logA))
        << "the save says all went well, and A's log is named nowhere: " << said;
    EXPECT_NE(testsupport::readFile(pendingPath()).find("\n" + markB), std::string::npos) << "B's mark stays";
}

// A mission kept and then taken back, as its file for the simulator could
// not be written, stopped at each step of the take-back: after the start's
// recovery the name holds the mission just kept or what stood there before
// (the window's own mission, nothing, or another machine's mission, which
// the mission just kept had set aside), whole, with every log named; beside
// it stands at most a whole copy of either.
TEST_F(PendingMissionStopsTest, AStopWhileAMissionIsTakenBackLosesNoNamedLog)
{
    const Step steps[] = {Step::held, Step::closed, Step::waiting, Step::taken, Step::judged, Step::placed,
                          Step::committed};
    const std::string log = "missionReport(1916-06-07_10-00-00)[0].txt";
    enum Before { ownHeld, none, anothersStood };
    for (const Before stoodBefore : {ownHeld, none, anothersStood}) {
        for (const Step step : steps) {
            SCOPED_TRACE(std::string(stoodBefore == ownHeld ? "a mission held before"
                                     : stoodBefore == none  ? "none held before"
                                                            : "another machine's mission stood there") +
                         ", stopped at step " + std::to_string(static_cast<int>(step)));
            std::filesystem::remove_all(saves());
            Database window;
            copyCareer(db, window);
            testing::internal::CaptureStderr();
            if (stoodBefore == ownHeld) {
                ASSERT_NO_FATAL_FAILURE(flyAndBook(window, log));
                ASSERT_TRUE(PendingMission::markSaved(window));
            } else if (stoodBefore == anothersStood) {
                Database other;
                copyCareer(db, other);
                ASSERT_NO_FATAL_FAILURE(flyAndBook(other, log));
                ASSERT_TRUE(PendingMission::markSaved(other));
            }
            const std::string stoodThere = standingNow();
            const std::string theirs = stoodBefore == anothersStood ? stoodThere : std::string();
            const PendingHeld held = window.pending;
            MissionGenerator next;
            next.flights = generator.flights;
            for (FlightEntry& entry : next.flights)
                ++entry.missions;
            PendingMission::Stood stood;
            ASSERT_TRUE(PendingMission::store(
                window, PendingMission::recordOf(window, next.flights, EntireFile(), zel::Directory()), nullptr,
                nullptr, &stood));
            testing::internal::GetCapturedStderr();
            ASSERT_EQ(stood.bytes, stoodThere);
            const std::string kept = testsupport::readFile(pendingPath());
            bool takenBack = false;
            const std::string after = writtenByACopy(
                window, [&](Database& copy) { takenBack = PendingMission::takeBack(copy, held, stood); }, kept);
            ASSERT_TRUE(takenBack);
            ASSERT_NE(after, kept);
            if (stoodBefore == anothersStood) {
                ASSERT_EQ(after, theirs);
                testsupport::writeFile(stood.keptAs, theirs);
            }
            const std::string ended = stoppedAt(step, [&] { PendingMission::takeBack(window, held, stood); });
            const std::string standing = standingNow();
            EXPECT_TRUE(standing == kept || standing == after) << ended;
            bool theirsStands = standing == theirs;
            for (const std::string& name : names()) {
                if (name == "pendingmission.txt")
                    continue;
                // Where their mission was kept aside, the one just kept may be kept beside it.
                EXPECT_TRUE(name == "pendingmission.txt.kept" ||
                            (stoodBefore == anothersStood && name.rfind("pendingmission.txt.kept.", 0) == 0))
                    << name << ": " << ended;
                const std::string beside = testsupport::readFile(saves() + "/" + name);
                // A kill after their mission stands again may leave its copy.
                EXPECT_TRUE((beside != standing || beside == theirs) && (beside == kept || beside == after))
                    << name;
                theirsStands = theirsStands || beside == theirs;
            }
            if (stoodBefore == anothersStood) {
                EXPECT_TRUE(theirsStands) << "the other machine's mission is gone";
            }
            if (stoodBefore != none) {
                EXPECT_TRUE(PendingMission::bookedElsewhere(log)) << ended;
            }
        }
    }
}

} // namespace

namespace {

// Files planted at the kept mission's name as a hostile or an old version
// leaves them: read within the bound and nothing raw said; what windows
// added behind the mission refuses nothing.
TEST_F(PendingMissionStopsTest, PlantedKeptFilesAreJudgedWithinTheirBound)
{
    ASSERT_TRUE(generator.storePending(db));
    const std::string written = testsupport::readFile(pendingPath());
    const std::string body = written.substr(0, written.size() - 4);
    const std::string escape = "\x1b]0;owned\x07\x1b[2J";
    std::string manySaved = body;
    const std::string savedLine = "saved missionReport(1916-06-07_10-00-00)[0].txt\n";
    while (manySaved.size() + savedLine.size() + 4 <= PendingMission::largestFile)
        manySaved += savedLine;
    manySaved += "end\n";
    struct Case {
        const char* what;
        std::string bytes;
        PendingMission::Outcome outcome;
    };
    const Case cases[] = {
        {"saved lines up to the bound", manySaved, PendingMission::Outcome::resumed},
        {"a saved log named with terminal escapes", body + "saved " + escape + "\nend\n",
         PendingMission::Outcome::resumed},
        {"an earlier version's taken and booked marks", body + "taken 0123456789abcdef\nbooked x[0].txt\nend\n",
         PendingMission::Outcome::resumed},
        {"an earlier version's booked mark twice", body + "booked x[0].txt\nbooked y[0].txt\nend\n",
         PendingMission::Outcome::resumed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeFile(pendingPath(), c.bytes);
        Database continued;
        copyCareer(db, continued);
        std::vector<FlightEntry> flights;
        EntireFile mission;
        zel::Directory listing;
        testing::internal::CaptureStderr();
        const PendingMission::Outcome outcome = PendingMission::restore(continued, flights, mission, listing);
        const bool given = PendingMission::giveBack(continued).kind == PendingMission::Back::given;
        // The next mission written over it.
        MissionGenerator next;
        next.flights = generator.flights;
        const bool stored = next.storePending(continued);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(given, c.outcome == PendingMission::Outcome::resumed);
        EXPECT_TRUE(stored);
        EXPECT_EQ(said.find('\x1b'), std::string::npos) << said;
        for (const auto& entry : std::filesystem::directory_iterator(saves()))
            if (entry.path().filename() != "pendingmission.txt")
                std::filesystem::remove(entry.path());
    }
}

} // namespace

namespace {

// The saves' folder on a file system of its own, full or read-only; skipped
// where none can be mounted (not root).
class PendingMissionDiskTest : public PendingMissionStopsTest {
protected:
    void SetUp() override
    {
        PendingMissionStopsTest::SetUp();
        std::filesystem::create_directories(saves());
        if (std::system(("mount -t tmpfs -o size=1m tmpfs '" + saves() + "' 2>/dev/null").c_str()) != 0)
            GTEST_SKIP() << "no file system can be mounted here";
        mounted = true;
    }
    void TearDown() override
    {
        zel::FolderLock::releaseAll();
        if (mounted)
            (void)std::system(("umount -l '" + saves() + "'").c_str());
        PendingMissionStopsTest::TearDown();
    }
    bool mounted = false;
};

// Each write of the kept mission's file on a full or read-only disk: the
// next mission over this window's mission or over another window's, the
// saved mark, the mission that waited kept with it, and the note of a
// mission not kept. It fails, says why, and leaves the file there as it stood
// with nothing beside it.
TEST_F(PendingMissionDiskTest, AWriteThatFailsLeavesTheKeptFileAsItStood)
{
    enum Write { nextOverOwn, nextOverAnother, savedMark, waitedWithTheMark, unkeptNote };
    const char* const what[] = {"the next mission over this window's", "the next mission over another window's",
                                "the saved mark", "the mission that waited, with the mark",
                                "the note of a mission not kept"};
    for (const bool readOnly : {false, true}) {
        for (const Write write : {nextOverOwn, nextOverAnother, savedMark, waitedWithTheMark, unkeptNote}) {
            SCOPED_TRACE(std::string(what[write]) + (readOnly ? ", read-only" : ", full"));
            ::unlink((saves() + "/filler").c_str());
            (void)std::system(("mount -o remount,rw '" + saves() + "'").c_str());
            for (const auto& entry : std::filesystem::directory_iterator(saves()))
                std::filesystem::remove(entry.path());
            Database window;
            copyCareer(db, window);
            ASSERT_TRUE(generator.storePending(window));
            PendingMission::noteBooked(window, generator.flights, "missionReport(1916-06-07_10-00-00)[0].txt");
            if (write == nextOverAnother)
                window.pending.path.clear();
            const std::string before = testsupport::readFile(pendingPath());
            if (readOnly)
                ASSERT_EQ(std::system(("mount -o remount,ro '" + saves() + "'").c_str()), 0);
            else
                (void)std::system(("dd if=/dev/zero of='" + saves() + "/filler' bs=4k 2>/dev/null").c_str());
            testing::internal::CaptureStderr();
            bool written = false;
            zel::String reason;
            if (write == savedMark) {
                written = PendingMission::markSaved(window);
            } else if (write == unkeptNote) {
                const std::int32_t day[3] = {1916, 6, 9};
                written = PendingMission::noteUnkept(window, day, window.bornAs(), &reason);
            } else if (write == waitedWithTheMark) {
                MissionGenerator next;
                next.flights = generator.flights;
                for (FlightEntry& entry : next.flights)
                    ++entry.missions;
                const PendingMission::Record waited =
                    PendingMission::recordOf(window, next.flights, next.lines, next.logFolderBefore);
                written = PendingMission::markSaved(window, &waited, &reason);
            } else {
                MissionGenerator next;
                next.flights = generator.flights;
                for (FlightEntry& entry : next.flights)
                    ++entry.missions;
                written = next.storePending(window, &reason);
            }
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_FALSE(written) << said;
            EXPECT_EQ(testsupport::readFile(pendingPath()), before) << said;
            std::set<std::string> there = names();
            there.erase("filler");
            EXPECT_EQ(there, std::set<std::string>{"pendingmission.txt"}) << said;
        }
    }
    (void)std::system(("mount -o remount,rw '" + saves() + "'").c_str());
}

} // namespace

namespace {

// Two machines with synced saves' folders, each continuing its own copy of
// the career: machine B books its own flight of the kept mission and saves;
// machine A's player had flown the mission in A's simulator with Vorn
// closed, and continues after the sync. A's log was booked nowhere: its
// flight is A's to book into A's career.
TEST_F(PendingMissionStopsTest, AFlightFlownOnOneMachineIsNotRefusedForAnotherMachinesLog)
{
    ASSERT_TRUE(generator.storePending(db));
    Database machineB;
    std::vector<FlightEntry> flights = takeUp(machineB);
    testing::internal::CaptureStderr();
    book(machineB, flights);
    PendingMission::noteBooked(machineB, flights, "missionReport(1916-06-07_11-00-00)[0].txt");
    ASSERT_TRUE(PendingMission::markSaved(machineB));

    Database machineA;
    copyCareer(db, machineA);
    EntireFile mission;
    zel::Directory listing;
    const PendingMission::Outcome outcome = PendingMission::restore(machineA, flights, mission, listing);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(outcome, PendingMission::Outcome::resumed);
}

} // namespace

namespace {

// A file of this career at its bound, naming as many logs of distinct names
// as fit, continued here; another machine names one more behind them; then a
// booking here is saved. Each write looks for the logs this window knows in
// the file as it stands: one pass over the file for all of them, not a search
// for each, which at this size takes hours (the test's timeout ends it).
TEST_F(PendingMissionStopsTest, ASaveNamesItsLogsInAFileAtItsBoundInOnePass)
{
    ASSERT_TRUE(generator.storePending(db));
    const std::string written = testsupport::readFile(pendingPath());
    std::string planted = written.substr(0, written.size() - 4);
    for (unsigned n = 0; planted.size() + 200 < PendingMission::largestFile; ++n)
        planted += "saved missionReport(" + std::to_string(n) + ")[0].txt\n";
    testsupport::writeFile(pendingPath(), planted + "end\n");
    Database continued;
    const std::vector<FlightEntry> flights = takeUp(continued);
    testing::internal::CaptureStderr();
    testsupport::writeFile(pendingPath(), planted + "saved missionReport(other)[0].txt\nend\n");
    book(continued, flights);
    const std::string log = "missionReport(1916-06-07_10-00-00)[0].txt";
    PendingMission::noteBooked(continued, flights, log);
    const bool named = PendingMission::markSaved(continued);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(named);
    EXPECT_TRUE(PendingMission::bookedElsewhere(log));
}

} // namespace

namespace {

// Another window's copy of this window's mission, naming one more log, put
// once at the kept file's name at the step given.
Step namingStep = Step::waiting;
std::string namingAt;
std::string namedCopy;

void nameAt(Step step, const std::string& target)
{
    if (step == namingStep && target == namingAt) {
        namingAt.clear();
        testsupport::writeFile(target, namedCopy);
    }
}

// The window's flight a mission on.
void missionOn(MissionGenerator& next, const MissionGenerator& generator)
{
    next.flights = generator.flights;
    for (FlightEntry& entry : next.flights)
        ++entry.missions;
}

// The copy of the mission at the kept file's name that names the log given too.
void nameBehind(const std::string& path, const std::string& log)
{
    const std::string own = testsupport::readFile(path);
    namedCopy = own.substr(0, own.size() - 4) + "saved " + log + "\nend\n";
    namingAt = path;
}

// Another machine's mission of this career, naming a log booked into its
// save, kept aside by this window's next mission, where another window's
// copy of this window's mission, naming one more log, takes the name
// meanwhile: the next mission, written again, names both logs, and theirs
// stays kept beside it as said.
TEST_F(PendingMissionStopsTest, AMissionGrownWhileAnotherMachinesIsKeptAsideLosesNeitherLog)
{
    const std::string theirLog = "missionReport(1916-06-08_09-00-00)[0].txt";
    const std::string log = "missionReport(1916-06-07_11-00-00)[0].txt";
    std::string theirs;
    ASSERT_NO_FATAL_FAILURE(theirMissionNaming(theirLog, theirs));
    Database window;
    copyCareer(db, window);
    ASSERT_TRUE(generator.storePending(window));
    nameBehind(pendingPath(), log);
    // The sync tool brings theirs.
    std::filesystem::remove(pendingPath());
    testsupport::writeFile(pendingPath(), theirs);
    namingStep = Step::taken;
    MissionGenerator next;
    missionOn(next, generator);
    zel::AtomicFile::setStepHook(nameAt);
    zel::String note("");
    testing::internal::CaptureStderr();
    const bool stored = next.storePending(window, nullptr, &note);
    const std::string said = testing::internal::GetCapturedStderr();
    zel::AtomicFile::setStepHook(nullptr);
    ASSERT_TRUE(namingAt.empty()) << "nothing was named meanwhile";
    ASSERT_TRUE(stored) << said;
    EXPECT_TRUE(PendingMission::bookedElsewhere(log)) << said;
    EXPECT_TRUE(PendingMission::bookedElsewhere(theirLog)) << "a log booked into their save is named only aside";
    EXPECT_EQ(testsupport::readFile(pendingPath() + ".kept"), theirs);
    EXPECT_NE(note.find("is kept as Saves/pendingmission.txt.kept rather than replaced"), std::string::npos) << note;
}

} // namespace

namespace {

// As above, where the window's mission, grown meanwhile, stands near the
// file's bound, and the simulator never gets the next mission: taken back,
// the grown mission stands again with no room for their log, which the
// next mission had named. Their log stays named at the kept mission's name,
// or waits in the window's memory for its next write; not only in the copy
// kept aside.
TEST_F(PendingMissionStopsTest, AGrownMissionTakenBackAtItsBoundForgetsNoLogOfAMissionKeptAside)
{
    const std::string theirLog = "missionReport(1916-06-08_09-00-00)[0].txt";
    const std::string log = "missionReport(1916-06-07_11-00-00)[0].txt";
    std::string theirs;
    ASSERT_NO_FATAL_FAILURE(theirMissionNaming(theirLog, theirs));
    Database window;
    copyCareer(db, window);
    ASSERT_TRUE(generator.storePending(window));
    const PendingHeld held = window.pending;
    // Another window's copy of this mission, near the bound: room for no
    // more than a few bytes.
    const std::string own = testsupport::readFile(pendingPath());
    std::string grown = own.substr(0, own.size() - 4);
    // Long names: a few thousand lines fill the file as millions of short ones would.
    for (unsigned n = 0; grown.size() + 400 + 4100 < PendingMission::largestFile; ++n)
        grown += "saved missionReport(" + std::to_string(n) + ")" + std::string(4000, 'p') + "[0].txt\n";
    grown += "saved " + log + "\n";
    const std::size_t fill = PendingMission::largestFile - 10 - grown.size() - std::strlen("saved \nend\n");
    grown += "saved " + std::string(fill, 'x') + "\nend\n";
    ASSERT_EQ(grown.size(), PendingMission::largestFile - 10);
    namedCopy = grown;
    namingAt = pendingPath();
    std::filesystem::remove(pendingPath());
    testsupport::writeFile(pendingPath(), theirs);
    namingStep = Step::taken;
    MissionGenerator next;
    missionOn(next, generator);
    zel::AtomicFile::setStepHook(nameAt);
    PendingMission::Stood stood;
    testing::internal::CaptureStderr();
    const bool stored = PendingMission::store(
        window, PendingMission::recordOf(window, next.flights, EntireFile(), zel::Directory()), nullptr, nullptr,
        &stood);
    zel::AtomicFile::setStepHook(nullptr);
    ASSERT_TRUE(namingAt.empty()) << "nothing was named meanwhile";
    ASSERT_TRUE(stored);
    ASSERT_TRUE(stood.own);
    ASSERT_EQ(testsupport::readFile(pendingPath() + ".kept"), theirs);
    const bool takenBack = PendingMission::takeBack(window, held, stood);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(takenBack) << said;
    ASSERT_EQ(testsupport::readFile(pendingPath()), grown);
    const std::vector<std::string>& waiting = window.pending.unnamed;
    EXPECT_TRUE(PendingMission::bookedElsewhere(theirLog) ||
                std::find(waiting.begin(), waiting.end(), theirLog) != waiting.end())
        << "a log booked into their save is named only aside";
    EXPECT_TRUE(PendingMission::bookedElsewhere(log));
}

} // namespace
