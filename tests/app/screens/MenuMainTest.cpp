#include "screens/MenuMain.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CareerScreensFixture.h"
#include "platform/HostileFiles.h"
#include "career/Database.h"
#include "career/MissionGenerator.h"
#include "career/PendingMission.h"
#include "career/SaveGame.h"

namespace {

using careerscreens::CareerScreensFixture;

class MenuMainTest : public CareerScreensFixture {
protected:
    void SetUp() override
    {
        CareerScreensFixture::SetUp();
        menu = makeMenu("MenuMain", {"menuButton1", "menuButton2", "menuButton3"});
    }

    // The check lines go to standard error unconditionally, not through the log.
    std::string enterCapturing()
    {
        testing::internal::CaptureStderr();
        enter(menu);
        return testing::internal::GetCapturedStderr();
    }

    zel::HandledMenu* menu = nullptr;
};

TEST_F(MenuMainTest, StartupConfigurationDecidesTheNotification)
{
    struct Case {
        const char* content;  // nullptr: no file
        const char* next;
        const char* exists;
        const char* value;
    };
    const Case cases[] = {
        {"mission_text_log = 1\r\n", "", "1", "1"},
        {"MISSION_TEXT_LOG=1\n", "", "1", "1"},
        {"\t  mission_text_log \t= 2\r\n", "", "1", "2"},
        {"mission_text_log = -1", "", "1", "-1"},
        {"mission_text_log =   7abc", "", "1", "7"},
        {"mission_text_log = 0\r\n", "MenuNotificationMissionTextLog", "1", "0"},
        {"mission_text_log =\r\n", "MenuNotificationMissionTextLog", "1", "0"},
        {"mission_text_log = on\r\n", "MenuNotificationMissionTextLog", "1", "0"},
        {"mission_text_log\r\n", "MenuNotificationMissionTextLog", "1", "0"},
        {"mission_text_log = 1\r\nmission_text_log = 0\r\n", "MenuNotificationMissionTextLog", "1", "0"},
        {"mission_text_log = 0\r\nmission_text_log = 1\r\n", "", "1", "1"},
        // A UTF-8 editor's byte-order mark before the first key.
        {"\xEF\xBB\xBFmission_text_log = 1\r\n", "", "1", "1"},
        {"\xEF\xBB\xBFmission_text_log = 0\r\n", "MenuNotificationMissionTextLog", "1", "0"},
        {"\xEF\xBB\xBF", "MenuNotificationInstallDir", "0", "0"},
        {"graphics = 1\r\nmission_text_logs = 1\r\n", "MenuNotificationMissionTextLog", "1", "0"},
        {"", "MenuNotificationInstallDir", "0", "0"},
        {"\r\n\r\n", "MenuNotificationInstallDir", "0", "0"},
        {nullptr, "MenuNotificationInstallDir", "0", "0"},
    };
    MenuMain screen;
    for (const Case& c : cases) {
        const std::string label = c.content ? c.content : "(no file)";
        std::filesystem::remove(rof + "/data/startup.cfg");
        if (c.content)
            write("RoF/data/startup.cfg", c.content);
        menu->setNextState(zel::String(""));
        const std::string out = enterCapturing();
        EXPECT_EQ(next(menu), c.next) << label;
        EXPECT_NE(out.find("CHECKING FILE: " + rof + "\\data\\startup.cfg\n"), std::string::npos) << out;
        EXPECT_NE(out.find(std::string("FILE EXISTS: ") + c.exists + "\nMISSION_TEXT_LOG: " + c.value + "\n"),
                  std::string::npos)
            << label << "\n" << out;
        menu->onLeave();
    }
}

TEST_F(MenuMainTest, MatchingLinesAreEchoedTrimmed)
{
    write("RoF/data/startup.cfg", "  detail = 3\r\n\tMission_Text_Log = 1 \t\r\n");
    MenuMain screen;
    const std::string out = enterCapturing();
    EXPECT_NE(out.find("startup.cfg: Mission_Text_Log = 1\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("startup.cfg: detail"), std::string::npos) << out;
}

// The real file is a few kilobytes: of a huge one only the head is read, so a
// key far behind it is not seen, and the title stays quick.
TEST_F(MenuMainTest, OnlyTheHeadOfAHugeConfigurationIsRead)
{
    const std::string filler(8 * 1024 * 1024, 'x');
    MenuMain screen;
    struct Case {
        std::string content;
        const char* next;
    };
    const Case cases[] = {
        {"mission_text_log = 1\r\n" + filler + "\r\n", ""},
        {"graphics = 1\r\n" + filler + "\r\nmission_text_log = 1\r\n", "MenuNotificationMissionTextLog"},
    };
    for (const Case& c : cases) {
        write("RoF/data/startup.cfg", c.content);
        menu->setNextState(zel::String(""));
        const std::string out = enterCapturing();
        EXPECT_EQ(next(menu), c.next) << out.substr(0, 200);
        menu->onLeave();
    }
}

// Without a simulator folder the file is looked for in the working folder.
TEST_F(MenuMainTest, NoSimulatorFolderReadsTheWorkingFolder)
{
    useSimulator(false);
    MenuMain screen;
    std::string out = enterCapturing();
    EXPECT_NE(out.find("CHECKING FILE: data\\startup.cfg\n"), std::string::npos) << out;
    EXPECT_EQ(next(menu), "MenuNotificationInstallDir");
    menu->onLeave();

    write("data/startup.cfg", "mission_text_log=1\r\n");
    menu->setNextState(zel::String(""));
    out = enterCapturing();
    EXPECT_EQ(next(menu), "");
}

TEST_F(MenuMainTest, ContinueLoadsTheSaveOrSaysWhyNot)
{
    const int squadron = addSquadron(102, "Bailleul");
    db->playerPilot = addPilot(squadron, "Albert Ball", 44);
    setDate(1917, 5, 6);
    ASSERT_TRUE(SaveGame::store(*db, "Saves/savegame_v03.vorn"));
    db->pilots.clear();
    db->squadrons.clear();
    setDate(1915, 12, 1);

    MenuMain screen;
    enterCapturing();
    hit(menu, "menuButton2");
    EXPECT_EQ(next(menu), "MenuGameMain");
    ASSERT_EQ(db->pilots.size(), 1u);
    EXPECT_EQ(std::string(db->pilots[0].name), "Albert Ball");
    EXPECT_EQ(db->month, 5);

    // Other buttons leave the named menu and the career alone.
    menu->setNextState(zel::String(""));
    for (const char* other : {"menuButton1", "menuButton3"})
        hit(menu, other);
    EXPECT_EQ(next(menu), "");

    struct Case {
        const char* what;
        const char* bytes;  // nullptr: no file
        const char* next;
    };
    const Case cases[] = {
        {"no save", nullptr, "MenuNoSavedCareer"},
        {"not a save", "this is no save game", "BlackScreen"},
        {"cut short", "VORN\x02\0\0\0\x01", "BlackScreen"},
        {"empty file", "", "BlackScreen"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(saveGamePath());
        if (c.bytes)
            write("appdata/Vorn/Saves/savegame_v03.vorn", c.bytes);
        menu->setNextState(zel::String(""));
        testing::internal::CaptureStderr();
        hit(menu, "menuButton2");
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(next(menu), c.next) << c.what;
    }
}

// A FIFO, a device or a folder in place of the start-up file or the save:
// the title answers at once, as for a file that says nothing or no save.
TEST_F(MenuMainTest, HostileFilesLeaveTheTitleAtOnce)
{
    MenuMain screen;
    hostile::expectRefusedPromptly(
        rof + "/data/startup.cfg", 0,
        [this] {
            menu->setNextState(zel::String(""));
            enter(menu);
            menu->onLeave();
            return next(menu) == "MenuNotificationInstallDir";
        },
        {hostile::fifo, hostile::deviceLink, hostile::folder});

    write("RoF/data/startup.cfg", "mission_text_log = 1\r\n");
    enter(menu);
    std::filesystem::create_directories(folder + "/appdata/Vorn/Saves");
    hostile::expectRefusedPromptly(
        saveGamePath(), std::uint64_t(1) << 30,
        [this] {
            menu->setNextState(zel::String(""));
            hit(menu, "menuButton2");
            return next(menu) == "BlackScreen";
        },
        {hostile::fifo, hostile::deviceLink, hostile::overBound});
}

// A mission kept beside the save comes back with the career it was written
// for; one of another career is said on the next briefing.
TEST_F(MenuMainTest, ContinueBringsBackTheMissionKeptForTheCareer)
{
    const int squadron = addSquadron(102, "Bailleul");
    db->playerPilot = addPilot(squadron, "Albert Ball", 44);
    addPilot(squadron, "Cecil Lewis", 8);
    setDate(1917, 5, 6);
    ASSERT_TRUE(SaveGame::store(*db, "Saves/savegame_v03.vorn"));
    MissionGenerator generator;
    FlightEntry entry;
    entry.pilot = db->playerPilot;
    entry.name = zel::String("Albert Ball");
    entry.country = 102;
    entry.kills = 44;
    entry.squadron = squadron;
    entry.aircraftType = zel::String("se5a");
    generator.flights = {entry};

    struct Case {
        const char* what;
        const char* firstPilot;  // the name of the career's first pilot when the mission was kept
        bool resumed;
        const char* notice;
    };
    const Case cases[] = {
        {"its own career", "Albert Ball", true, ""},
        {"another career", "Mick Mannock", false, "was for another career"},
    };
    for (const Case& c : cases) {
        setField(db->pilots[0].name, c.firstPilot);
        ASSERT_TRUE(PendingMission::store(*db, generator)) << c.what;
        setField(db->pilots[0].name, "Albert Ball");
        generator.flights.clear();
        generator.notice = zel::String("");
        MenuMain screen;
        enterCapturing();
        testing::internal::CaptureStderr();
        hit(menu, "menuButton2");
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(next(menu), "MenuGameMain") << c.what;
        EXPECT_EQ(generator.resumed, c.resumed) << c.what;
        EXPECT_EQ(generator.flights.size(), c.resumed ? 1u : 0u) << c.what;
        EXPECT_NE(generator.notice.getText().find(c.notice), std::string::npos) << c.what;
        EXPECT_EQ(generator.notice.isEmpty(), *c.notice == '\0') << c.what;
        generator.flights = {entry};
        menu->onLeave();
        menu->setNextState(zel::String(""));
    }
}

} // namespace
