#include "screens/MenuGameMain.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "CareerScreensFixture.h"
#include "career/Database.h"
#include "career/MissionGenerator.h"
#include "career/PendingMission.h"
#include "career/SaveGame.h"
#include "support/Files.h"
#include "platform/TestSupport.h"

namespace {

using careerscreens::CareerScreensFixture;
using testsupport::readFile;

class MenuGameMainTest : public CareerScreensFixture {
protected:
    void SetUp() override
    {
        CareerScreensFixture::SetUp();
        menu = makeMenu("MenuGameMain", {"date", "menuButton1", "menuButton2", "menuButton4", "menuBack", "airport",
                                         "squadron", "problem", "problemFile", "note"});
        squadron = addSquadron(501, "Roulers", addHistoricalSquadron("501011"));
        addSquadron(102, "Bailleul");
        db->playerPilot = addPilot(squadron, "Kurt Wolff", 3);
        addPilot(squadron, "Karl Allmenr\xF6" "der", 9);
        setDate(1916, 3, 5);
        db->nextInvitationYear = 1916;
        db->nextInvitationMonth = 6;
        db->invitingSquadron = -2;
    }

    // Another window or machine saves at the name: what it loads there,
    // changed, is stored over it; the window under test goes on with its own
    // database.
    void saveElsewhere(const char* saveName, const std::function<void(Database&)>& change)
    {
        {
            Database elsewhere;
            ASSERT_TRUE(SaveGame::load(elsewhere, saveName));
            change(elsewhere);
            ASSERT_TRUE(SaveGame::store(elsewhere, saveName));
        }
        Database::instance = db.get();
    }

    // A mission kept, its flight's log booked in this window and not saved.
    void keepABookedFlight(MissionGenerator& generator)
    {
        for (int pilot : {0, 1}) {
            FlightEntry entry;
            entry.pilot = pilot;
            entry.name = zel::String(db->pilots[static_cast<std::size_t>(pilot)].name);
            entry.country = 501;
            entry.squadron = squadron;
            entry.aircraftType = zel::String("albatrosd2");
            generator.flights.push_back(entry);
        }
        ASSERT_TRUE(generator.storePending(*db));
        PendingMission::noteBooked(*db, generator.flights, "missionReport(1916-03-05_10-00-00)[0].txt");
        ASSERT_TRUE(PendingMission::waitsForSave(*db));
    }

    zel::HandledMenu* menu = nullptr;
    int squadron = -1;
};

TEST_F(MenuGameMainTest, EntryWritesDateButtonBaseAndSquadron)
{
    MenuGameMain screen(nullptr);
    enter(menu);
    EXPECT_EQ(text(menu, "date"), "5-March-1916");
    EXPECT_EQ(text(menu, "menuButton1"), "Next Mission");
    EXPECT_TRUE(menu->getWidget("menuButton1")->isEnabled());
    EXPECT_EQ(text(menu, "airport"), "Current base: Near Roulers");
    EXPECT_EQ(text(menu, "squadron"), "Jasta 11");
    EXPECT_EQ(text(menu, "menuButton2"), "script_menuButton2");
    EXPECT_EQ(next(menu), "");
}

TEST_F(MenuGameMainTest, ButtonClosesAfterTheTenthOfNovember1918)
{
    struct Case {
        int year, month, day;
        const char* caption;
        bool enabled;
    };
    const Case cases[] = {
        {1918, 11, 10, "Next Mission", true},
        {1918, 11, 11, "The War is over!", false},
        {1919, 1, 2, "The War is over!", false},
        {1918, 10, 31, "Next Mission", true},
    };
    MenuGameMain screen(nullptr);
    for (const Case& c : cases) {
        setDate(c.year, c.month, c.day);
        enter(menu);
        EXPECT_EQ(text(menu, "menuButton1"), c.caption) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(menu->getWidget("menuButton1")->isEnabled(), c.enabled) << c.day;
        menu->onLeave();
    }
}

// The menu builds its widgets afresh at every entry with the script's text,
// so a squadron without a proper name must clear it, not leave the script's.
TEST_F(MenuGameMainTest, SquadronWithoutProperNameClearsTheName)
{
    db->pilots[static_cast<std::size_t>(db->playerPilot)].squadron = 1;
    MenuGameMain screen(nullptr);
    enter(menu);
    EXPECT_EQ(text(menu, "squadron"), "");
    EXPECT_EQ(text(menu, "airport"), "Current base: Near Bailleul");
}

TEST_F(MenuGameMainTest, SwitchedOffMapMovesThePlayersSquadron)
{
    struct Case {
        int map;
        const char* western;
        const char* channel;
        int mapAfter;  // -1: no new base
    };
    const Case cases[] = {
        {0, "0", "1", 1},    {0, "0", "0", -1},  {0, "1", "0", -1}, {0, "off", "01", 1},
        {1, "1", "0", 0},    {1, "0", "0", 0},   {1, "0", "1", -1}, {1, "1", "off", 0},
        {2, "0", "0", -1},   {7, "1", "0", -1},
    };
    MenuGameMain screen(nullptr);
    for (const Case& c : cases) {
        SquadronRecord& record = db->squadrons[static_cast<std::size_t>(squadron)];
        setField(record.baseTown, "Nowhere");
        record.channelMap = static_cast<std::uint8_t>(c.map);
        setPreference("mapWestern", c.western);
        setPreference("mapChannel", c.channel);
        db->random = zel::Random(3);

        enter(menu);
        const std::string town = record.baseTown;
        if (c.mapAfter < 0) {
            EXPECT_EQ(record.channelMap, c.map) << c.map << c.western << c.channel;
            EXPECT_EQ(town, "Nowhere");
        } else {
            EXPECT_EQ(record.channelMap, c.mapAfter) << c.map << c.western << c.channel;
            EXPECT_NE(town, "Nowhere");
        }
        // The town is shown at once, in the same entry.
        EXPECT_EQ(text(menu, "airport"), "Current base: Near " + town);
        menu->onLeave();
    }
}

TEST_F(MenuGameMainTest, NextMissionNamesInvitationOrMissionStart)
{
    struct Case {
        int month;
        int inviting;
        const char* expected;
    };
    const Case cases[] = {
        {5, 1, "MenuGameStartMission"},  // before the invitation month
        {6, 1, "MenuGameInvite"},
        {7, 1, "MenuGameInvite"},
    };
    MenuGameMain screen(nullptr);
    for (const Case& c : cases) {
        setDate(1916, c.month, 2);
        db->invitingSquadron = c.inviting;
        enter(menu);
        menu->setNextState(zel::String("Elsewhere"));
        testing::internal::CaptureStderr();
        hit(menu, "menuButton1");
        const std::string out = testing::internal::GetCapturedStderr();
        EXPECT_EQ(next(menu), c.expected) << c.month;
        EXPECT_NE(out.find("NEXT INVITATION: 1916/6\n"), std::string::npos) << out;
        menu->onLeave();
    }
}

// A mission written or kept for the player that is neither booked nor
// skipped comes first: its flight may be flown already (with Vorn closed, as
// the README has it), and a move to another squadron would lose it. The
// invitation waits, unasked, for the next mission.
TEST_F(MenuGameMainTest, NoInvitationWhileAMissionWaitsForItsFlight)
{
    setDate(1916, 7, 2);
    db->invitingSquadron = 1;
    MissionGenerator generator;
    MenuGameMain screen(&generator);
    for (const bool awaited : {true, false}) {
        SCOPED_TRACE(awaited ? "awaited" : "done with");
        generator.flightAwaited = awaited;
        enter(menu);
        menu->setNextState(zel::String("Elsewhere"));
        testing::internal::CaptureStderr();
        hit(menu, "menuButton1");
        const std::string out = testing::internal::GetCapturedStderr();
        EXPECT_EQ(next(menu), awaited ? "MenuGameStartMission" : "MenuGameInvite");
        EXPECT_EQ(out.find("NEXT INVITATION: ") == std::string::npos, awaited) << out;
        EXPECT_EQ(db->invitingSquadron, 1);
        menu->onLeave();
    }
}

TEST_F(MenuGameMainTest, SaveButtonsWriteTheCareer)
{
    MenuGameMain screen(nullptr);
    enter(menu);
    for (const char* button : {"menuButton4", "menuBack"}) {
        std::filesystem::remove(saveGamePath());
        setDate(1917, 2, 14);
        hit(menu, button);
        {
            Database loaded;
            ASSERT_TRUE(SaveGame::load(loaded, "Saves/savegame_v03.vorn")) << button;
            EXPECT_EQ(loaded.month, 2);
            ASSERT_EQ(loaded.pilots.size(), 2u);
            EXPECT_EQ(std::string(loaded.pilots[1].name), "Karl Allmenr\xF6" "der");
        }
        Database::instance = db.get();
        EXPECT_EQ(next(menu), "") << button;
    }
    // The kind of event does not matter, only the name.
    std::filesystem::remove(saveGamePath());
    menu->onEvent(menu->getWidget("menuBack"), 2);
    EXPECT_TRUE(std::filesystem::exists(saveGamePath()));

    std::filesystem::remove(saveGamePath());
    hit(menu, "menuButton2");
    EXPECT_FALSE(std::filesystem::exists(saveGamePath()));
}

TEST_F(MenuGameMainTest, FailedSaveIsLoggedAndKeepsTheOldSave)
{
    MenuGameMain screen(nullptr);
    enter(menu);
    hit(menu, "menuButton4");
    const std::string old = readFile(saveGamePath());
    ASSERT_FALSE(old.empty());
    // The save is written beside its target first; no name free there stops it.
    platformtest::TakenTemporaryNames taken(saveGamePath());
    setDate(1918, 1, 1);
    const std::string out = testsupport::capturedLog("Database", 2, [&] { hit(menu, "menuButton4"); });
    EXPECT_NE(out.find("Could not write the save game"), std::string::npos) << out;
    EXPECT_EQ(readFile(saveGamePath()), old);
}

// Not saved, the page says why and where, and the way back to the title stays
// shut: closing the window there would lose the career.
TEST_F(MenuGameMainTest, AFailedSaveSaysWhyAndStaysInTheOffice)
{
    MenuGameMain screen(nullptr);
    enter(menu);
    zel::Widget* back = menu->getWidget("menuBack");
    back->setTransition(zel::String("MenuMain"));
    // A file where the folder of the saves should be: no save, even for root.
    write("appdata/Vorn/Saves", "not a folder");
    for (const char* button : {"menuButton4", "menuBack", "menuBack"}) {
        testsupport::capturedLog("Database", 2, [&] { hit(menu, button); });
        EXPECT_EQ(text(menu, "problem"), "The career was not saved: Not a directory.") << button;
        EXPECT_EQ(text(menu, "problemFile"), "File: " + saveGamePath()) << button;
        // Save Career leaves the way back alone: it saves again on its own.
        EXPECT_EQ(back->getTransition().getText(), std::string(button) == "menuBack" ? "" : "MenuMain") << button;
        EXPECT_EQ(next(menu), "") << button;
    }

    std::filesystem::remove(folder + "/appdata/Vorn/Saves");
    hit(menu, "menuBack");
    EXPECT_EQ(text(menu, "problem"), "");
    EXPECT_EQ(text(menu, "problemFile"), "");
    EXPECT_EQ(back->getTransition().getText(), "MenuMain");
    EXPECT_TRUE(std::filesystem::is_regular_file(saveGamePath()));

    // A temporary of another run stays: it may be another program's, still
    // writing; only start-up, holding the folder, clears a killed run's.
    write("appdata/Vorn/Saves/savegame_v03.vorn.tmp.K1LL3D", "left by a killed run");
    testsupport::capturedLog("Database", 2, [&] { hit(menu, "menuButton4"); });
    EXPECT_EQ(text(menu, "problem"), "");
    EXPECT_TRUE(std::filesystem::exists(saveGamePath() + ".tmp.K1LL3D"));

    // The problem of a failed save is not shown again on the next entry.
    menu->onLeave();
    enter(menu);
    EXPECT_EQ(text(menu, "problem"), "");
    EXPECT_EQ(text(menu, "problemFile"), "");
}

// A save that succeeds is said; a failed one takes the word back; the next
// entry starts without it.
TEST_F(MenuGameMainTest, ASuccessfulSaveIsSaid)
{
    MenuGameMain screen(nullptr);
    enter(menu);
    EXPECT_EQ(text(menu, "note"), "");
    hit(menu, "menuButton4");
    EXPECT_EQ(text(menu, "note"), "The career was saved.");
    EXPECT_EQ(text(menu, "problem"), "");

    std::filesystem::remove_all(folder + "/appdata/Vorn/Saves");
    write("appdata/Vorn/Saves", "not a folder");
    testsupport::capturedLog("Database", 2, [&] { hit(menu, "menuButton4"); });
    EXPECT_EQ(text(menu, "note"), "");
    EXPECT_NE(text(menu, "problem"), "");

    menu->onLeave();
    enter(menu);
    EXPECT_EQ(text(menu, "note"), "");
}

// A save that fails once it has set aside a backup of this career that does
// not load (a folder stands at the save's name) says why, and where the
// backup now lies.
TEST_F(MenuGameMainTest, AFailedSaveSaysWhatItSetAside)
{
    MenuGameMain screen(nullptr);
    enter(menu);
    hit(menu, "menuButton4");
    testsupport::writeFile(saveGamePath() + ".bak", readFile(saveGamePath()) + "appended");
    std::filesystem::remove(saveGamePath());
    std::filesystem::create_directory(saveGamePath());
    testsupport::capturedLog("Database", 2, [&] { hit(menu, "menuButton4"); });
    EXPECT_EQ(text(menu, "problem"), "The career was not saved: Is a directory.");
    EXPECT_EQ(text(menu, "note"), "The earlier backup held no save that loads: it is set aside as "
                                  "Saves/savegame_v03.vorn.bak.refused.");
    EXPECT_TRUE(std::filesystem::exists(saveGamePath() + ".bak.refused"));
}

// What a save kept is said in the office with the save: a save of this
// career that this window did not load or write, kept beside it, and another
// career's save, made the backup.
TEST_F(MenuGameMainTest, WhatASaveKeptIsSaidInTheOffice)
{
    const char* const saveName = "Saves/savegame_v03.vorn";
    MenuGameMain screen(nullptr);
    enter(menu);
    hit(menu, "menuButton4");
    saveElsewhere(saveName, [](Database& elsewhere) { elsewhere.day = 20; });
    testing::internal::CaptureStderr();
    hit(menu, "menuButton4");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(text(menu, "note"), "The career was saved. Another save of this career, of 20 March 1916, stood "
                                  "there: it is kept as Saves/savegame_v03.vorn.kept; rename it savegame_v03.vorn "
                                  "while Vorn is closed to go on from it.");
    EXPECT_FALSE(std::filesystem::exists(saveGamePath() + ".bak"));

    saveElsewhere(saveName, [](Database& another) { ++another.pilots[1].skill; });
    testing::internal::CaptureStderr();
    hit(menu, "menuButton4");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(text(menu, "note"), "The career was saved. The save of another career that stood there is now the "
                                  "backup, Saves/savegame_v03.vorn.bak, until another career's save takes its place.");
    EXPECT_TRUE(std::filesystem::exists(saveGamePath() + ".kept"));
}

// The way back to the title saves too (it is how a new career is first
// saved): a save that kept or backed up a file keeps the player in the
// office, where the page says so, and the next way back leaves. Left at
// once, the word was never seen.
TEST_F(MenuGameMainTest, AWayBackThatKeptAFileStaysInTheOfficeToSaySo)
{
    const char* const saveName = "Saves/savegame_v03.vorn";
    MenuGameMain screen(nullptr);
    enter(menu);
    zel::Widget* back = menu->getWidget("menuBack");
    back->setTransition(zel::String("MenuMain"));
    hit(menu, "menuBack");
    ASSERT_EQ(back->getTransition().getText(), "MenuMain");
    saveElsewhere(saveName, [](Database& another) { ++another.pilots[1].skill; });
    testing::internal::CaptureStderr();
    hit(menu, "menuBack");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(text(menu, "note"), "The career was saved. The save of another career that stood there is now the "
                                  "backup, Saves/savegame_v03.vorn.bak, until another career's save takes its place.");
    EXPECT_EQ(back->getTransition().getText(), "");
    EXPECT_EQ(next(menu), "");

    hit(menu, "menuBack");
    EXPECT_EQ(text(menu, "note"), "The career was saved.");
    EXPECT_EQ(back->getTransition().getText(), "MenuMain");
}

// What became of the mission kept from before Vorn closed is said in the
// office, and stays for the briefing, which takes the word.
TEST_F(MenuGameMainTest, TheWordAboutAKeptMissionIsSaidInTheOffice)
{
    MissionGenerator generator;
    generator.notice = zel::String("The mission written after your last save was not kept with it.");
    MenuGameMain screen(&generator);
    enter(menu);
    EXPECT_EQ(text(menu, "note"), "The mission written after your last save was not kept with it.");
    EXPECT_EQ(generator.notice.getText(), "The mission written after your last save was not kept with it.");
}

// The next mission asked for after a booking no save held waits for the
// office's save. Where another machine's mission of this career has come to
// the kept mission's name meanwhile, the save keeps it aside rather than
// replace it, and the office says so, as the briefing does for a mission kept
// at once.
TEST_F(MenuGameMainTest, AMissionKeptWithTheSaveSaysWhereAnotherOneWent)
{
    MissionGenerator generator;
    ASSERT_NO_FATAL_FAILURE(keepABookedFlight(generator));
    generator.recordForTheSave =
        PendingMission::recordOf(*db, generator.flights, generator.lines, generator.logFolderBefore);
    // Another machine's mission of this career, synced in.
    const std::string pending = folder + "/appdata/Vorn/Saves/pendingmission.txt";
    std::string elsewhere = readFile(pending);
    const std::size_t date = elsewhere.find("date 1916 3 5\n");
    ASSERT_NE(date, std::string::npos);
    elsewhere.replace(date, std::string("date 1916 3 5").size(), "date 1916 3 6");
    testsupport::writeFile(pending, elsewhere);

    MenuGameMain screen(&generator);
    enter(menu);
    testing::internal::CaptureStderr();
    hit(menu, "menuButton4");
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(std::filesystem::exists(pending + ".kept"));
    EXPECT_NE(text(menu, "note").find("Saves/pendingmission.txt.kept"), std::string::npos) << text(menu, "note");
}

// The kept mission's file synced in filled to its bound behind this
// window's mission: no save can name the log booked there. With a mission
// written since waiting for the save, the log is named behind that mission,
// kept in the same write, before what others named, and the office says
// that theirs had no room; without one, the office says so once, with
// nothing to try again.
TEST_F(MenuGameMainTest, ABookingTheKeptFileHasNoRoomForIsNamedBehindTheNextMissionOrSaid)
{
    const std::string pending = folder + "/appdata/Vorn/Saves/pendingmission.txt";
    for (const bool waited : {true, false}) {
        SCOPED_TRACE(waited ? "a mission waited for the save" : "none waited");
        std::filesystem::remove(pending);
        db->pending = PendingHeld();
        MissionGenerator generator;
        ASSERT_NO_FATAL_FAILURE(keepABookedFlight(generator));
        generator.flights[1].kills = 1;
        if (waited)
            generator.recordForTheSave =
                PendingMission::recordOf(*db, generator.flights, generator.lines, generator.logFolderBefore);
        const std::string waiting = generator.recordForTheSave.text;
        std::string full = readFile(pending);
        full.resize(full.size() - std::string("end\n").size());
        const std::string filler = "saved " + std::string(4091, 'y') + "\n";
        while (PendingMission::largestFile - full.size() - 4 > 2 * filler.size())
            full += filler;
        full += "saved " + std::string(PendingMission::largestFile - full.size() - 4 - 7, 'y') + "\nend\n";
        ASSERT_EQ(full.size(), PendingMission::largestFile);
        std::filesystem::remove(pending);
        testsupport::writeFile(pending, full);

        MenuGameMain screen(&generator);
        enter(menu);
        testing::internal::CaptureStderr();
        hit(menu, "menuButton4");
        testing::internal::GetCapturedStderr();
        if (waited) {
            EXPECT_EQ(text(menu, "note"),
                      "The career was saved. The kept mission's file has no room to name the logs booked into "
                      "saves of this career (the file would grow past 16 MB): until a later mission kept names "
                      "them, a save from before one of them, brought back, could book it again.");
            EXPECT_EQ(readFile(pending), waiting.substr(0, waiting.size() - 4) +
                                             "saved missionReport(1916-03-05_10-00-00)[0].txt\nend\n")
                << "the mission written since is kept";
        } else {
            EXPECT_EQ(text(menu, "note"), "The career was saved. The kept mission's file could not be told which "
                                          "logs this save booked (the file would grow past 16 MB: the next mission "
                                          "kept names them).");
            EXPECT_EQ(readFile(pending), full);
        }
    }
}

// A save whose logs the kept mission's file cannot be told of, as it holds
// no mission of this career (it went, or another career's took the name),
// promises only what holds: where it says that the next save names them,
// the next save does.
TEST_F(MenuGameMainTest, ASaveThatCouldNotNameItsLogsPromisesOnlyWhatTheNextSaveDoes)
{
    const std::string pending = folder + "/appdata/Vorn/Saves/pendingmission.txt";
    const std::string log = "missionReport(1916-03-05_10-00-00)[0].txt";
    struct Case {
        const char* what;
        void (*change)(const std::string& pending);
    };
    const Case cases[] = {
        {"the file gone", [](const std::string& pending) { std::filesystem::remove(pending); }},
        {"another career's mission there",
         [](const std::string& pending) {
             std::string theirs = readFile(pending);
             const std::size_t career = theirs.find("\ncareer ") + std::string("\ncareer ").size();
             theirs.replace(career, 32, std::string(32, '0'));
             std::filesystem::remove(pending);
             testsupport::writeFile(pending, theirs);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(pending);
        db->pending = PendingHeld();
        MissionGenerator generator;
        ASSERT_NO_FATAL_FAILURE(keepABookedFlight(generator));
        c.change(pending);
        MenuGameMain screen(&generator);
        enter(menu);
        testing::internal::CaptureStderr();
        hit(menu, "menuButton4");
        const std::string first = text(menu, "note");
        hit(menu, "menuButton4");
        testing::internal::GetCapturedStderr();
        if (first.find("the next save") != std::string::npos) {
            EXPECT_TRUE(PendingMission::bookedElsewhere(log)) << "said at the first save: " << first
                                                              << "\nand at the next: " << text(menu, "note");
        }
    }
}

// The logs a save holds that the kept mission's file could not be told of
// stay known to the window when that very save is continued: the next
// mission kept names them, as the office said it would.
TEST_F(MenuGameMainTest, LogsASaveCouldNotNameAreNamedAfterThatSaveIsContinued)
{
    const std::string pending = folder + "/appdata/Vorn/Saves/pendingmission.txt";
    const std::string log = "missionReport(1916-03-05_10-00-00)[0].txt";
    MissionGenerator generator;
    ASSERT_NO_FATAL_FAILURE(keepABookedFlight(generator));
    MenuGameMain screen(&generator);
    enter(menu);
    testing::internal::CaptureStderr();
    {
        const platformtest::TakenTemporaryNames taken(pending);
        hit(menu, "menuButton4");
    }
    ASSERT_NE(text(menu, "note").find("the next mission kept, names them"), std::string::npos) << text(menu, "note");

    // Continue: the save just written is loaded, and the kept mission read.
    ASSERT_TRUE(SaveGame::load(*db, SaveGame::defaultName));
    generator.restorePending(*db);
    // The next mission, kept.
    generator.flights[1].kills = 1;
    ASSERT_TRUE(generator.storePending(*db));
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(PendingMission::bookedElsewhere(log)) << "a log the save holds is named nowhere";
}

TEST_F(MenuGameMainTest, WithoutACareerNothingIsIndexedOrSaved)
{
    struct Case {
        const char* what;
        void (*breakIt)(Database&);
    };
    const Case cases[] = {
        {"no pilots", [](Database& d) { d.pilots.clear(); }},
        {"player index past the pilots", [](Database& d) { d.playerPilot = 2; }},
        {"negative player index", [](Database& d) { d.playerPilot = -1; }},
        {"squadron past the squadrons", [](Database& d) { d.pilots[0].squadron = 2; }},
        {"no squadrons", [](Database& d) { d.squadrons.clear(); }},
    };
    for (const Case& c : cases) {
        Database broken;
        broken.pilots = db->pilots;
        broken.squadrons = db->squadrons;
        broken.playerPilot = 0;
        c.breakIt(broken);
        MenuGameMain screen(nullptr);
        const std::string out = testsupport::capturedLog("MenuGameMain", 2, [&] { enter(menu); });
        EXPECT_NE(out.find("No career in memory"), std::string::npos) << c.what;
        EXPECT_EQ(next(menu), "MenuMain") << c.what;
        EXPECT_EQ(text(menu, "date"), "script_date") << c.what;
        EXPECT_EQ(text(menu, "airport"), "script_airport") << c.what;

        menu->setNextState(zel::String(""));
        hit(menu, "menuButton4");
        hit(menu, "menuButton1");
        EXPECT_FALSE(std::filesystem::exists(saveGamePath())) << c.what;
        EXPECT_EQ(next(menu), "MenuMain") << c.what;
        menu->onLeave();
    }
}

} // namespace
