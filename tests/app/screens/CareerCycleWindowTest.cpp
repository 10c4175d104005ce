// The whole career cycle in a real window: the built program under Xvfb,
// driven by X clicks on the buttons where the menu scripts put them, with a
// fake simulator installed in a fake Wine prefix and found through the
// registry. Each step is checked by what the program logs; every screen is
// kept as a screenshot in the build folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "support/Files.h"

namespace {

using programtest::Box;
using programtest::Colour;
using programtest::ProgramRun;

const std::string dataFolder = std::string(ZEL_SOURCE_DIR) + "/data";
const std::string screenshots = VORN_SCREENSHOTS;

struct Plane {
    std::string name;
    std::string type;
    int country = 0;
};

// The planes the program wrote for the career's pilots ("Desc" names the
// pilot), in file order: the player's first, as the log generator wants it.
std::vector<Plane> planesOf(const std::string& missionFile)
{
    std::ifstream in(missionFile, std::ios::binary);
    std::vector<Plane> planes;
    Plane plane;
    bool inPlane = false;
    bool career = false;
    std::string previous;
    auto quoted = [](const std::string& line) {
        const std::size_t open = line.find('"');
        const std::size_t close = line.rfind('"');
        return open == std::string::npos || close <= open ? std::string() : line.substr(open + 1, close - open - 1);
    };
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string trimmed = line.substr(std::min(line.find_first_not_of(' '), line.size()));
        if (!inPlane && trimmed == "{" && previous == "Plane") {
            inPlane = true;
            career = false;
            plane = Plane();
        } else if (inPlane && trimmed == "}") {
            inPlane = false;
            if (career)
                planes.push_back(plane);
        } else if (inPlane && trimmed.rfind("Name = ", 0) == 0) {
            plane.name = quoted(trimmed);
        } else if (inPlane && trimmed.rfind("Model = ", 0) == 0) {
            // graphics\planes\<type>\<type>.mgm
            const std::string model = quoted(trimmed);
            const std::size_t end = model.rfind('\\');
            const std::size_t start = end == std::string::npos ? end : model.rfind('\\', end - 1);
            if (start != std::string::npos)
                plane.type = model.substr(start + 1, end - start - 1);
        } else if (inPlane && trimmed.rfind("Country = ", 0) == 0) {
            plane.country = std::atoi(trimmed.c_str() + 10);
        } else if (inPlane && trimmed.rfind("Desc = \"ID", 0) == 0) {
            career = true;
        }
        previous = trimmed;
    }
    return planes;
}

class CareerCycleWindowTest : public platformtest::XvfbTest {
protected:
    void SetUp() override
    {
        XvfbTest::SetUp();
        shotFolder = screenshots + "/" + testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(shotFolder);
        started = std::chrono::steady_clock::now();
        // The simulator lives where no fixed candidate folder looks: only the
        // registry of the prefix can lead there.
        prefix = program.path("prefix");
        rof = prefix + "/drive_c/Games/Rise of Flight";
        const std::string make = "'" + std::string(ZEL_SOURCE_DIR) + "/tools/make-fake-rof.sh' '" + rof + "'";
        ASSERT_EQ(std::system(make.c_str()), 0);
        program.write("prefix/system.reg",
                      "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n"
                      "[Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\"
                      "{1101370E-0BBC-4939-8037-2AED92A5C15C}_is1] 1700000000\n"
                      "\"DisplayName\"=\"Rise of Flight\"\n"
                      "\"InstallLocation\"=\"C:\\\\Games\\\\Rise of Flight\\\\\"\n\n");
        program.setEnv("WINEPREFIX", prefix);
        program.linkData(dataFolder);
    }

    // Waits for the menu's entry to end, from the log mark on, and keeps its picture.
    void entered(const std::string& menu)
    {
        const std::size_t at = program.waitForLog(menu + ": onEntered()", mark);
        ASSERT_NE(at, std::string::npos) << "never entered " << menu << "\n" << tail();
        mark = at;
        char number[16];
        std::snprintf(number, sizeof number, "%02d-", ++shots);
        lastShot = shotFolder + "/" + number + menu + ".png";
        ASSERT_NO_FATAL_FAILURE(pictureWhenStill());
        EXPECT_TRUE(lastPicture.save(lastShot)) << lastShot;
        lastMenu = menu;
        // A page that goes on by itself (the finish page with its log already
        // there) may be gone before its picture: only a picture of it is checked.
        if (program.log().find(": onEntered()", at + 1) != std::string::npos) {
            notButtons.clear();
            return;
        }
        checkPicture(menu);
    }

    // From the title to the squadron office of a new career: the buttons of
    // the service and the year, and the month's (none for 1915).
    void newCareer(const char* service, const char* year, const char* month)
    {
        ASSERT_NO_FATAL_FAILURE(hit("menuButton1"));
        ASSERT_NO_FATAL_FAILURE(entered("MenuNewService"));
        ASSERT_NO_FATAL_FAILURE(hit(service));
        ASSERT_NO_FATAL_FAILURE(entered("MenuNewYear"));
        ASSERT_NO_FATAL_FAILURE(hit(year));
        if (month != nullptr) {
            ASSERT_NO_FATAL_FAILURE(entered("MenuNewMonth"));
            ASSERT_NO_FATAL_FAILURE(hit(month));
        }
        // The new career page writes its facts into lines that are no buttons.
        notButtons = {"menuButton1"};
        ASSERT_NO_FATAL_FAILURE(entered("MenuNewCareer"));
        ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
        ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    }

    // The entry's last frame is drawn and swapped a frame or so after its log
    // line: the picture is taken once two screenshots in a row agree.
    void pictureWhenStill()
    {
        ASSERT_FALSE(program.window().empty()) << "no window\n" << tail();
        programtest::Picture previous = program.picture();
        bool still = false;
        platformtest::waitUntil([&] {
            lastPicture = program.picture();
            still = previous.valid() && lastPicture.sameAs(previous, 0, 0, programtest::Picture::width,
                                                           programtest::Picture::height);
            previous = lastPicture;
            // A loaded machine may show the window's first black for two
            // pictures after the first page is entered and before it is drawn.
            const programtest::Colour whole = lastPicture.mean(0, 0, programtest::Picture::width,
                                                               programtest::Picture::height);
            return still && whole.r + whole.g + whole.b > 0;
        });
        ASSERT_TRUE(still) << "the picture of " << lastShot << " never came to rest";
    }

    // A click in the middle of the widget, then the widget's hit in the log.
    // A widget sees the press only in a frame that runs while the button is
    // down, however late that frame comes: the button is released once a
    // picture shows the widget pressed, all but its caption in the dark stamp
    // of its down look.
    void hit(const std::string& widget)
    {
        const Box box = programtest::widgetBox(dataFolder + "/Menus/" + lastMenu + ".ini", widget);
        ASSERT_TRUE(box.found) << widget << " is not in the script of " << lastMenu;
        ASSERT_TRUE(program.press(box.centreX(), box.centreY()));
        const bool pressed = platformtest::waitUntil([&] {
            return program.picture().inkPixels(box.x, box.y, box.width, box.height) > box.width * box.height / 2;
        });
        ASSERT_TRUE(program.release());
        ASSERT_TRUE(pressed) << widget << " on " << lastMenu << " never showed pressed\n" << tail();
        const std::size_t at = program.waitForLog(widget + " was hit", mark);
        ASSERT_NE(at, std::string::npos) << widget << " on " << lastMenu << " was not hit\n" << tail();
        mark = at;
    }

    // "Next Mission" from the office to the briefing: an invitation that is
    // due comes first, and is declined.
    void nextMission()
    {
        ASSERT_NO_FATAL_FAILURE(hit("menuButton1"));
        bool invited = false;
        platformtest::waitUntil([&] {
            const std::string log = program.log();
            invited = log.find("MenuGameInvite: onEntered()", mark) != std::string::npos;
            return invited || log.find("MenuGameStartMission: onEntered()", mark) != std::string::npos;
        });
        if (invited) {
            ASSERT_NO_FATAL_FAILURE(entered("MenuGameInvite"));
            ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
            ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
            ASSERT_NO_FATAL_FAILURE(hit("menuButton1"));
        }
        ASSERT_NO_FATAL_FAILURE(entered("MenuGameStartMission"));
    }

    // Pictures until the widget of the menu shows writing; false when it
    // never does in the test's time.
    bool writes(const std::string& menu, const char* widget)
    {
        const Box box = programtest::widgetBox(dataFolder + "/Menus/" + menu + ".ini", widget);
        return box.found && platformtest::waitUntil([&] {
                   lastPicture = program.picture();
                   return lastPicture.inkPixels(box.x, box.y, box.width, box.height) > 100;
               });
    }

    // From the briefing: the mission flown, its log found by the finish page
    // and booked, with every kill of the log on the report.
    void flyAndBook(const std::string& missionFile, const std::string& logName)
    {
        int kills = -1;
        ASSERT_NO_FATAL_FAILURE(fly(missionFile, logName, kills));
        ASSERT_NO_FATAL_FAILURE(bookFlight(kills));
    }

    // From the briefing of a mission flown: the finish page finds its log and
    // books it, once, with every kill of the log on the report.
    void bookFlight(int kills)
    {
        const std::size_t flown = mark;
        programtest::xdotool("windowfocus " + program.window());
        ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
        ASSERT_NO_FATAL_FAILURE(entered("MenuGameFinishMission"));
        programtest::xdotool("mousemove --window " + program.window() + " 20 20");
        ASSERT_NO_FATAL_FAILURE(reportShows(kills, flown));
        const std::string log = program.log();
        EXPECT_EQ(log.find("MISSION FINISHED: 1", log.find("MISSION FINISHED: 1", flown) + 1), std::string::npos)
            << "booked more than once";
    }

    // Vorn closed, something done meanwhile, started again and the saved
    // career continued: the office of the career as saved.
    void restartAndContinue(const std::function<void()>& meanwhile = nullptr)
    {
        ASSERT_TRUE(program.close());
        EXPECT_EQ(program.waitForExit(), 0) << tail();
        if (meanwhile)
            meanwhile();
        mark = 0;
        ASSERT_TRUE(program.start(VORN_EXECUTABLE));
        ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
        ASSERT_NO_FATAL_FAILURE(hit("menuButton2"));
        ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    }

    // The page is drawn (not the black of a blank frame) and the buttons stand
    // out from the paper where the layout puts them.
    void checkPicture(const std::string& menu)
    {
        const programtest::Picture& picture = lastPicture;
        ASSERT_TRUE(picture.valid()) << lastShot;
        const Colour whole = picture.mean(0, 0, 1024, 768);
        EXPECT_GT(whole.r + whole.g + whole.b, 150) << menu << " draws nothing: " << whole;
        for (const char* button : {"menuButton1", "menuButton4", "menuBack"})
            if (notButtons.count(button) == 0 && standsOut(picture, menu, button) == 0)
                ADD_FAILURE() << menu << " " << button << " looks like the page beside it";
        notButtons.clear();
    }

    // How far the widget's box differs from the page beside it; -1 when the
    // script puts it where there is nothing beside it to compare with.
    int standsOut(const programtest::Picture& picture, const std::string& menu, const char* widget) const
    {
        const Box box = programtest::widgetBox(dataFolder + "/Menus/" + menu + ".ini", widget);
        if (!box.found || box.width < 8 || box.height < 8 || box.x < box.width)
            return -1;
        const Colour inside = picture.mean(box.x, box.y, box.width, box.height);
        const Colour beside = picture.mean(box.x - box.width, box.y, box.width, box.height);
        return inside.distance(beside) > 20 ? 1 : 0;
    }

    // The simulator flies the mission and writes its log, in two files, into
    // its data folder as name + "[0].txt" and "[1].txt": of a few generator
    // seeds the one with the most kills, which it gives back.
    void fly(const std::string& missionFile, const std::string& name, int& kills)
    {
        const std::vector<Plane> planes = planesOf(missionFile);
        ASSERT_GE(planes.size(), 2u) << missionFile;
        std::string flights;
        for (const Plane& plane : planes)
            flights += std::to_string(plane.country) + ";" + plane.type + ";" + plane.name + "\n";
        program.write("flights.txt", flights);
        kills = -1;
        int bestSeed = 1;
        for (int seed = 1; seed <= 4; ++seed) {
            const int found = killsInLog(program.path("scratch") + "/" + std::to_string(seed), seed);
            if (found > kills) {
                kills = found;
                bestSeed = seed;
            }
        }
        ASSERT_EQ(killsInLog(rof + "/data/" + name, bestSeed), kills);
    }

    // The combat report is entered with the log booked, from the log mark
    // from on: every kill of the log on the report, none of its pilots unmapped.
    void reportShows(int kills, std::size_t from)
    {
        ASSERT_NO_FATAL_FAILURE(entered("MenuGameCombatReport"));
        const std::string booked = program.log().substr(from);
        EXPECT_NE(booked.find("MISSION FINISHED: 1"), std::string::npos);
        EXPECT_EQ(booked.find("MATCHING PILOTS: 0"), std::string::npos);
        int shown = 0;
        for (std::size_t at = booked.find("\nKills: "); at != std::string::npos; at = booked.find("\nKills: ", at + 1))
            shown += std::atoi(booked.c_str() + at + 8);
        EXPECT_EQ(shown, kills) << "kills of the report against the kills in the log";
    }

    // Writes the log of the flight (flights.txt) with the generator, as base +
    // "[0].txt" and "[1].txt"; the number of planes shot down in it.
    int killsInLog(const std::string& base, int seed)
    {
        std::filesystem::create_directories(std::filesystem::path(base).parent_path());
        const std::string command = std::string("'") + VORN_MISSIONLOG + "' '" + program.path("flights.txt") + "' '" +
                                    base + "[0].txt' 800 400 " + std::to_string(seed) + " >/dev/null";
        if (std::system(command.c_str()) != 0)
            return -1;
        int kills = 0;
        for (const char* part : {"[0].txt", "[1].txt"}) {
            std::ifstream in(base + part);
            for (std::string line; std::getline(in, line);)
                kills += line.find("AType:3 AID:") != std::string::npos ? 1 : 0;
        }
        return kills;
    }

    std::string tail() const
    {
        const std::string log = program.log();
        return log.size() > 6000 ? log.substr(log.size() - 6000) : log;
    }

    double elapsed() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }

    ProgramRun program;
    std::string prefix;
    std::string rof;
    std::size_t mark = 0;
    int shots = 0;
    std::string shotFolder;
    std::string lastShot;
    programtest::Picture lastPicture;
    std::string lastMenu;
    // Widgets of the next page entered that are no buttons, or hidden ones.
    std::set<std::string> notButtons;
    std::chrono::steady_clock::time_point started;
};

TEST_F(CareerCycleWindowTest, NewCareerMissionReportSaveAndContinue)
{
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    EXPECT_EQ(program.caption(), "Vorn");

    // New career: French service, June 1916.
    ASSERT_NO_FATAL_FAILURE(newCareer("menuButton1", "menuButton2", "item6"));

    // The next mission: the mission file appears in the simulator's folder.
    const std::string missionFile = rof + "/data/Missions/VornMission.Mission";
    ASSERT_NO_FATAL_FAILURE(hit("menuButton1"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameStartMission"));
    EXPECT_NE(program.log().find("Generating mission file"), std::string::npos);
    ASSERT_TRUE(std::filesystem::exists(missionFile)) << tail();
    int kills = -1;
    ASSERT_NO_FATAL_FAILURE(fly(missionFile, "missionReport(1916-06-07_10-00-00)", kills));

    // Back from the flight: the finish-mission screen scans the folder as
    // soon as the window has the input and mouse focus.
    programtest::xdotool("windowfocus " + program.window());
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameFinishMission"));
    programtest::xdotool("mousemove --window " + program.window() + " 20 20");
    ASSERT_NO_FATAL_FAILURE(reportShows(kills, 0));

    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton2"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameViewSquadron"));
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton3"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameTopAces"));
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    const programtest::Picture hubBefore = lastPicture;

    // Save; close the window; start again and continue the career.
    const std::string save = program.path("user/Vorn/Saves/savegame_v03.vorn");
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    // The save is written through a temporary file and renamed when complete.
    EXPECT_TRUE(ProgramRun::waitForFile(save)) << tail();
    ASSERT_TRUE(program.close());
    EXPECT_EQ(program.waitForExit(), 0) << tail();

    mark = 0;
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton2"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    const programtest::Picture hubAfter = lastPicture;
    for (const char* widget : {"date", "squadron", "airport"}) {
        const Box box = programtest::widgetBox(dataFolder + "/Menus/MenuGameMain.ini", widget);
        EXPECT_TRUE(box.found && hubAfter.sameAs(hubBefore, box.x, box.y, box.width, box.height))
            << widget << " differs after continuing the saved career";
    }
    ASSERT_TRUE(program.close());
    EXPECT_EQ(program.waitForExit(), 0) << tail();
    RecordProperty("seconds", static_cast<int>(elapsed()));
}

// Vorn closed between the writing of a mission and its flight: after the
// restart the briefing shows the same mission, and its log is booked as if
// Vorn had never closed. A new career's save then keeps the continued one as
// the backup.
TEST_F(CareerCycleWindowTest, AMissionWrittenBeforeARestartIsBookedAfterIt)
{
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    // English service, December 1915: the career begins on 7 February 1916, when
    // the first British squadron of a type the game has came to France.
    ASSERT_NO_FATAL_FAILURE(newCareer("menuButton2", "menuButton1", nullptr));
    const std::string missionFile = rof + "/data/Missions/VornMission.Mission";
    ASSERT_NO_FATAL_FAILURE(hit("menuButton1"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameStartMission"));
    const std::string mission = testsupport::readFile(missionFile);
    ASSERT_FALSE(mission.empty()) << tail();

    // Back in the office the career is saved, and Vorn is closed.
    const std::string save = program.path("user/Vorn/Saves/savegame_v03.vorn");
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    EXPECT_TRUE(ProgramRun::waitForFile(save)) << tail();
    ASSERT_TRUE(program.close());
    EXPECT_EQ(program.waitForExit(), 0) << tail();

    // Meanwhile the player flies the mission.
    int kills = -1;
    ASSERT_NO_FATAL_FAILURE(fly(missionFile, "missionReport(1915-12-02_10-00-00)", kills));

    // Vorn again, the career continued: the same mission, not a new one.
    mark = 0;
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton2"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    EXPECT_NE(program.log().find("The mission written before Vorn closed is back"), std::string::npos) << tail();
    ASSERT_NO_FATAL_FAILURE(hit("menuButton1"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameStartMission"));
    EXPECT_EQ(program.log().find("Generating mission file"), std::string::npos) << "a mission was written anew";
    EXPECT_EQ(testsupport::readFile(missionFile), mission);
    const programtest::Picture kept = lastPicture;
    const Box note = programtest::widgetBox(dataFolder + "/Menus/MenuGameStartMission.ini", "note");
    EXPECT_GT(kept.inkPixels(note.x, note.y, note.width, note.height), 100) << "the page says the mission was kept";
    EXPECT_EQ(standsOut(kept, "MenuGameStartMission", "menuButton5"), 1) << "no way to say it was not flown";

    // Its log is booked, once, with every kill.
    ASSERT_NO_FATAL_FAILURE(bookFlight(kills));

    // Saved on the way back to the title.
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    const std::string continued = testsupport::readFile(save);
    ASSERT_FALSE(continued.empty());

    // A new career looked at and saved: the continued one is kept beside it.
    ASSERT_NO_FATAL_FAILURE(newCareer("menuButton1", "menuButton1", nullptr));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    EXPECT_NE(program.waitForLog("The save of another career is kept as", mark), std::string::npos) << tail();
    EXPECT_EQ(testsupport::readFile(save + ".bak"), continued);
    EXPECT_NE(testsupport::readFile(save), continued);
    ASSERT_TRUE(program.close());
    EXPECT_EQ(program.waitForExit(), 0) << tail();
    RecordProperty("seconds", static_cast<int>(elapsed()));
}

// After a restart the kept mission comes back; "Not flown" writes one with
// another flight; the file of the kept mission, deleted while Vorn was
// closed, is written again when the briefing shows it, and its log is booked
// once. Each save in the office says that it was made.
TEST_F(CareerCycleWindowTest, AKeptMissionWhoseFileWentIsWrittenAgainAndNotFlownDrawsAnother)
{
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    // French service, December 1915: the shortest war before the first day.
    ASSERT_NO_FATAL_FAILURE(newCareer("menuButton1", "menuButton1", nullptr));
    const std::string missionFile = rof + "/data/Missions/VornMission.Mission";
    const std::string save = program.path("user/Vorn/Saves/savegame_v03.vorn");
    ASSERT_NO_FATAL_FAILURE(nextMission());
    const std::string first = testsupport::readFile(missionFile);
    ASSERT_FALSE(first.empty()) << tail();
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    EXPECT_TRUE(ProgramRun::waitForFile(save)) << tail();
    EXPECT_TRUE(writes("MenuGameMain", "note")) << "the save is not said";
    EXPECT_TRUE(lastPicture.save(shotFolder + "/saved.png"));

    // The kept mission is back; the player did not fly it.
    ASSERT_NO_FATAL_FAILURE(restartAndContinue());
    ASSERT_NO_FATAL_FAILURE(nextMission());
    EXPECT_EQ(program.log().find("Generating mission file"), std::string::npos) << "a mission was written anew";
    EXPECT_EQ(testsupport::readFile(missionFile), first);
    const std::size_t before = mark;
    ASSERT_NO_FATAL_FAILURE(hit("menuButton5"));
    ASSERT_NE(program.waitForLog("Generating mission file", before), std::string::npos) << tail();
    ASSERT_TRUE(platformtest::waitUntil([&] { return testsupport::readFile(missionFile) != first; }));
    const std::string second = testsupport::readFile(missionFile);
    program.write("first.Mission", first);
    std::vector<std::string> planesBefore;
    std::vector<std::string> planesAfter;
    for (const Plane& plane : planesOf(program.path("first.Mission")))
        planesBefore.push_back(plane.name + " " + plane.type);
    for (const Plane& plane : planesOf(missionFile))
        planesAfter.push_back(plane.name + " " + plane.type);
    ASSERT_GE(planesBefore.size(), 2u);
    EXPECT_NE(planesAfter, planesBefore) << "Not flown wrote the same flight again";
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    EXPECT_TRUE(writes("MenuGameMain", "note")) << "the save is not said";

    // Vorn closed, the mission file deleted: the briefing writes it again from
    // the kept mission, says so, and its log is booked once.
    ASSERT_NO_FATAL_FAILURE(restartAndContinue([&] { std::filesystem::remove(missionFile); }));
    ASSERT_NO_FATAL_FAILURE(nextMission());
    EXPECT_NE(program.log().find(" was missing for the kept mission: written again"), std::string::npos) << tail();
    EXPECT_EQ(program.log().find("Generating mission file"), std::string::npos) << "a mission was written anew";
    EXPECT_EQ(testsupport::readFile(missionFile), second);
    const Box note = programtest::widgetBox(dataFolder + "/Menus/MenuGameStartMission.ini", "note");
    EXPECT_GT(lastPicture.inkPixels(note.x, note.y, note.width, note.height), 100) << "the page says nothing";
    ASSERT_NO_FATAL_FAILURE(flyAndBook(missionFile, "missionReport(1915-12-03_10-00-00)"));
    ASSERT_TRUE(program.close());
    EXPECT_EQ(program.waitForExit(), 0) << tail();
    RecordProperty("seconds", static_cast<int>(elapsed()));
}

// Saved, then a mission flown and booked and the next one written, then the
// window closed without a save: after the restart the office says that the
// mission written after the save was not kept with it, the log says why, and
// the briefing writes a new mission.
TEST_F(CareerCycleWindowTest, AMissionWrittenAfterTheLastSaveIsSaidAfterARestart)
{
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    ASSERT_NO_FATAL_FAILURE(newCareer("menuButton1", "menuButton1", nullptr));
    const std::string missionFile = rof + "/data/Missions/VornMission.Mission";
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    EXPECT_TRUE(ProgramRun::waitForFile(program.path("user/Vorn/Saves/savegame_v03.vorn"))) << tail();
    ASSERT_NO_FATAL_FAILURE(nextMission());
    ASSERT_NO_FATAL_FAILURE(flyAndBook(missionFile, "missionReport(1915-12-04_10-00-00)"));
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    ASSERT_NO_FATAL_FAILURE(nextMission());

    ASSERT_NO_FATAL_FAILURE(restartAndContinue());
    const std::string log = program.log();
    EXPECT_NE(log.find("after the career was last saved"), std::string::npos) << tail();
    EXPECT_EQ(log.find("is booked in the career already"), std::string::npos) << tail();
    EXPECT_TRUE(writes("MenuGameMain", "note")) << "the office says nothing of the mission";
    EXPECT_TRUE(lastPicture.save(shotFolder + "/unsaved.png"));
    ASSERT_NO_FATAL_FAILURE(nextMission());
    EXPECT_NE(program.log().find("Generating mission file"), std::string::npos) << tail();
    ASSERT_TRUE(program.close());
    EXPECT_EQ(program.waitForExit(), 0) << tail();
    RecordProperty("seconds", static_cast<int>(elapsed()));
}

// The flight flown and booked, the window killed before any save: after the
// restart the same mission is given back and the flight booked, once, in the
// window that books it now. Saved then, the booking stands in the save and in
// the kept mission's file, and the next start writes a new mission.
TEST_F(CareerCycleWindowTest, AFlightBookedButNeverSavedIsBookedAfterARestart)
{
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    ASSERT_NO_FATAL_FAILURE(newCareer("menuButton1", "menuButton1", nullptr));
    const std::string missionFile = rof + "/data/Missions/VornMission.Mission";
    const std::string pending = program.path("user/Vorn/Saves/pendingmission.txt");
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    EXPECT_TRUE(ProgramRun::waitForFile(program.path("user/Vorn/Saves/savegame_v03.vorn"))) << tail();
    ASSERT_NO_FATAL_FAILURE(nextMission());
    const std::string mission = testsupport::readFile(missionFile);
    int kills = -1;
    ASSERT_NO_FATAL_FAILURE(fly(missionFile, "missionReport(1915-12-04_10-00-00)", kills));
    ASSERT_NO_FATAL_FAILURE(bookFlight(kills));
    const std::string kept = testsupport::readFile(pending);
    EXPECT_EQ(kept.find("\nsaved "), std::string::npos) << "no save holds the booking";

    // Killed before any save.
    ASSERT_TRUE(program.sendSignal(SIGKILL));
    program.waitForExit();
    EXPECT_EQ(program.endingSignal(), SIGKILL);
    mark = 0;
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton2"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    EXPECT_NE(program.log().find("The mission written before Vorn closed is back"), std::string::npos) << tail();
    ASSERT_NO_FATAL_FAILURE(nextMission());
    EXPECT_EQ(program.log().find("Generating mission file"), std::string::npos) << "a mission was written anew";
    EXPECT_EQ(testsupport::readFile(missionFile), mission);
    ASSERT_NO_FATAL_FAILURE(bookFlight(kills));

    // Saved on the way back to the title: the kept mission's file names the log.
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    EXPECT_EQ(testsupport::readFile(pending),
              kept.substr(0, kept.size() - 4) + "saved missionReport(1915-12-04_10-00-00)[0].txt\nend\n");
    ASSERT_NO_FATAL_FAILURE(restartAndContinue());
    EXPECT_EQ(program.log().find("The mission written before Vorn closed is back"), std::string::npos) << tail();
    ASSERT_NO_FATAL_FAILURE(nextMission());
    EXPECT_NE(program.log().find("Generating mission file"), std::string::npos) << tail();
    ASSERT_TRUE(program.close());
    EXPECT_EQ(program.waitForExit(), 0) << tail();
    RecordProperty("seconds", static_cast<int>(elapsed()));
}

// A file where the folder of the saves should be stops a save for root as for
// a player: "Save and back to the title" says why and where and stays in the
// office, until the way is clear.
TEST_F(CareerCycleWindowTest, AFailedSaveSaysWhyAndStaysInTheOffice)
{
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    ASSERT_NO_FATAL_FAILURE(newCareer("menuButton2", "menuButton1", nullptr));
    program.write("user/Vorn/Saves", "not a folder");

    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    const std::size_t failed = program.waitForLog("Could not write the save game", mark);
    ASSERT_NE(failed, std::string::npos) << tail();
    // The next frames draw the reason and the file in the office: pictures
    // until both show.
    const std::string shot = shotFolder + "/failed-save.png";
    int shown = 0;
    programtest::Picture office;
    platformtest::waitUntil([&] {
        office = program.picture();
        shown = 0;
        for (const char* written : {"problem", "problemFile"}) {
            const Box box = programtest::widgetBox(dataFolder + "/Menus/MenuGameMain.ini", written);
            shown += office.inkPixels(box.x, box.y, box.width, box.height) > 100 ? 1 : 0;
        }
        return shown == 2 || !office.valid();
    });
    ASSERT_TRUE(office.valid()) << tail();
    EXPECT_TRUE(office.save(shot)) << shot;
    EXPECT_EQ(shown, 2) << "the reason or the file is not on the page";
    ASSERT_NO_FATAL_FAILURE(hit("menuButton2"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameViewSquadron"));
    EXPECT_EQ(program.log().find("MenuMain: onEntered()", failed), std::string::npos) << "left the office unsaved";

    // The folder can be made again: the save is written and the title follows.
    std::filesystem::remove(program.path("user/Vorn/Saves"));
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    EXPECT_TRUE(std::filesystem::is_regular_file(program.path("user/Vorn/Saves/savegame_v03.vorn")));
    ASSERT_TRUE(program.close());
    EXPECT_EQ(program.waitForExit(), 0) << tail();
    RecordProperty("seconds", static_cast<int>(elapsed()));
}

// The screens off the career cycle: both notifications, the pages of a
// missing and of an unreadable save, the settings with their preference
// switches, the months of 1918.
TEST_F(CareerCycleWindowTest, NotificationsBlackScreenAndSettings)
{
    // No simulator anywhere: the title sends the player to the install notice.
    program.unset("WINEPREFIX");
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    ASSERT_NO_FATAL_FAILURE(entered("MenuNotificationInstallDir"));
    ASSERT_TRUE(program.close());
    EXPECT_EQ(program.waitForExit(), 0) << tail();

    // The simulator found, but its mission text log switched off.
    program.setEnv("WINEPREFIX", prefix);
    program.write("prefix/drive_c/Games/Rise of Flight/data/startup.cfg", "mission_text_log = 0\r\n");
    mark = 0;
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    ASSERT_NO_FATAL_FAILURE(entered("MenuNotificationMissionTextLog"));
    ASSERT_TRUE(program.close());
    EXPECT_EQ(program.waitForExit(), 0) << tail();

    // Switched on, as the notice tells the player to do.
    program.write("prefix/drive_c/Games/Rise of Flight/data/startup.cfg", "mission_text_log = 1\r\n");
    mark = 0;
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton2"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuNoSavedCareer"));
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    // A save that is no save is another matter: it could not be read.
    program.write("user/Vorn/Saves/savegame_v03.vorn", "no career in here");
    ASSERT_NO_FATAL_FAILURE(hit("menuButton2"));
    ASSERT_NO_FATAL_FAILURE(entered("BlackScreen"));
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));

    // Each settings click rewrites the preference file with the switch off.
    const std::string prefs = program.path("user/Vorn/prefs.dat");
    ASSERT_NO_FATAL_FAILURE(hit("menuButton3"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuConfigurationMaps"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton1"));
    EXPECT_TRUE(ProgramRun::waitForFile(prefs)) << tail();
    ASSERT_NO_FATAL_FAILURE(hit("menuButton3"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuConfigurationPlanes1"));
    ASSERT_NO_FATAL_FAILURE(hit("item1"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuConfigurationPlanes2"));
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    const std::string stored = testsupport::readFile(prefs);
    for (const char* key : {"mapWestern", "dh2"}) {
        const std::string record = std::string(key) + '\0' + std::string("\x02\0\0\0", 4) + "0" + '\0';
        EXPECT_NE(stored.find(record), std::string::npos) << key << " is not stored as off";
    }

    // A German career from 1918 offers January to October.
    ASSERT_NO_FATAL_FAILURE(hit("menuButton1"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuNewService"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton3"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuNewYear"));
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuNewMonth1918"));
    ASSERT_TRUE(program.close());
    EXPECT_EQ(program.waitForExit(), 0) << tail();
    RecordProperty("seconds", static_cast<int>(elapsed()));
}

// A mission file that cannot be written: the briefing says why and where,
// shows no flight and offers no way on, until a mission is written.
TEST_F(CareerCycleWindowTest, UnwritableMissionFileShowsTheReasonAndNoWayOn)
{
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    ASSERT_NO_FATAL_FAILURE(entered("MenuMain"));
    // English service, December 1915: the career begins on 7 February 1916, when
    // the first British squadron of a type the game has came to France.
    ASSERT_NO_FATAL_FAILURE(newCareer("menuButton2", "menuButton1", nullptr));

    // A folder where the mission file must go.
    const std::string missionFile = rof + "/data/Missions/VornMission.Mission";
    std::filesystem::create_directories(missionFile);
    ASSERT_NO_FATAL_FAILURE(hit("menuButton1"));
    notButtons = {"menuButton4"};
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameStartMission"));
    EXPECT_NE(program.log().find("No mission written: The mission file could not be written: Is a directory. " +
                                 missionFile),
              std::string::npos)
        << tail();
    EXPECT_FALSE(std::filesystem::is_regular_file(missionFile));
    const programtest::Picture failed = lastPicture;
    const std::string script = dataFolder + "/Menus/MenuGameStartMission.ini";
    for (const char* written : {"problem", "problemFile"}) {
        const Box box = programtest::widgetBox(script, written);
        EXPECT_GT(failed.inkPixels(box.x, box.y, box.width, box.height), 100) << written << " shows nothing";
    }
    EXPECT_EQ(standsOut(failed, "MenuGameStartMission", "menuButton4"), 0) << "the way on is still drawn";

    // A click where the way on was does nothing: the click on the way back
    // after it is seen, and nothing before it.
    const Box start = programtest::widgetBox(script, "menuButton4");
    ASSERT_TRUE(program.click(start.centreX(), start.centreY()));
    const std::size_t before = mark;
    ASSERT_NO_FATAL_FAILURE(hit("menuBack"));
    const std::string between = program.log().substr(before, mark - before);
    EXPECT_EQ(between.find("menuButton4 was hit"), std::string::npos) << between;
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameMain"));
    EXPECT_EQ(program.log().find("MenuGameFinishMission: onEntered()"), std::string::npos);

    // Once the file can be written, the briefing and its way on are back.
    std::filesystem::remove(missionFile);
    ASSERT_NO_FATAL_FAILURE(hit("menuButton1"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameStartMission"));
    EXPECT_TRUE(std::filesystem::exists(missionFile)) << tail();
    const programtest::Picture written = lastPicture;
    EXPECT_EQ(standsOut(written, "MenuGameStartMission", "menuButton4"), 1);
    ASSERT_NO_FATAL_FAILURE(hit("menuButton4"));
    ASSERT_NO_FATAL_FAILURE(entered("MenuGameFinishMission"));
    ASSERT_TRUE(program.close());
    EXPECT_EQ(program.waitForExit(), 0) << tail();
    RecordProperty("seconds", static_cast<int>(elapsed()));
}

} // namespace
