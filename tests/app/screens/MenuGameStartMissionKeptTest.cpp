// The briefing of a mission kept beside the save: given back after a
// restart, or not and why, written again where its file went, and kept with
// the save where a booking no save holds waits; written by no copy that may
// not keep it.
#include "screens/MenuGameStartMission.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "MenuGameStartMissionFixture.h"
#include "career/EntireFile.h"
#include "career/MissionGenerator.h"
#include "career/PendingMission.h"
#include "career/PendingMissionText.h"
#include "platform/Directory.h"
#include "platform/FolderHolders.h"
#include "platform/FolderLock.h"
#include "platform/TestSupport.h"
#include "support/Files.h"
#include "support/HeldFolder.h"
#include "support/ScratchFolder.h"

namespace {

using startmission::MenuGameStartMissionTest;
using testsupport::readFile;

// After a restart the briefing shows the mission kept beside the save instead
// of writing another over it, until the player says it was not flown.
TEST_F(MenuGameStartMissionTest, AMissionKeptBeforeARestartIsShownUntilItWasNotFlown)
{
    zel::HandledMenu* menu = makeMenu(
        "MenuGameStartMission", {"date", "line1", "line2", "problem", "problemFile", "line3", "line4", "line5", "line6",
                                 "note", "menuButton4", "menuButton5", "menuBack"});
    std::vector<std::string> shown;
    std::string mission;
    {
        MenuGameStartMission screen;
        enter(menu);
        mission = readFile(missionPath());
        for (const char* line : {"line3", "line4", "line5", "line6"})
            shown.push_back(text(menu, line));
        EXPECT_EQ(text(menu, "note"), "");
        EXPECT_FALSE(menu->getWidget(zel::String("menuButton5"))->isVisible());
        menu->onLeave();
    }
    ASSERT_TRUE(std::filesystem::exists(folder + "/appdata/Vorn/Saves/pendingmission.txt"));

    // Vorn starts again and the career is continued: a new mission would be
    // another, since the seed is another.
    MenuGameStartMission screen;
    MissionGenerator::instance->logFolderBefore.clear();
    testing::internal::CaptureStderr();
    ASSERT_EQ(MissionGenerator::instance->restorePending(*db), PendingMission::Outcome::resumed);
    testing::internal::GetCapturedStderr();
    db->careerSeed = 1234;
    const std::string out = testsupport::capturedLog("MenuGameStartMission", 4, [&] { enter(menu); });
    EXPECT_EQ(out.find("Generating mission file"), std::string::npos) << out;
    EXPECT_EQ(readFile(missionPath()), mission);
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(text(menu, "line" + std::to_string(i + 3)), shown[i]);
    EXPECT_NE(text(menu, "note").find("written before Vorn closed"), std::string::npos) << text(menu, "note");
    EXPECT_TRUE(menu->getWidget(zel::String("menuButton4"))->isEnabled());
    EXPECT_TRUE(menu->getWidget(zel::String("menuButton5"))->isVisible());
    EXPECT_TRUE(menu->getWidget(zel::String("menuButton5"))->isEnabled());
    ASSERT_EQ(MissionGenerator::instance->logFolderBefore.getCount(), 1u) << "the listing taken when it was written";

    // Entered again, it is still the same mission.
    menu->onLeave();
    enter(menu);
    EXPECT_EQ(readFile(missionPath()), mission);

    // Not flown: a new mission takes its place.
    testsupport::capturedLog("MenuGameStartMission", 4, [&] { hit(menu, "menuButton5"); });
    EXPECT_NE(readFile(missionPath()), mission);
    EXPECT_FALSE(MissionGenerator::instance->resumed);
    EXPECT_FALSE(menu->getWidget(zel::String("menuButton5"))->isVisible());
    EXPECT_EQ(text(menu, "note"), "");
    EXPECT_TRUE(menu->getWidget(zel::String("menuButton4"))->isEnabled());
}

// Read at Continue, the kept mission is given back at a briefing while its
// file still holds it: replaced since, a new mission is written with the
// logs there now listed, so the other window's log is not this one's flight,
// and the page says why. A log booked into another window's save and an
// earlier version's mark of a window that took it up and ended refuse
// nothing: this window's flight is its own.
TEST_F(MenuGameStartMissionTest, AKeptMissionReplacedElsewhereIsNotGivenBack)
{
    enum Elsewhere { bookedIntoASave, takenUpByAnEndedWindow, replaced };
    struct Case {
        const char* what;
        Elsewhere done;
        const char* said;  // nullptr: given back
    };
    const Case cases[] = {
        {"its log booked into another window's save", bookedIntoASave, nullptr},
        {"taken up by an earlier version's window that ended", takenUpByAnEndedWindow, nullptr},
        {"replaced by another window's mission", replaced,
         "The mission kept from before Vorn closed has been replaced or given up elsewhere since this career was "
         "continued."},
    };
    const std::string theirs = "missionReport(2017-01-10_12-00-00)[0].txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder + "/appdata/Vorn/Saves");
        std::filesystem::remove(rof + "/data/" + theirs);
        // A window that never met the files of the case before.
        db->pending.path.clear();
        zel::HandledMenu* menu = keptMenu();
        MenuGameStartMission screen;
        enter(menu);
        menu->onLeave();
        ASSERT_NO_FATAL_FAILURE(restart());
        // The other window's flight was logged meanwhile.
        write("RoF/data/" + theirs, "T:0 AType:15\n");
        const std::string kept = readFile(pendingPath());
        const std::string body = kept.substr(0, kept.size() - 4);
        if (c.done == bookedIntoASave)
            testsupport::writeFile(pendingPath(), body + "saved " + theirs + "\nend\n");
        else if (c.done == takenUpByAnEndedWindow)
            testsupport::writeFile(pendingPath(), body + "taken 0123456789abcdef\nend\n");
        else {
            Database other;
            other.squadrons = db->squadrons;
            other.pilots = db->pilots;
            other.year = 1917;
            other.month = 1;
            other.day = 10;
            testing::internal::CaptureStderr();
            EXPECT_TRUE(PendingMission::store(
                other, PendingMission::recordOf(other, MissionGenerator::instance->flights, EntireFile(),
                                                zel::Directory())));
            testing::internal::GetCapturedStderr();
        }
        Database::instance = db.get();
        const std::string out = testsupport::capturedLog("MenuGameStartMission", 4, [&] { enter(menu); });
        const bool givenBack = c.said == nullptr;
        EXPECT_EQ(out.find("Generating mission file") == std::string::npos, givenBack) << out;
        // Given back, it is this window's: shown again, never drawn anew.
        EXPECT_TRUE(MissionGenerator::instance->flightAwaited);
        EXPECT_EQ(menu->getWidget(zel::String("menuButton5"))->isVisible(), givenBack);
        EXPECT_TRUE(menu->getWidget(zel::String("menuButton4"))->isEnabled());
        if (givenBack) {
            EXPECT_EQ(text(menu, "note"), "This mission was written before Vorn closed and its log has not been "
                                          "booked: fly it, or say that it was not flown.");
            EXPECT_FALSE(MissionGenerator::instance->logFolderBefore.hasFile(zel::String(theirs)))
                << "listed when it was written";
        } else {
            // Followed by where another window's mission went, if one stood there.
            EXPECT_EQ(text(menu, "note").rfind(c.said, 0), 0u) << text(menu, "note");
            EXPECT_TRUE(MissionGenerator::instance->logFolderBefore.hasFile(zel::String(theirs))) << "listed now";
            EXPECT_EQ(db->pending.bytes, readFile(pendingPath())) << "the new mission is this window's";
        }
        menu->onLeave();
    }
}

// Continued after a restart, the player moved before asking for the next
// mission (an invitation accepted): the kept mission follows the career as
// it stands now, so it is not given back and the page says why; the new
// mission is written for the squadron he serves in, and kept in its place.
TEST_F(MenuGameStartMissionTest, AKeptMissionIsNotGivenBackAfterThePlayerMoved)
{
    zel::HandledMenu* menu = keptMenu();
    {
        MenuGameStartMission screen;
        enter(menu);
        menu->onLeave();
    }
    const std::string kept = readFile(pendingPath());
    MenuGameStartMission screen;
    ASSERT_NO_FATAL_FAILURE(restart());
    ASSERT_TRUE(MissionGenerator::instance->resumed);
    // The invitation's swap: the player and a pilot of another squadron.
    const std::int32_t player = db->playerPilot;
    const std::int32_t from = db->pilots[static_cast<std::size_t>(player)].squadron;
    std::int32_t other = -1;
    for (std::size_t i = 0; i < db->pilots.size() && other < 0; ++i)
        if (db->pilots[i].squadron != from && db->pilots[i].alive != 0 &&
            db->squadrons[static_cast<std::size_t>(db->pilots[i].squadron)].country ==
                db->squadrons[static_cast<std::size_t>(from)].country)
            other = static_cast<std::int32_t>(i);
    ASSERT_GE(other, 0);
    ASSERT_TRUE(db->swapPilots(player, other));
    const std::string out = testsupport::capturedLog("MenuGameStartMission", 4, [&] { enter(menu); });
    EXPECT_NE(out.find("Generating mission file"), std::string::npos) << out;
    EXPECT_FALSE(MissionGenerator::instance->resumed);
    EXPECT_EQ(text(menu, "note"), "The mission kept from before Vorn closed is not given back: your pilot serves in "
                                  "another squadron than the one it was written for.");
    EXPECT_NE(out.find("[MissionGenerator] The kept mission is not given back: your pilot serves in another squadron"),
              std::string::npos)
        << out;
    EXPECT_EQ(MissionGenerator::instance->flights.front().squadron,
              db->pilots[static_cast<std::size_t>(player)].squadron);
    EXPECT_NE(readFile(pendingPath()), kept);
    EXPECT_FALSE(testsupport::pathExists(pendingPath() + ".kept")) << "this window's own, replaced";
}

// The kept mission's file, gone or not the kept one, is written again from
// the kept text when the briefing shows it, and the page says what it found:
// a file older than the kept record still holds an earlier mission (a kill
// between the two writes leaves it so), a newer one was changed since.
TEST_F(MenuGameStartMissionTest, AKeptMissionWhoseFileWentOrChangedIsWrittenAgain)
{
    struct Case {
        const char* what;
        void (*change)(const std::string& path, const std::string& kept);
        const char* said;  // empty: nothing to say
    };
    const Case cases[] = {
        {"deleted", [](const std::string& path, const std::string&) { std::filesystem::remove(path); },
         "The mission file was missing: the kept mission was written into it."},
        {"an earlier mission, older than the kept record",
         [](const std::string& path, const std::string& kept) {
             testsupport::writeFile(path, "previous mission\r\n");
             std::filesystem::last_write_time(path, std::filesystem::last_write_time(kept) - std::chrono::minutes(10));
         },
         "The mission file still held an earlier mission, as Vorn had closed before writing the kept one: it is "
         "written now."},
        {"an earlier mission, written after the kept record",
         [](const std::string& path, const std::string& kept) {
             testsupport::writeFile(path, "previous mission\r\n");
             std::filesystem::last_write_time(path, std::filesystem::last_write_time(kept) + std::chrono::minutes(10));
         },
         "The mission file had been changed since this mission was kept: the kept mission was written into it."},
        {"one byte changed",
         [](const std::string& path, const std::string&) {
             std::string bytes = readFile(path);
             bytes[bytes.size() / 2] ^= 1;
             testsupport::writeFile(path, bytes);
         },
         "The mission file had been changed since this mission was kept"},
        {"as written", [](const std::string&, const std::string&) {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        zel::HandledMenu* menu = keptMenu();
        std::string mission;
        std::string shown;
        {
            MenuGameStartMission screen;
            enter(menu);
            mission = readFile(missionPath());
            shown = text(menu, "line3");
            menu->onLeave();
        }
        MenuGameStartMission screen;
        ASSERT_NO_FATAL_FAILURE(restart());
        c.change(missionPath(), pendingPath());
        const std::string out = testsupport::capturedLog("MenuGameStartMission", 3, [&] { enter(menu); });
        EXPECT_EQ(readFile(missionPath()), mission);
        EXPECT_EQ(text(menu, "line3"), shown);
        EXPECT_TRUE(menu->getWidget(zel::String("menuButton4"))->isEnabled());
        EXPECT_EQ(text(menu, "note").rfind("This mission was written before Vorn closed and its log has not been "
                                           "booked: fly it, or say that it was not flown.",
                                           0),
                  0u)
            << text(menu, "note");
        EXPECT_EQ(text(menu, "note").find(c.said) != std::string::npos, true) << text(menu, "note");
        EXPECT_EQ(out.find(" the kept mission: written again") != std::string::npos, *c.said != '\0') << out;
        EXPECT_EQ(out.find("Generating mission file"), std::string::npos) << out;
    }
}

// A kept mission whose file is gone and cannot be written again cannot be
// flown: the page says why and offers only "Not flown", which writes another.
TEST_F(MenuGameStartMissionTest, AKeptMissionThatCannotBeWrittenAgainOffersOnlyNotFlown)
{
    struct Case {
        const char* what;
        // Before the restart, with the mission file gone.
        void (*prepare)(MenuGameStartMissionTest& t, const std::vector<FlightEntry>& flights);
        const char* problem;
        std::string file;
    };
    const Case cases[] = {
        {"kept without the mission's text, as an earlier version kept it",
         [](MenuGameStartMissionTest& t, const std::vector<FlightEntry>& flights) {
             const PendingMission::Record record =
                 PendingMission::recordOf(*t.db, flights, EntireFile(), zel::Directory());
             ASSERT_TRUE(PendingMission::store(*t.db, record));
         },
         "No mission was written. The mission file is gone, and the mission kept from before Vorn closed holds no "
         "copy of it: say that it was not flown, and a new one is written.",
         missionPath()},
        {"the file cannot be written",
         [](MenuGameStartMissionTest& t, const std::vector<FlightEntry>&) {
             t.takenNames = std::make_unique<platformtest::TakenTemporaryNames>(t.missionPath());
         },
         "No mission was written. The mission file is missing for the mission kept from before Vorn closed, and "
         "could not be written: File exists.",
         missionPath()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        zel::HandledMenu* menu = keptMenu();
        std::vector<FlightEntry> flights;
        {
            MenuGameStartMission screen;
            enter(menu);
            flights = MissionGenerator::instance->flights;
            menu->onLeave();
        }
        std::filesystem::remove(missionPath());
        ASSERT_NO_FATAL_FAILURE(c.prepare(*this, flights));
        MenuGameStartMission screen;
        ASSERT_NO_FATAL_FAILURE(restart());
        testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
        takenNames.reset();
        EXPECT_EQ(text(menu, "problem"), c.problem);
        EXPECT_EQ(text(menu, "problemFile"), "File: " + c.file);
        EXPECT_EQ(text(menu, "note"), "This mission is kept beside the save and its log has not been booked.");
        EXPECT_FALSE(menu->getWidget(zel::String("menuButton4"))->isEnabled());
        EXPECT_TRUE(menu->getWidget(zel::String("menuButton5"))->isEnabled());
        EXPECT_FALSE(std::filesystem::exists(missionPath()));

        testsupport::capturedLog("MenuGameStartMission", 3, [&] { hit(menu, "menuButton5"); });
        EXPECT_TRUE(std::filesystem::exists(missionPath()));
        EXPECT_TRUE(menu->getWidget(zel::String("menuButton4"))->isEnabled());
        EXPECT_EQ(text(menu, "note"), "");
    }
}

// A window that cannot hold what the copy that wrote the kept mission holds
// does not fly it, the mission file as kept or not: that copy flies it.
// Without its saves (held, or stood down) nothing can be written, and the
// page says why; without the missions folder it offers "Not flown". Once the
// other copy has gone, the next entry gives the mission back.
TEST_F(MenuGameStartMissionTest, AKeptMissionIsNotGivenBackToAWindowThatCannotHoldItsFolders)
{
    enum Held { saves, missions, userFolder };
    struct Case {
        const char* what;
        Held held;
        bool notFlown;
        const char* problem;
    };
    const Case cases[] = {
        {"its saves held by the copy that wrote it", saves, false,
         "No mission was written. The mission kept beside the save is not flown from this window while "
         "another Vorn runs with this career's saves: another copy of the program is running with the folder of its "
         "saves."},
        {"the missions folder held by the copy that wrote it", missions, true,
         "No mission was written. The kept mission cannot be flown from this window: another copy of the program is "
         "running with this folder."},
        {"stood down for the copy that wrote it", userFolder, false,
         "No mission was written. The mission kept beside the save is not flown from this window while "
         "another Vorn runs with this career's saves: this window writes nothing: another copy of the program is "
         "running with its folder."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        zel::HandledMenu* menu = keptMenu();
        MenuGameStartMission screen;
        enter(menu);
        menu->onLeave();
        const std::string kept = readFile(pendingPath());
        const std::string mission = readFile(missionPath());
        zel::FolderLock::releaseAll();
        ASSERT_NO_FATAL_FAILURE(restart());
        const std::string user = folder + "/appdata/Vorn";
        const std::string heldFolder = c.held == saves ? user + "/Saves" : c.held == missions ? rof + "/data/Missions"
                                                                                             : user;
        {
            const testsupport::FolderHolder other(testsupport::FolderHolder::copy, heldFolder);
            ASSERT_TRUE(other.held);
            if (c.held == userFolder)
                zel::FolderLock::standDown(user);
            testsupport::capturedLog("MenuGameStartMission", 3, [&] { enter(menu); });
            EXPECT_TRUE(MissionGenerator::instance->resumed) << "given back once the other has gone";
            EXPECT_FALSE(menu->getWidget(zel::String("menuButton4"))->isEnabled());
            EXPECT_EQ(menu->getWidget(zel::String("menuButton5"))->isVisible(), c.notFlown);
            EXPECT_EQ(text(menu, "problem"), c.problem);
            EXPECT_EQ(text(menu, "note"), "This mission is kept beside the save and its log has not been booked.");
            EXPECT_EQ(readFile(pendingPath()), kept) << "the other copy's to book";
            EXPECT_EQ(readFile(missionPath()), mission);
            menu->onLeave();
        }
        testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
        zel::FolderLock::releaseAll();
        EXPECT_TRUE(MissionGenerator::instance->flightAwaited);
        EXPECT_TRUE(menu->getWidget(zel::String("menuButton4"))->isEnabled()) << "flown once the other has gone";
        EXPECT_EQ(readFile(missionPath()), mission);
    }
}

// The kept mission given back after a restart whose file still holds an
// earlier mission (Vorn was killed between keeping it and writing its file),
// while another copy holds the missions folder: "Not flown" cannot write a
// new one there either. Once that copy has gone, the briefing writes the kept
// mission and says what it found: an earlier mission, not one changed since.
TEST_F(MenuGameStartMissionTest, AKeptMissionSaidNotFlownInVainIsStillSaidTrulyWhenWritten)
{
    zel::HandledMenu* menu = keptMenu();
    MenuGameStartMission screen;
    testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
    const std::string mission = readFile(missionPath());
    menu->onLeave();
    zel::FolderLock::releaseAll();
    ASSERT_NO_FATAL_FAILURE(restart());
    write("RoF/data/Missions/VornMission.Mission", previousMission);
    std::filesystem::last_write_time(missionPath(),
                                     std::filesystem::last_write_time(pendingPath()) - std::chrono::minutes(10));
    {
        const testsupport::FolderHolder other(testsupport::FolderHolder::copy, rof + "/data/Missions");
        ASSERT_TRUE(other.held);
        testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
        ASSERT_TRUE(menu->getWidget(zel::String("menuButton5"))->isEnabled());
        testsupport::capturedLog("MenuGameStartMission", 1, [&] { hit(menu, "menuButton5"); });
        ASSERT_FALSE(menu->getWidget(zel::String("menuButton4"))->isEnabled()) << "nothing could be written";
        menu->onLeave();
    }
    testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
    ASSERT_TRUE(menu->getWidget(zel::String("menuButton4"))->isEnabled()) << text(menu, "problem");
    ASSERT_EQ(readFile(missionPath()), mission);
    const std::string note = text(menu, "note");
    EXPECT_NE(note.find("The mission file still held an earlier mission, as Vorn had closed before writing the kept "
                        "one: it is written now."),
              std::string::npos)
        << note;
    EXPECT_EQ(note.find("changed since"), std::string::npos) << note;
}

// "Not flown" after a restart: the career is as it was when the kept mission
// was written, so the career seed would draw the same flight again. The new
// mission is a new draw.
TEST_F(MenuGameStartMissionTest, NotFlownGivesAnotherFlight)
{
    for (int seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        TearDown();
        SetUp();
        db->careerSeed = seed;
        zel::HandledMenu* menu = keptMenu();
        std::vector<std::pair<int, std::string>> kept;
        std::string mission;
        {
            MenuGameStartMission screen;
            enter(menu);
            kept = flightOf(MissionGenerator::instance->flights);
            mission = readFile(missionPath());
            menu->onLeave();
        }
        MenuGameStartMission screen;
        ASSERT_NO_FATAL_FAILURE(restart());
        enter(menu);
        testsupport::capturedLog("MenuGameStartMission", 3, [&] { hit(menu, "menuButton5"); });
        EXPECT_NE(flightOf(MissionGenerator::instance->flights), kept);
        EXPECT_NE(readFile(missionPath()), mission);
        EXPECT_EQ(MissionGenerator::instance->flights.front().pilot, db->playerPilot);
        EXPECT_TRUE(menu->getWidget(zel::String("menuButton4"))->isEnabled());
    }
}

// A mission written after a booking of the kept mission's flight that no
// save holds yet could come back to no save on disk: the flight booked stays
// kept until a save holds it, the page says so, and the save then keeps the
// new mission in its place.
TEST_F(MenuGameStartMissionTest, AMissionWrittenAfterAnUnsavedBookingIsKeptWithTheSave)
{
    zel::HandledMenu* menu = keptMenu();
    MenuGameStartMission screen;
    enter(menu);
    menu->onLeave();
    const std::string kept = readFile(pendingPath());
    // The finish page booked the flight; the war went on.
    const std::vector<FlightEntry> flown = bookShown("missionReport(2017-01-10_12-00-00)[0].txt");
    db->careerSeed = 4711;
    testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
    EXPECT_TRUE(menu->getWidget(zel::String("menuButton4"))->isEnabled());
    EXPECT_EQ(readFile(pendingPath()), kept.substr(0, kept.size() - 4) + "unkept 1917 1 10\nend\n")
        << "the mission written is noted for a start after Vorn closed";
    EXPECT_EQ(text(menu, "note"),
              "Save the career before you close Vorn: this mission is kept beside the save only once the career is "
              "saved, and a flight of it flown with Vorn closed before then is lost. Until then the mission of 10 "
              "January 1917, whose flight is booked here, stays the kept one, and comes back if Vorn closes first.");
    const std::vector<FlightEntry> next = MissionGenerator::instance->flights;

    // The office's save: the new mission kept, with the booking named behind it.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(MissionGenerator::instance->keepAfterSave(*db));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(MissionGenerator::instance->recordForTheSave.empty());
    EXPECT_TRUE(PendingMission::bookedElsewhere("missionReport(2017-01-10_12-00-00)[0].txt"));
    EXPECT_EQ(readFile(pendingPath()).find("\nunkept "), std::string::npos);
    MissionGenerator restarted;
    testing::internal::CaptureStderr();
    EXPECT_EQ(restarted.restorePending(*db), PendingMission::Outcome::resumed);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(flightOf(restarted.flights), flightOf(next));
}

// Missions written one after another while the first one's booked flight
// waits for a save: each briefing names the mission that stays kept, the
// first, and the file notes the last one written, which a start after Vorn
// closed names. A save then keeps the last, with every log booked named.
TEST_F(MenuGameStartMissionTest, EachMissionWrittenBeforeASaveNamesTheFlightThatStaysKept)
{
    zel::HandledMenu* menu = keptMenu();
    MenuGameStartMission screen;
    std::vector<std::string> logs;
    for (int mission = 0; mission < 3; ++mission) {
        SCOPED_TRACE(mission);
        testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
        ASSERT_TRUE(menu->getWidget(zel::String("menuButton4"))->isEnabled());
        if (mission > 0) {
            EXPECT_NE(text(menu, "note").find("Until then the mission of 10 January 1917, whose flight is booked here, "
                                              "stays the kept one"),
                      std::string::npos)
                << text(menu, "note");
            EXPECT_NE(readFile(pendingPath()).find("\nunkept 1917 1 " + std::to_string(10 + 2 * mission) + "\n"),
                      std::string::npos);
        }
        menu->onLeave();
        // The finish page booked the flight; the war went on two days.
        logs.push_back("missionReport(2017-01-1" + std::to_string(mission) + "_12-00-00)[0].txt");
        bookShown(logs.back());
        db->day += 2;
        db->careerSeed += 1;
    }
    EXPECT_EQ(readFile(pendingPath()).find("date 1917 1 10\n"), std::string(PendingMissionText::firstLine).size() + 1);

    testing::internal::CaptureStderr();
    EXPECT_TRUE(MissionGenerator::instance->keepAfterSave(*db));
    testing::internal::GetCapturedStderr();
    const std::string kept = readFile(pendingPath());
    EXPECT_NE(kept.find("date 1917 1 14\n"), std::string::npos) << "the last mission written";
    EXPECT_EQ(kept.find("\nunkept "), std::string::npos);
    for (const std::string& log : logs)
        EXPECT_TRUE(PendingMission::bookedElsewhere(log)) << log;
}

// A save whose word to the kept mission's file failed (the disk filled
// between the two writes) still holds the booking: the next mission is kept
// at once, with the log named behind it, not held for another save.
TEST_F(MenuGameStartMissionTest, ASaveWhoseWordToTheKeptFileFailedLetsTheNextMissionBeKept)
{
    zel::HandledMenu* menu = keptMenu();
    MenuGameStartMission screen;
    testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
    menu->onLeave();
    const std::string log = "missionReport(2017-01-10_12-00-00)[0].txt";
    bookShown(log);
    db->careerSeed = 4711;
    const std::string before = readFile(pendingPath());
    takenNames = std::make_unique<platformtest::TakenTemporaryNames>(pendingPath());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(MissionGenerator::instance->keepAfterSave(*db));
    testing::internal::GetCapturedStderr();
    takenNames.reset();
    EXPECT_EQ(readFile(pendingPath()), before);
    EXPECT_FALSE(PendingMission::waitsForSave(*db));

    testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
    EXPECT_EQ(text(menu, "note"), "");
    EXPECT_TRUE(MissionGenerator::instance->recordForTheSave.empty());
    EXPECT_NE(readFile(pendingPath()), before) << "the next mission is kept at once";
    EXPECT_TRUE(PendingMission::bookedElsewhere(log));
}

// A mission that cannot be kept leaves the file there as it stood: a failed
// write never removes the mission kept before, which a restart still gives
// back where it may. The page says so.
TEST_F(MenuGameStartMissionTest, AMissionThatCannotBeKeptLeavesTheKeptFileAsItStood)
{
    zel::HandledMenu* menu = keptMenu();
    MenuGameStartMission screen;
    enter(menu);
    const std::string kept = readFile(pendingPath());
    menu->onLeave();
    missionDone();
    db->careerSeed = 4711;
    takenNames = std::make_unique<platformtest::TakenTemporaryNames>(pendingPath());
    testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
    takenNames.reset();
    EXPECT_EQ(readFile(pendingPath()), kept);
    EXPECT_EQ(text(menu, "note"), "This mission could not be kept beside the save (File exists): if Vorn closes "
                                  "before its log is booked, the flight is lost, and the next start will not name it: "
                                  "Saves/pendingmission.txt stays as it was.");
    EXPECT_TRUE(menu->getWidget(zel::String("menuButton4"))->isEnabled());
}

// On a full disk (any write of the kept mission's file failing) the kept
// mission is still given back, as no write is needed for it; "Not flown"
// then writes a new mission but leaves the kept one's file as it stood.
TEST_F(MenuGameStartMissionTest, AKeptMissionIsGivenBackWhereItsFileCannotBeWritten)
{
    zel::HandledMenu* menu = keptMenu();
    std::string mission;
    {
        MenuGameStartMission screen;
        enter(menu);
        mission = readFile(missionPath());
        menu->onLeave();
    }
    const std::string kept = readFile(pendingPath());
    MenuGameStartMission screen;
    ASSERT_NO_FATAL_FAILURE(restart());
    takenNames = std::make_unique<platformtest::TakenTemporaryNames>(pendingPath());
    testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
    EXPECT_TRUE(MissionGenerator::instance->flightAwaited);
    EXPECT_TRUE(menu->getWidget(zel::String("menuButton5"))->isVisible()) << "given back";
    EXPECT_TRUE(menu->getWidget(zel::String("menuButton4"))->isEnabled());
    EXPECT_EQ(readFile(missionPath()), mission);

    testsupport::capturedLog("MenuGameStartMission", 1, [&] { hit(menu, "menuButton5"); });
    takenNames.reset();
    EXPECT_NE(readFile(missionPath()), mission);
    EXPECT_EQ(readFile(pendingPath()), kept) << "never removed for a write that failed";
    EXPECT_NE(text(menu, "note").find("stays as it was"), std::string::npos) << text(menu, "note");
}

// Another window of this career kept its mission since this one wrote its
// own: this window's next mission keeps that one beside the name, and where
// this one cannot be kept, that one stays at the name; the briefing says so.
TEST_F(MenuGameStartMissionTest, AMissionKeptByAnotherWindowIsKeptAndSaid)
{
    const std::string kept = " Another mission of this career, kept on 15 January 1917, is kept as "
                             "Saves/pendingmission.txt.kept rather than replaced.";
    for (const bool keepable : {true, false}) {
        SCOPED_TRACE(keepable ? "kept" : "not kept");
        std::filesystem::remove_all(folder + "/appdata/Vorn/Saves");
        zel::HandledMenu* menu = keptMenu();
        MenuGameStartMission screen;
        enter(menu);
        menu->onLeave();
        missionDone();
        // The other window had never met this one's mission.
        std::filesystem::remove(pendingPath());
        {
            Database elsewhere;
            onAnotherMachine(elsewhere, 15);
            ASSERT_TRUE(PendingMission::store(
                elsewhere, PendingMission::recordOf(elsewhere, MissionGenerator::instance->flights, EntireFile(),
                                                    zel::Directory())));
        }
        Database::instance = db.get();
        const std::string theirs = readFile(pendingPath());
        db->careerSeed = 4711;
        if (!keepable)
            takenNames = std::make_unique<platformtest::TakenTemporaryNames>(pendingPath());
        testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
        takenNames.reset();
        // Where this window's mission cannot be kept, the other's stays at the name.
        EXPECT_TRUE(readFile(keepable ? pendingPath() + ".kept" : pendingPath()) == theirs);
        EXPECT_EQ(testsupport::pathExists(pendingPath() + ".kept"), keepable);
        EXPECT_EQ(text(menu, "note"),
                  keepable ? kept.substr(1)
                           : "This mission could not be kept beside the save (File exists): if Vorn closes before "
                             "its log is booked, the flight is lost, and the next start will not name it: "
                             "Saves/pendingmission.txt stays as it was.");
        menu->onLeave();
    }
}

// A mission that cannot be kept beside the save is still flown; the page says
// that it would be lost if Vorn closed.
TEST_F(MenuGameStartMissionTest, AMissionThatCannotBeKeptIsSaid)
{
    zel::HandledMenu* menu = makeMenu(
        "MenuGameStartMission", {"date", "line1", "line2", "problem", "problemFile", "line3", "note", "menuButton4"});
    MenuGameStartMission screen;
    write("appdata/Vorn/Saves", "a file where the folder should be");
    testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
    EXPECT_NE(readFile(missionPath()), previousMission);
    EXPECT_TRUE(menu->getWidget(zel::String("menuButton4"))->isEnabled());
    EXPECT_EQ(text(menu, "note"), "This mission could not be kept beside the save (Not a directory): if Vorn closes "
                                  "before its log is booked, the flight is lost, and the next start will not name it.");
}

// A copy that writes nothing writes no mission: the page says why, and warns
// of no flight lost, since there is none. Once the other copy has ended, the
// next entry writes the mission, with no restart.
TEST_F(MenuGameStartMissionTest, ACopyThatWritesNothingSaysSoAndLosesNoFlight)
{
    zel::HandledMenu* menu = keptMenu();
    MenuGameStartMission screen;
    const std::string user = folder + "/appdata/Vorn";
    std::filesystem::create_directories(user);
    {
        const testsupport::FolderHolder other(testsupport::FolderHolder::copy, user);
        ASSERT_TRUE(other.held);
        zel::FolderLock::standDown(user);
        testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
        EXPECT_EQ(readFile(missionPath()), previousMission);
        EXPECT_FALSE(menu->getWidget(zel::String("menuButton4"))->isEnabled());
        EXPECT_EQ(text(menu, "problem"), "No mission was written. The career cannot be saved from this window, so no "
                                         "mission is written for it: this window writes nothing: another copy of the "
                                         "program is running with its folder.");
        EXPECT_EQ(text(menu, "note"), "");
        menu->onLeave();
    }
    testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
    zel::FolderLock::releaseAll();
    EXPECT_EQ(text(menu, "problem"), "");
    EXPECT_NE(readFile(missionPath()), previousMission);
    EXPECT_TRUE(menu->getWidget(zel::String("menuButton4"))->isEnabled());
}

// A copy whose saves lie in a folder another copy holds (its Saves a link to
// the folder the other saves in) may not keep the career: it writes no
// mission for it and takes no missions folder, made late or not, and the
// briefing says why; once that folder is free the next mission is written.
TEST_F(MenuGameStartMissionTest, ACopyThatMayNotSaveTheCareerWritesNoMissionForIt)
{
    testsupport::ScratchFolder theirs;
    std::filesystem::create_directories(folder + "/appdata/Vorn");
    std::filesystem::create_directory_symlink(theirs.path, folder + "/appdata/Vorn/Saves");
    const std::string missions = rof + "/data/Missions";
    zel::HandledMenu* menu = keptMenu();
    MenuGameStartMission screen;
    {
        const testsupport::FolderHolder other(testsupport::FolderHolder::copy, theirs.path);
        ASSERT_TRUE(other.held);
        const std::string log = testsupport::capturedLog("MenuGameStartMission", 2, [&] { enter(menu); });
        EXPECT_EQ(text(menu, "problem"), "No mission was written. The career cannot be saved from this window, so "
                                         "no mission is written for it: another copy of the program is running with "
                                         "this folder.")
            << log;
        EXPECT_EQ(text(menu, "problemFile"), "File: " + saveGamePath());
        EXPECT_FALSE(menu->getWidget(zel::String("menuButton4"))->isEnabled());
        EXPECT_EQ(readFile(missionPath()), previousMission);
        EXPECT_TRUE(testsupport::HeldFolder(missions).held) << "the missions folder was taken";
        EXPECT_TRUE(std::filesystem::is_empty(theirs.path));
        menu->onLeave();
    }
    testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
    EXPECT_EQ(text(menu, "problem"), "");
    EXPECT_NE(readFile(missionPath()), previousMission);
    EXPECT_TRUE(std::filesystem::exists(theirs / "pendingmission.txt"));
    EXPECT_FALSE(testsupport::HeldFolder(missions).held);
}

// A mission whose file could not be written for the simulator was never
// flown: the kept mission's file stays as it stood before it, so that a
// restart neither gives it back, with the previous mission's log of a flight
// flown again (the simulator still holds that mission) booked as its own,
// nor names it as written into the simulator.
TEST_F(MenuGameStartMissionTest, AMissionWhoseFileCouldNotBeWrittenLeavesTheKeptFileAsItStood)
{
    struct Case {
        const char* what;
        bool savedFirst;  // the first mission's flight booked and saved, else booked only
    };
    const Case cases[] = {{"after a saved booking", true}, {"while a booking waits for the save", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        std::filesystem::remove_all(folder + "/appdata/Vorn/Saves");
        std::filesystem::remove(rof + "/data/missionReport(2017-01-10_14-00-00)[0].txt");
        zel::HandledMenu* menu = keptMenu();
        MenuGameStartMission screen;
        testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
        menu->onLeave();
        const std::string first = readFile(missionPath());
        const std::vector<PilotRecord> asSaved = db->pilots;
        const std::vector<FlightEntry> flown = bookShown("missionReport(2017-01-10_12-00-00)[0].txt");
        db->careerSeed = 4711;
        if (c.savedFirst) {
            testing::internal::CaptureStderr();
            ASSERT_TRUE(PendingMission::markSaved(*db));
            testing::internal::GetCapturedStderr();
        }
        const std::string before = readFile(pendingPath());

        takenNames = std::make_unique<platformtest::TakenTemporaryNames>(missionPath());
        testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
        takenNames.reset();
        ASSERT_NE(text(menu, "problem").find("The mission file could not be written"), std::string::npos)
            << text(menu, "problem");
        menu->onLeave();
        ASSERT_EQ(readFile(missionPath()), first);
        EXPECT_TRUE(readFile(pendingPath()) == before) << "the kept file names a mission the simulator never had";

        // Vorn closed; the simulator's mission, the first, flown again; the
        // career continued from its save.
        write("RoF/data/missionReport(2017-01-10_14-00-00)[0].txt", "T:0 AType:15\n");
        if (!c.savedFirst)
            db->pilots = asSaved;
        db->pending.forgetBookings(db->bornAs());
        MissionGenerator restarted;
        PendingMission::Told told;
        testing::internal::CaptureStderr();
        const PendingMission::Outcome outcome = restarted.restorePending(*db, &told);
        testing::internal::GetCapturedStderr();
        if (c.savedFirst) {
            EXPECT_NE(outcome, PendingMission::Outcome::resumed)
                << "a mission never written for the simulator is given back, and a flight of the one before "
                   "booked as its own";
        }
        EXPECT_EQ(told.unkeptDay.getText(), "") << "a mission never written is named as written into the simulator";
    }
}

// A mission that waits for the save is in the simulator until a later one's
// file is written: where that write fails, the save still keeps the waiting
// mission, or the file still notes it, so that a start after Vorn closed
// gives it back or names it.
TEST_F(MenuGameStartMissionTest, AMissionWaitingForTheSaveOutlivesALaterOneNeverWritten)
{
    zel::HandledMenu* menu = keptMenu();
    MenuGameStartMission screen;
    testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
    menu->onLeave();
    bookShown("missionReport(2017-01-10_12-00-00)[0].txt");
    db->day += 2;
    db->careerSeed = 4711;
    testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
    ASSERT_FALSE(MissionGenerator::instance->recordForTheSave.empty());
    menu->onLeave();
    const std::string waiting = readFile(missionPath());
    const std::vector<FlightEntry> next = MissionGenerator::instance->flights;

    // Back at the office and on to the briefing again, with the missions
    // folder unwritable: the waiting mission is shown again, nothing written.
    takenNames = std::make_unique<platformtest::TakenTemporaryNames>(missionPath());
    enter(menu);
    takenNames.reset();
    ASSERT_EQ(text(menu, "problem"), "");
    ASSERT_EQ(flightOf(MissionGenerator::instance->flights), flightOf(next));
    EXPECT_NE(text(menu, "note").find("Save the career before you close Vorn"), std::string::npos)
        << text(menu, "note");
    menu->onLeave();
    ASSERT_EQ(readFile(missionPath()), waiting);

    // The office's save; Vorn closes, and the career is continued.
    testing::internal::CaptureStderr();
    MissionGenerator::instance->keepAfterSave(*db);
    testing::internal::GetCapturedStderr();
    db->pending.forgetBookings(db->bornAs());
    MissionGenerator restarted;
    PendingMission::Told told;
    testing::internal::CaptureStderr();
    const PendingMission::Outcome outcome = restarted.restorePending(*db, &told);
    testing::internal::GetCapturedStderr();
    const bool givenBack = outcome == PendingMission::Outcome::resumed && flightOf(restarted.flights) == flightOf(next);
    const std::string kept = readFile(pendingPath());
    EXPECT_TRUE(givenBack || told.unkeptDay.getText() == "12 January 1917")
        << "the simulator's mission is neither kept nor named; the kept file ends:\n"
        << kept.substr(kept.rfind("\nmission ") == std::string::npos ? 0 : kept.size() - 120);
}

// A kept file this window never held (another machine's mission of this
// career, synced in; another career's) stands at the name as it stood when
// this window's mission file cannot be written: a failed write removes none.
// The write fails before the mission is kept (no name for the file beside
// it), or once it is kept (a folder stands at the name): the file kept aside
// or replaced stands again, and no word says it is kept aside.
TEST_F(MenuGameStartMissionTest, AMissionNeverWrittenForTheSimulatorLeavesTheFileFoundAsItStood)
{
    const std::string theirLog = "missionReport(2017-01-09_08-00-00)[0].txt";
    struct Case {
        const char* what;
        bool sameCareer;
    };
    for (const Case& c : {Case{"another machine's mission of this career", true},
                          Case{"another career's mission", false}}) {
        for (const bool keptFirst : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (keptFirst ? ", a folder at the mission file's name"
                                                          : ", no name beside the mission file"));
            TearDown();
            SetUp();
            {
                Database elsewhere;
                onAnotherMachine(elsewhere, 9);
                if (!c.sameCareer)
                    setField(elsewhere.pilots[3].name, "Otto Lang");
                elsewhere.playerPilot = db->playerPilot;
                std::vector<FlightEntry> flights(1);
                flights[0].pilot = elsewhere.playerPilot;
                flights[0].name =
                    zel::String(elsewhere.pilots[static_cast<std::size_t>(elsewhere.playerPilot)].name);
                testing::internal::CaptureStderr();
                ASSERT_TRUE(PendingMission::store(
                    elsewhere, PendingMission::recordOf(elsewhere, flights, EntireFile(), zel::Directory())));
                PendingMission::noteBooked(elsewhere, flights, theirLog);
                ASSERT_TRUE(PendingMission::markSaved(elsewhere));
                testing::internal::GetCapturedStderr();
            }
            Database::instance = db.get();
            const std::string theirs = readFile(pendingPath());
            ASSERT_NE(theirs.find("saved " + theirLog), std::string::npos);

            zel::HandledMenu* menu = keptMenu();
            MenuGameStartMission screen;
            if (keptFirst) {
                std::filesystem::remove(missionPath());
                std::filesystem::create_directories(missionPath());
            } else {
                takenNames = std::make_unique<platformtest::TakenTemporaryNames>(missionPath());
            }
            testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
            takenNames.reset();
            ASSERT_NE(text(menu, "problem").find("The mission file could not be written"), std::string::npos)
                << text(menu, "problem");
            EXPECT_EQ(text(menu, "note").find("kept as"), std::string::npos) << text(menu, "note");
            menu->onLeave();
            EXPECT_TRUE(testsupport::pathExists(pendingPath())) << "removed for a write that failed";
            EXPECT_TRUE(readFile(pendingPath()) == theirs) << readFile(pendingPath());
            EXPECT_FALSE(testsupport::pathExists(pendingPath() + ".kept")) << "a copy of it left kept aside";
            if (c.sameCareer) {
                EXPECT_TRUE(PendingMission::bookedElsewhere(theirLog));
            }
        }
    }
}

// A mission written after a booking no save holds, where another machine's
// mission of this career took the name meanwhile: the flight booked here can
// come back from nowhere, so the mission waits for no save; it is kept at
// once, theirs kept beside it, and the words say so, never that the file
// holds no mission of this career, nor that the flight booked here comes back.
TEST_F(MenuGameStartMissionTest, AMissionNotNotedBehindAnotherMachinesIsSaidTruly)
{
    zel::HandledMenu* menu = keptMenu();
    MenuGameStartMission screen;
    testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
    menu->onLeave();
    const std::vector<FlightEntry> flown = bookShown("missionReport(2017-01-10_12-00-00)[0].txt");
    db->careerSeed = 4711;
    // The sync tool brings another machine's mission of this career.
    std::filesystem::remove(pendingPath());
    {
        Database elsewhere;
        onAnotherMachine(elsewhere, 15);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(PendingMission::store(
            elsewhere, PendingMission::recordOf(elsewhere, flown, EntireFile(), zel::Directory())));
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(elsewhere.bornAs().sameCareer(db->bornAs()));
    }
    Database::instance = db.get();
    testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
    ASSERT_TRUE(menu->getWidget(zel::String("menuButton4"))->isEnabled());
    const std::string note = text(menu, "note");
    EXPECT_NE(note.find("is kept as Saves/pendingmission.txt.kept rather than replaced"), std::string::npos) << note;
    EXPECT_EQ(note.find("it holds no mission of this career"), std::string::npos) << note;
    // The file holds theirs: the mission booked here comes back from nowhere.
    EXPECT_EQ(note.find("comes back if Vorn closes first"), std::string::npos) << note;
}

} // namespace

namespace {

// Where and what another machine's mission comes at the kept file's name
// while this window's kept one takes it.
std::string arrivingAt;
std::string arriving;

// A mission file that cannot take its name, where a second mission of this
// career came at the kept file's name while the first was kept aside: the
// first stands at the name again, and the second, still kept beside it, is
// still said.
TEST_F(MenuGameStartMissionTest, AMissionKeptAsideThatStaysAsideIsSaidWhenTheMissionFileCannotTakeItsName)
{
    const auto keptElsewhere = [&](int day) {
        Database elsewhere;
        onAnotherMachine(elsewhere, day);
        elsewhere.playerPilot = db->playerPilot;
        std::vector<FlightEntry> flights(1);
        flights[0].pilot = elsewhere.playerPilot;
        flights[0].name = zel::String(elsewhere.pilots[static_cast<std::size_t>(elsewhere.playerPilot)].name);
        std::filesystem::remove(pendingPath());
        testing::internal::CaptureStderr();
        EXPECT_TRUE(PendingMission::store(
            elsewhere, PendingMission::recordOf(elsewhere, flights, EntireFile(), zel::Directory())));
        testing::internal::GetCapturedStderr();
        return readFile(pendingPath());
    };
    arriving = keptElsewhere(8);
    const std::string first = keptElsewhere(9);
    Database::instance = db.get();
    arrivingAt = pendingPath();
    zel::AtomicFile::setStepHook([](zel::AtomicFile::Step step, const std::string& target) {
        if (step == zel::AtomicFile::Step::taken && target == arrivingAt) {
            arrivingAt.clear();
            testsupport::writeFile(target, arriving);
        }
    });

    std::filesystem::remove(missionPath());
    std::filesystem::create_directories(missionPath());
    zel::HandledMenu* menu = keptMenu();
    MenuGameStartMission screen;
    testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
    zel::AtomicFile::setStepHook(nullptr);
    ASSERT_TRUE(arrivingAt.empty()) << "nothing came at the name";
    ASSERT_NE(text(menu, "problem").find("The mission file could not be written"), std::string::npos)
        << text(menu, "problem");
    const std::string note = text(menu, "note");
    menu->onLeave();
    EXPECT_TRUE(readFile(pendingPath()) == first) << readFile(pendingPath());
    std::string keptAs;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/appdata/Vorn/Saves"))
        if (entry.path().filename() != "pendingmission.txt" && readFile(entry.path().string()) == arriving)
            keptAs = entry.path().filename().string();
    ASSERT_FALSE(keptAs.empty()) << "the mission that came meanwhile is gone";
    EXPECT_NE(note.find("is kept as Saves/" + keptAs + " rather than replaced"), std::string::npos)
        << keptAs << " not said; note: \"" << note << "\"";
}

// A write of the kept file that fails once another machine's mission of this
// career is kept aside (a folder came at the name meanwhile): the page never
// says the file stays as it was, and says where that mission lies.
TEST_F(MenuGameStartMissionTest, AMissionKeptAsideByAWriteThatFailedIsSaid)
{
    Database elsewhere;
    onAnotherMachine(elsewhere, 9);
    elsewhere.playerPilot = db->playerPilot;
    std::vector<FlightEntry> flights(1);
    flights[0].pilot = elsewhere.playerPilot;
    flights[0].name = zel::String(elsewhere.pilots[static_cast<std::size_t>(elsewhere.playerPilot)].name);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(PendingMission::store(elsewhere,
                                      PendingMission::recordOf(elsewhere, flights, EntireFile(), zel::Directory())));
    testing::internal::GetCapturedStderr();
    Database::instance = db.get();
    const std::string theirs = readFile(pendingPath());
    arrivingAt = pendingPath();
    zel::AtomicFile::setStepHook([](zel::AtomicFile::Step step, const std::string& target) {
        if (step == zel::AtomicFile::Step::taken && target == arrivingAt) {
            arrivingAt.clear();
            std::filesystem::create_directories(target);
        }
    });

    zel::HandledMenu* menu = keptMenu();
    MenuGameStartMission screen;
    testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
    zel::AtomicFile::setStepHook(nullptr);
    ASSERT_TRUE(arrivingAt.empty()) << "nothing came at the name";
    const std::string note = text(menu, "note");
    menu->onLeave();
    std::filesystem::remove_all(pendingPath());
    ASSERT_TRUE(testsupport::pathExists(pendingPath() + ".kept"));
    ASSERT_TRUE(readFile(pendingPath() + ".kept") == theirs);
    EXPECT_EQ(note.find("stays as it was"), std::string::npos) << note;
    EXPECT_NE(note.find("kept as Saves/pendingmission.txt.kept"), std::string::npos) << note;
}

// This window's kept mission, behind which another window of the career
// named a log booked into its save while the next mission was being kept:
// it is this window's to replace, and the log stays named at the name.
TEST_F(MenuGameStartMissionTest, ALogNamedBehindThisWindowsMissionMeanwhileStaysNamed)
{
    zel::HandledMenu* menu = keptMenu();
    MenuGameStartMission screen;
    testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
    menu->onLeave();
    missionDone();
    ASSERT_EQ(db->pending.bytes, readFile(pendingPath()));
    db->careerSeed = 4711;
    arrivingAt = pendingPath();
    zel::AtomicFile::setStepHook([](zel::AtomicFile::Step step, const std::string& target) {
        if (step == zel::AtomicFile::Step::waiting && target == arrivingAt) {
            arrivingAt.clear();
            const std::string bytes = readFile(target);
            testsupport::writeFile(target, bytes.substr(0, bytes.size() - 4) +
                                               "saved missionReport(2017-01-10_12-00-00)[0].txt\nend\n");
        }
    });
    testsupport::capturedLog("MenuGameStartMission", 1, [&] { enter(menu); });
    zel::AtomicFile::setStepHook(nullptr);
    ASSERT_TRUE(arrivingAt.empty()) << "nothing was named meanwhile";
    ASSERT_TRUE(menu->getWidget(zel::String("menuButton4"))->isEnabled());
    const std::string note = text(menu, "note");
    menu->onLeave();
    EXPECT_TRUE(PendingMission::bookedElsewhere("missionReport(2017-01-10_12-00-00)[0].txt"))
        << "a log booked into another window's save can be booked again";
    EXPECT_EQ(note.find("Another mission of this career"), std::string::npos) << note;
}

} // namespace
