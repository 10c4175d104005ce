// A real window of the program driven as a player drives it: the built
// program under Xvfb, X clicks on the buttons where the menu scripts put them,
// a fake simulator in a fake Wine prefix found through the registry.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "support/Files.h"

namespace careerwindow {

using programtest::Box;
using programtest::Colour;
using programtest::ProgramRun;

inline const std::string dataFolder = std::string(ZEL_SOURCE_DIR) + "/data";
inline const std::string screenshots = VORN_SCREENSHOTS;

struct Plane {
    std::string name;
    std::string type;
    int country = 0;
};

// The planes the program wrote for the career's pilots ("Desc" names the
// pilot), in file order: the player's first, as the log generator wants it.
inline std::vector<Plane> planesOf(const std::string& missionFile)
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
            // Beside "Decline" stands "Accept", not the page.
            notButtons.insert("menuButton4");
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

} // namespace careerwindow
