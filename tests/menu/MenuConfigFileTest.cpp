/*
 * Writes small menu scripts into a scratch folder, runs them and checks what they do. Loading
 * turns a script into labelled lines, with includes put in place, and headers divide these into
 * blocks; runEvent() picks a block by its event name and carries out its lines on a menu. Script
 * errors go to standard error, so many tests compare that captured text, while others look at the
 * menu, the layout definitions or the controller afterwards. MenuCommandsTest extends the loading
 * fixture for the single commands.
 */
#include "menu/MenuConfigFile.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "layout/LayoutHandler.h"
#include "layout/WidgetDefinition.h"
#include "foundation/Log.h"
#include "layout/Theme.h"
#include "layout/ThemeHandler.h"
#include "menu/HandledMenu.h"
#include "online/IPhoneEnvHandler.h"
#include "online/SyncHandler.h"
#include "widgets/ControllerMultipleButtons.h"
#include "platform/HostileFiles.h"
#include "platform/TestSupport.h"
#include "platform/WholeFile.h"
#include "platform/Window.h"
#include "platform/XvfbFixture.h"
#include "render/ImageHandler.h"
#include "render/Raster.h"
#include "render/ReaderTestSupport.h"
#include "support/Files.h"
#include "support/ScopedEnv.h"
#include "support/ScopedWorkingFolder.h"
#include "support/ScratchFolder.h"

namespace {

using testsupport::ScopedWorkingFolder;
using testsupport::ScratchFolder;

// Scripts live in a scratch working folder, since includes are opened
// relative to the working folder.
class MenuConfigFileTest : public ::testing::Test {
protected:
    MenuConfigFileTest()
        : here(folder.path)
        , menu("ScriptTestMenu", false)
    {
        ::mkdir((folder / "Menus").c_str(), 0755);
    }

    void write(const std::string& name, const std::string& text) { testsupport::writeFile(folder / name, text); }

    // What running the block printed beside the log (with the log's own
    // lines where asked), and its result.
    std::string run(zel::MenuConfigFile& script, const std::string& event, bool* result = nullptr,
                    bool withLog = false)
    {
        // With the log off, only what the script reader itself prints is captured, so tests can
        // compare the output as a whole string without stamps or lines from other parts of the
        // engine.
        if (!withLog)
            zel::Log::disable();
        ::testing::internal::CaptureStderr();
        const bool ran = script.runEvent(event.c_str(), &menu);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        // Switched on again in either case, so that a quiet run does not silence the log for the
        // code after it.
        zel::Log::enable();
        if (result != nullptr)
            *result = ran;
        return printed;
    }

    std::string runLine(const std::string& line)
    {
        write("Menus/Line.ini", ".init:\n" + line + "\n");
        zel::MenuConfigFile script;
        EXPECT_TRUE(script.load("Menus/Line.ini"));
        return run(script, "init");
    }

    // Comes before the working-folder guard because that is built from its path, and is destroyed
    // after it.
    ScratchFolder folder;
    ScopedWorkingFolder here;
    zel::HandledMenu menu;
};

TEST_F(MenuConfigFileTest, LabelsCountEveryDeliveredLineButNotEmptyOnes)
{
    // Line 2 is blanks only, line 3 a comment after blanks; the empty lines
    // between CR LF pairs are not delivered and do not count.
    write("Menus/Main.ini", ".init:\r\n   \r\n   # note\r\n\r\n\r\n  setlayout main  \r\n\tsetlayout x\n.onEnter:");
    zel::MenuConfigFile script;
    ASSERT_TRUE(script.load("Menus/Main.ini"));

    struct Stored {
        const char* line;
        const char* label;
    };
    // Skipped lines still use up a number: setlayout main is the second line stored but is
    // labelled 4. The label is not the line an editor shows either, which would be 6, as the two
    // empty lines are left out. Blanks are trimmed at both ends, but a leading tab stays in the
    // stored text.
    const Stored expected[] = {
        {".init:", "Menus/Main.ini:1"},
        {"setlayout main", "Menus/Main.ini:4"},
        {"\tsetlayout x", "Menus/Main.ini:5"},
        {".onEnter:", "Menus/Main.ini:6"},
    };
    ASSERT_EQ(script.getLineCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(script.getLine(i), expected[i].line) << i;
        EXPECT_EQ(script.getLabel(i), expected[i].label) << i;
    }
    // A block's start is its header and its end is its last line, both included. Block 0 is the
    // header with two lines, 0 to 2; block 1 is a header with nothing under it, so start and end
    // are both 3.
    ASSERT_EQ(script.getBlockCount(), 2);
    EXPECT_EQ(script.getBlockStart(0), 0);
    EXPECT_EQ(script.getBlockEnd(0), 2);
    EXPECT_EQ(script.getBlockStart(1), 3);
    EXPECT_EQ(script.getBlockEnd(1), 3);
    EXPECT_EQ(script.getFileName(), "Menus/Main.ini");
}

TEST_F(MenuConfigFileTest, IncludedLinesRunWhereTheIncludeStands)
{
    // Words such as first and last are no commands, so each line that runs reports itself as a
    // syntax error under its own label. The printed text is therefore a trace of which lines ran
    // and in what order.
    write("Menus/Main.ini",
          "include Menus/Early.ini\n"
          ".init:\n"
          "first\n"
          "include \"Menus/Middle.ini\"\n"
          "last\n"
          ".onenter:\n"
          "own\n");
    write("Menus/Middle.ini", "# comment\nmiddle\n");
    write("Menus/Early.ini", ".onleave:\nearly\n");
    zel::MenuConfigFile script;
    ASSERT_TRUE(script.load("Menus/Main.ini"));
    EXPECT_EQ(script.getFileName(), "Menus/Main.ini");

    EXPECT_EQ(run(script, "init"), "Syntax Error: Menus/Main.ini:3 first\n"
                                   "Syntax Error: Menus/Middle.ini:2 middle\n"
                                   "Syntax Error: Menus/Main.ini:5 last\n");
    EXPECT_EQ(run(script, "onenter"), "Syntax Error: Menus/Main.ini:7 own\n");
    // An include before the first header still brings its blocks in.
    EXPECT_EQ(run(script, "onleave"), "Syntax Error: Menus/Early.ini:2 early\n");
}

TEST_F(MenuConfigFileTest, IncludesResolveAgainstTheWorkingFolderOnly)
{
    // Bare.ini stands in the working folder and is found. Sub.ini stands only beside the including
    // script, which is not searched. The missing include neither fails the load nor prints
    // anything when the block runs.
    write("Menus/Main.ini", ".init:\ninclude Bare.ini\ninclude Sub.ini\n");
    write("Bare.ini", "bare\n");
    write("Menus/Sub.ini", "sub\n");
    zel::MenuConfigFile script;
    ASSERT_TRUE(script.load("Menus/Main.ini"));
    EXPECT_EQ(run(script, "init"), "Syntax Error: Bare.ini:1 bare\n");
}

TEST_F(MenuConfigFileTest, SelfIncludesAndDeepChainsAreRefused)
{
    write("Menus/Self.ini", ".init:\nbefore\ninclude Menus/Self.ini\nafter\n");
    // This loop goes through two files and uses other spellings: menus\b.ini still opens
    // Menus/b.ini, and ./Menus/A.ini is still recognised as the file that the chain began with.
    write("Menus/A.ini", ".init:\na\ninclude menus\\b.ini\n");
    write("Menus/b.ini", "b\ninclude ./Menus/A.ini\n");
    // Longer than the limit, so that the depth check ends the chain and not the include in the
    // last file, which names a file that is never written.
    const int chain = zel::MenuConfigFile::maxIncludeDepth + 4;
    for (int i = 0; i < chain; ++i)
        write("Menus/C" + std::to_string(i) + ".ini",
              (i == 0 ? ".init:\n" : "") + std::string("c") + std::to_string(i) + "\ninclude Menus/C" +
                  std::to_string(i + 1) + ".ini\n");

    struct Case {
        const char* file;
        const char* loadMessage;
        int lines;
    };
    // C0 is the script itself at depth 0, so the file numbered maxIncludeDepth is the last one
    // read. The include on its second line is the one refused, and the message names the file it
    // asked for.
    const std::string deepLabel = "Menus/C" + std::to_string(zel::MenuConfigFile::maxIncludeDepth) + ".ini:2";
    const std::string deepName = "Menus/C" + std::to_string(zel::MenuConfigFile::maxIncludeDepth + 1) + ".ini";
    const std::string deepMessage = "Syntax Error ('" + deepName + "'): include nested too deep: " + deepLabel +
                                    " include " + deepName + "\n";
    // An include line is stored like any other, whether it was followed or refused. Self.ini keeps
    // its four lines, and A.ini has three of its own plus two from b.ini. In the chain each file
    // read gives two lines, and C0 adds the header.
    const Case cases[] = {
        {"Menus/Self.ini",
         "Syntax Error ('Menus/Self.ini'): file includes itself: Menus/Self.ini:3 include Menus/Self.ini\n", 4},
        {"Menus/A.ini",
         "Syntax Error ('./Menus/A.ini'): file includes itself: menus\\b.ini:2 include ./Menus/A.ini\n", 5},
        {"Menus/C0.ini", deepMessage.c_str(), 2 * (zel::MenuConfigFile::maxIncludeDepth + 1) + 1},
    };
    for (const Case& c : cases) {
        zel::MenuConfigFile script;
        ::testing::internal::CaptureStderr();
        // A refused include is reported but does not fail the load; the lines around it stay
        // usable.
        EXPECT_TRUE(script.load(c.file));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.loadMessage) << c.file;
        EXPECT_EQ(script.getLineCount(), c.lines) << c.file;
        EXPECT_EQ(script.getFileName(), c.file);
    }
}

TEST_F(MenuConfigFileTest, BlocksAreChosenByTheirHeader)
{
    // The first line stands before any header and so belongs to no block; none of the events below
    // reaches it.
    write("Menus/Main.ini",
          "ignored\n"
          ".onhit menuButton1:\n"
          "hit\n"
          ".onhit  menuButton2:\n"
          "twoBlanks\n"
          ".init:\n"
          "old\n"
          ".empty:\n"
          ".INIT:\n"
          "new\n"
          ".onenter:\t\n"
          "tabbed\n");
    zel::MenuConfigFile script;
    ASSERT_TRUE(script.load("Menus/Main.ini"));

    struct Case {
        const char* event;
        bool result;
        const char* output;
    };
    // An event matches a header in any letter case but blank for blank: onhit menuButton2 with one
    // blank misses the header written with two. A block without lines gives false, just as an
    // event without a block does.
    const Case cases[] = {
        {"onhit menuButton1", true, "Syntax Error: Menus/Main.ini:3 hit\n"},
        {"ONHIT MENUBUTTON1", true, "Syntax Error: Menus/Main.ini:3 hit\n"},
        {"onhit menuButton2", false, ""},
        {"onhit  menuButton2", true, "Syntax Error: Menus/Main.ini:5 twoBlanks\n"},
        // The later of two equal headers wins, with its lines only; the tabbed
        // header is no header, so it and its lines belong to the block before
        // it, where a word starting with "." is passed over in silence.
        {"init", true,
         "Syntax Error: Menus/Main.ini:10 new\n"
         "Syntax Error: Menus/Main.ini:12 tabbed\n"},
        {"empty", false, ""},
        {"onenter", false, ""},
        {"nothing", false, ""},
    };
    for (const Case& c : cases) {
        bool result = !c.result;
        EXPECT_EQ(run(script, c.event, &result), c.output) << c.event;
        EXPECT_EQ(result, c.result) << c.event;
    }
}

TEST_F(MenuConfigFileTest, UnreadableScriptHasNoBlocks)
{
    zel::MenuConfigFile script;
    EXPECT_FALSE(script.load("Menus/Missing.ini"));
    bool result = true;
    // Running an event after a failed load is allowed; it finds no block, prints nothing and
    // returns false.
    EXPECT_EQ(run(script, "init", &result), "");
    EXPECT_FALSE(result);
    EXPECT_EQ(script.getLineCount(), 0);
}

TEST_F(MenuConfigFileTest, HostileScriptsAreRefusedPromptly)
{
    // The lambda answers whether the script was refused, which takes both a failed load and no
    // lines left over from a partly read file. The full path given to the helper and the relative
    // one given to load() name the same file, as the scratch folder is the working folder.
    hostile::expectRefusedPromptly(folder / "Menus/Hostile.ini", zel::WholeFile::textLimit, [] {
        zel::MenuConfigFile script;
        return !script.load("Menus/Hostile.ini") && script.getLineCount() == 0;
    });
}

TEST_F(MenuConfigFileTest, NullMenuRunsNothing)
{
    write("Menus/Main.ini", ".init:\nunknown\n");
    zel::MenuConfigFile script;
    ASSERT_TRUE(script.load("Menus/Main.ini"));
    ::testing::internal::CaptureStderr();
    // The result tells that a block was found, not that its lines took effect. The line would have
    // printed a syntax error had it run.
    EXPECT_TRUE(script.runEvent("init", nullptr));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(MenuConfigFileTest, FrameReportsCountsAndUnknownLines)
{
    struct Case {
        const char* line;
        const char* output;
    };
    const char* label = "Menus/Line.ini:2";
    // L stands for the label and is filled in below. A wrong number of words prints two messages,
    // first the count with the range allowed for that command, then the syntax error. The keyword
    // is not counted, and a double-quoted phrase such as "Main Menu" counts as one word. An
    // include line that comes up at run time does nothing, because its work was done while
    // loading.
    const Case cases[] = {
        {"setlayout main", ""},
        {"SetLayout main", ""},
        {"setlayout",
         "Illegal Number of Arguments (has 0 and expected between 1 and 1): L setlayout\nSyntax Error: L setlayout\n"},
        {"setlayout a b",
         "Illegal Number of Arguments (has 2 and expected between 1 and 1): L setlayout a b\n"
         "Syntax Error: L setlayout a b\n"},
        {"setlayout \"Main Menu\"", ""},
        {"setmenuoverlay image",
         "Illegal Number of Arguments (has 1 and expected between 2 and 1024): L setmenuoverlay image\n"
         "Syntax Error: L setmenuoverlay image\n"},
        {"synchandler.restoreby a b c d e f",
         "Illegal Number of Arguments (has 6 and expected between 1 and 5): L synchandler.restoreby a b c d e f\n"
         "Syntax Error: L synchandler.restoreby a b c d e f\n"},
        {"showactivityindicator", ""},
        {"frobnicate now", "Syntax Error: L frobnicate now\n"},
        {"include Some.ini", ""},
        {"include",
         "Illegal Number of Arguments (has 0 and expected between 1 and 1): L include\nSyntax Error: L include\n"},
        {".notaheader", ""},
        {"\t# not a comment", "Syntax Error: L \\x09# not a comment\n"},
        // A line is shown as a log line shows its text, on standard error.
        {"frobnicate \x1B[2J\x07 \xC2\x9B", "Syntax Error: L frobnicate \\x1B[2J\\x07 \\xC2\\x9B\n"},
        // Nothing but an empty pair of quotes: no keyword, so nothing to report.
        {"\"\"", ""},
        {"@weird setlayout main", "Syntax Error: L @weird setlayout main\nSyntax Error: L @weird setlayout main\n"},
    };
    for (const Case& c : cases) {
        std::string expected = c.output;
        // Only an L between two blanks is a placeholder, so letters inside words are left alone.
        // The match begins at the blank, which is why the replacement starts one place further on.
        for (std::size_t at = expected.find(" L "); at != std::string::npos; at = expected.find(" L ", at + 1))
            expected.replace(at + 1, 1, label);
        EXPECT_EQ(runLine(c.line), expected) << c.line;
    }
}

TEST(MenuConfigFileButtons, NamesMapToIdsExactly)
{
    struct Case {
        const char* name;
        int id;
    };
    // The comparison is exact, unlike that for command words: capitals or a trailing blank give
    // -1, the answer for a name that is not a button.
    const Case cases[] = {
        {"cmbid_a", 1},     {"cmbid_b", 2},      {"cmbid_c", 3},    {"cmbid_d", 4},
        {"cmbid_left", 5},  {"cmbid_right", 6},  {"cmbid_up", 7},   {"cmbid_down", 8},
        {"cmbid_front", 9}, {"cmbid_back", 10},  {"CMBID_A", -1},   {"cmbid_", -1},
        {"", -1},           {"cmbid_a ", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zel::MenuConfigFile::buttonIdFromName(c.name), c.id) << c.name;
}

TEST(MenuConfigFileSelector, RestIsSixTokensWithQuotesDropped)
{
    zel::MenuConfigFile script;
    // The words after the selector are split, with a quoted phrase as one word, and joined again
    // by single blanks. Only six are kept, so of the eight words a to h the last two are lost.
    struct Case {
        const char* line;
        const char* rewritten;
    };
    // Without a window nothing is tablet-sized.
    const Case cases[] = {
        {"@iphone a b c d e f g h", "a b c d e f"},
        {"@PHONE settransition \"Main Menu\"", "settransition Main Menu"},
        {"@(phone)   'x y'  z", "x y z"},
        {"@ipad setlayout main", ""},
        {"setlayout main", "setlayout main"},
    };
    for (const Case& c : cases) {
        zel::String line(c.line);
        // The call changes the string it is given as well as returning it, so both are compared. A
        // line meant for another device comes back empty, and one without a selector comes back as
        // it was.
        EXPECT_EQ(script.matchesPlatform(line), c.rewritten) << c.line;
        EXPECT_EQ(line, c.rewritten) << c.line;
    }
}

TEST(MenuConfigFileSelector, TabletSizedIsFrom768To1024EachWay)
{
    struct Case {
        int width;
        int height;
        bool tablet;
    };
    // Each side is judged on its own and both limits are included. That admits square sizes and
    // either orientation, while 1280 x 1024 fails by its width alone and 767 x 1024 by a single
    // pixel.
    const Case cases[] = {
        {1024, 768, true},  {768, 1024, true},   {768, 768, true},    {1024, 1024, true}, {800, 600, false},
        {1280, 1024, false}, {767, 1024, false}, {1024, 767, false}, {1025, 768, false}, {768, 1025, false},
        {0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zel::MenuConfigFile::isTabletSize(c.width, c.height), c.tablet) << c.width << "x" << c.height;
}

// A line runs exactly when the count error of its command shows up. Nothing
// is tablet-sized without a window; a real window of a tablet's size is.
TEST_F(MenuConfigFileTest, SelectorsFollowTheWindowSize)
{
    // SDL starts every subsystem with the window; a real sound device's
    // threads would outlive the test.
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_FALSE(platformtest::Xvfb::display().empty()) << "Xvfb did not start";
    write("Menus/Main.ini", ".init:\n@ipad setlayout\n@IPHONE setlayout\n@(tablet) setlayout\n@phone setlayout\n");
    zel::MenuConfigFile script;
    ASSERT_TRUE(script.load("Menus/Main.ini"));

    struct Case {
        int width;
        int height;
        bool tablet;
    };
    // The first case opens no window, so the current size reads 0 x 0 and the phone selectors
    // apply. It has to stand apart from the second, which holds a real window for as long as its
    // script runs.
    const Case cases[] = {{0, 0, false}, {1024, 768, true}};
    for (const Case& c : cases) {
        std::unique_ptr<zel::Window> window;
        if (c.width > 0)
            window = std::make_unique<zel::Window>(c.width, c.height, 32, false);
        ASSERT_EQ(zel::Window::getCurrentWidth(), c.width);
        ASSERT_EQ(zel::Window::getCurrentHeight(), c.height);
        const std::string count = "Illegal Number of Arguments (has 0 and expected between 1 and 1): ";
        // Builds the two messages that a line prints when it runs. The text keeps its selector
        // because messages show the line as it was stored, and the numbers begin at 2, after the
        // header.
        auto ran = [&](int line, const char* text) {
            const std::string label = "Menus/Main.ini:" + std::to_string(line) + " " + text + "\n";
            return count + label + "Syntax Error: " + label;
        };
        const std::string expected = c.tablet ? ran(2, "@ipad setlayout") + ran(4, "@(tablet) setlayout")
                                              : ran(3, "@IPHONE setlayout") + ran(5, "@phone setlayout");
        EXPECT_EQ(run(script, "init"), expected) << c.width << "x" << c.height;
    }
}

} // namespace

namespace {

class MenuCommandsTest : public MenuConfigFileTest {
protected:
    // Runs several commands as one init block. The text must bring its own line ends, and its
    // first line is labelled 2. The script is written and loaded anew for each call, while the
    // menu is the fixture's, so effects add up over the calls of one test.
    std::string runLines(const std::string& text, bool withLog = false)
    {
        write("Menus/Commands.ini", ".init:\n" + text);
        zel::MenuConfigFile script;
        EXPECT_TRUE(script.load("Menus/Commands.ini"));
        return run(script, "init", nullptr, withLog);
    }
};

TEST_F(MenuCommandsTest, FlagWordsInAnyCaseSetFlagsUnderLowerCaseNames)
{
    struct Case {
        const char* value;
        int expected;  // -1: unchanged
    };
    const Case cases[] = {{"YES", 1}, {"Enabled", 1}, {"1", 1},  {"on", 1},   {"active", 1}, {"TRUE", 1},
                          {"0", 0},   {"OFF", 0},     {"no", 0}, {"false", 0}, {"Disabled", 0}, {"inactive", 0},
                          {"maybe", -1}, {"2", -1}};
    for (const Case& c : cases) {
        // Each word is tried from both starting values. An unknown word must leave the flag as it
        // was, and with a single start that could not be told from setting it. The word 2 is
        // unknown here, although a stored preference of 2 restores as true.
        for (const bool start : {false, true}) {
            menu.setLocalFlag("sound", start);
            menu.setGlobalFlag("music", start);
            EXPECT_EQ(runLines(std::string("setlocalflag Sound ") + c.value + "\nSETGLOBALFLAG MUSIC " + c.value + "\n"),
                      "")
                << c.value;
            const bool expected = c.expected < 0 ? start : c.expected == 1;
            EXPECT_EQ(menu.getLocalFlag("sound"), expected) << c.value;
            EXPECT_EQ(menu.getGlobalFlag("music"), expected) << c.value;
        }
    }
}

TEST_F(MenuCommandsTest, FlagAndStringLinesAreLoggedWithLowerCaseNames)
{
    // The level is raised for this one run and lowered again after it. Asking for the log is
    // needed too, as run() otherwise switches it off whatever the level is.
    zel::Log::setTagMaxLevel("MenuConfigFile", 5);
    const std::string log = runLines("setlocalflag Sound ON\nsetglobalflag Music no\nsetlocalflag Sound perhaps\n"
                                     "setlocalstring Pilot \"Jean Dubois\"\nsetglobalstring Side Entente\n",
                                     true);
    zel::Log::setTagMaxLevel("MenuConfigFile", 3);
    const char* expected[] = {"setLocalFlag sound to true", "setGlobalFlag music to false",
                              "setLocalString pilot to Jean Dubois", "setGlobalString side to Entente"};
    // Searching on from the last match checks the order of the messages as well as their presence.
    std::size_t from = 0;
    for (const char* line : expected) {
        const std::size_t at = log.find(line, from);
        ASSERT_NE(at, std::string::npos) << line << " in\n" << log;
        from = at;
    }
    // An unknown flag word changes nothing, so it must not be logged as a change.
    EXPECT_EQ(log.find("perhaps"), std::string::npos);
}

TEST_F(MenuCommandsTest, StringsKeepTheirValueCase)
{
    EXPECT_EQ(runLines("setlocalstring Pilot \"Jean Dubois\"\nsetglobalstring SIDE Entente\n"), "");
    EXPECT_EQ(menu.getLocalString("pilot"), "Jean Dubois");
    EXPECT_EQ(menu.getGlobalString("side"), "Entente");
    // A value of only a pair of quotes is no word: the count check fails.
    EXPECT_EQ(runLines("setlocalstring pilot \"\"\n"),
              "Illegal Number of Arguments (has 1 and expected between 2 and 2): Menus/Commands.ini:2 setlocalstring "
              "pilot \"\"\nSyntax Error: Menus/Commands.ini:2 setlocalstring pilot \"\"\n");
    // The refused line leaves the value set earlier in place.
    EXPECT_EQ(menu.getLocalString("pilot"), "Jean Dubois");
}

TEST_F(MenuCommandsTest, TransitionsNameStatesAndWebAddressesGoToTheBrowser)
{
    const std::string record = folder / "opened.txt";
    const std::string launcher = folder / "launcher.sh";
    // Written aside and renamed, so the record never shows up empty.
    testsupport::writeFile(launcher, "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + record + ".tmp' && mv '" + record +
                                          ".tmp' '" + record + "'\n");
    ::chmod(launcher.c_str(), 0755);
    // The variable names the program that is handed the address, so the script above takes the
    // place of a real browser and writes down its first argument.
    testsupport::ScopedEnv env("ZEL_URL_LAUNCHER", launcher.c_str());

    EXPECT_EQ(runLines("settransition MenuGameMain\n"), "");
    EXPECT_EQ(menu.getNextStateName(), "MenuGameMain");
    // Clears the request made by the first script, so the check below shows that a web address
    // asks for no state change of its own.
    menu.setNextState("");

    EXPECT_EQ(runLines("settransition http://example.org/vorn\n"), "");
    EXPECT_FALSE(menu.isNextStateRequested());
    // The launcher is a program of its own and may finish after the script has returned, so the
    // file is waited for before it is read.
    EXPECT_TRUE(platformtest::waitUntil([&] { return testsupport::pathExists(record); }));
    EXPECT_EQ(testsupport::readFile(record), "http://example.org/vorn\n");
}

TEST_F(MenuCommandsTest, BadWordsAreReportedAsTheCommandSays)
{
    struct Case {
        const char* line;
        const char* output;
    };
    // Commands differ in how they report a bad word: some print the plain syntax error, others
    // quote the word first, in lower case. Alignment words are accepted in any letter case.
    // Showing, hiding or resetting a widget that does not exist prints nothing.
    const Case cases[] = {
        {"setwidgetalignment CENTER", ""},
        {"settextareaalignment hcenter", ""},
        {"setwidgetalignment middle", "Syntax Error: L setwidgetalignment middle\n"},
        {"settextareaalignment middle", "Syntax Error: L settextareaalignment middle\n"},
        {"setmenuoverlay none.png BG", ""},
        {"setmenuoverlay none.png sideways", "Syntax Error ('sideways'): L setmenuoverlay none.png sideways\n"},
        // Options are read, and reported, before the layer word is judged.
        {"setmenuoverlay none.png up Stretch keepaspectratio",
         "Syntax Error ('stretch'): L setmenuoverlay none.png up Stretch keepaspectratio\n"
         "Syntax Error ('up'): L setmenuoverlay none.png up Stretch keepaspectratio\n"},
        {"setmenuoverlay none.png Front Stretch oversize",
         "Syntax Error ('stretch'): L setmenuoverlay none.png Front Stretch oversize\n"},
        {"showwidget nothing", ""},
        {"hidewidget nothing", ""},
        {"resetwidget nothing", ""},
        {"setflag x", "Syntax Error: L setflag x\n"},
    };
    for (const Case& c : cases) {
        std::string expected = c.output;
        for (std::size_t at = expected.find(" L "); at != std::string::npos; at = expected.find(" L ", at + 1))
            expected.replace(at + 1, 1, "Menus/Commands.ini:2");
        EXPECT_EQ(runLines(std::string(c.line) + "\n"), expected) << c.line;
    }
}

} // namespace

namespace {

// Puts real labels into expected messages, so that a test can list its script once and refer to
// lines by letter. The letter counts from a: #e is index 4, which gives Menus/Commands.ini:6 and
// the text of lines[4]. Two is added because the count starts at 1 and the header takes the first
// line. A letter may only be used if the list has a line for it.
std::string labelled(const std::string& messages, const std::vector<std::string>& lines)
{
    // "#n" in a message stands for the label and text of script line n.
    std::string out = messages;
    for (std::size_t at = out.find('#'); at != std::string::npos; at = out.find('#', at + 1)) {
        const std::size_t n = static_cast<std::size_t>(out[at + 1] - 'a');
        const std::string label = "Menus/Commands.ini:" + std::to_string(n + 2) + " " + lines[n];
        out.replace(at, 2, label);
        // Goes to the end of the inserted text, so that a # inside a script line is not taken for
        // another marker.
        at += label.size() - 1;
    }
    return out;
}

// Ends each line with a newline, the form that runLines() expects. The order is kept, which is
// what lets labelled() work out line numbers from the same list.
std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

TEST_F(MenuCommandsTest, LayoutLinesFillTheCurrentDefinitions)
{
    // Lines a, b, c ... of the block; "#c" in the expected output is line c.
    const std::vector<std::string> lines = {
        "layout.definelayout ScriptLayout",
        "layout.definewidget ok",
        "layout.definewidgetimage ok.png active Over",
        "layout.definewidgetorigin right bottom",
        "layout.definewidgethandle left Right top center",
        "layout.definewidgetscrollinoffset 100 0",
        "layout.definewidgetalignment Right",
        "layout.definewidgetposition abc 10",
        "layout.definewidgetfont f.fnt 2",
        "layout.definewidgetfont g.fnt -1",
        "layout.definewidgetfont g.fnt 100000",
        "layout.definewidgetalignment middle",
        "layout.definetextareaalignment middle",
        "layout.definewidgetimage 'x y' active",
        "layout.definewidget bad 2",
        "layout.definewidget name TextInput",
    };
    // An error costs only the word or line it names; the lines after it still run. In line e right
    // is refused after left, although line d accepts it, and center is refused too, which leaves
    // left and top for the handle.
    EXPECT_EQ(runLines(joined(lines)), labelled("Syntax Error ('right'): #e\n"
                                                "Syntax Error ('center'): #e\n"
                                                "Syntax Error ('-1'): #j\n"
                                                "Syntax Error ('100000'): #k\n"
                                                "Syntax Error ('middle'): #l\n"
                                                "Syntax Error: #m\n"
                                                "Syntax Error: #n\n"
                                                "Syntax Error: #o\n",
                                                lines));

    const zel::WidgetDefinition* ok = zel::LayoutHandler::findWidgetDefinition("ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->kind, 1);
    // Single quotes do not hold words together here, so 'x y' is split at its blank. The piece 'x
    // is taken as the image, y' is reported as an unknown state, and active gets the new image in
    // place of ok.png from line c. The over state was not named again and keeps ok.png.
    EXPECT_EQ(ok->activeImage, "'x");
    EXPECT_EQ(ok->overImage, "ok.png");
    EXPECT_EQ(ok->pressedImage, "");
    EXPECT_EQ(ok->origin, 0x44u);
    EXPECT_EQ(ok->handle, 0x11u);
    EXPECT_EQ(ok->scrollInX, 100);
    // Line f gives the two offsets and no third word; the time is then 1.
    EXPECT_EQ(ok->scrollInTime, 1.0f);
    EXPECT_EQ(ok->alignment, 2);
    // The word abc is read as 0 without any message.
    EXPECT_EQ(ok->x, 0);
    EXPECT_EQ(ok->y, 10);
    // The number in a font line counts from 1: f.fnt with 2 lands at index 1 and the list grows to
    // two entries. The refused -1 and 100000 must not change its size.
    ASSERT_EQ(ok->fonts.size(), 2u);
    EXPECT_EQ(ok->fonts[1], "f.fnt");
    // A bad kind word refuses the whole line, so no definition is made under that name. Without a
    // kind word, as for ok, the kind is 1.
    EXPECT_EQ(zel::LayoutHandler::findWidgetDefinition("bad"), nullptr);
    const zel::WidgetDefinition* name = zel::LayoutHandler::findWidgetDefinition("name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->kind, 2);
}

TEST_F(MenuCommandsTest, ThemeLinesReportStateWordsWithoutNamingThem)
{
    const std::vector<std::string> lines = {
        "theme.definetheme ScriptTheme",
        "theme.definewidgetimage ok ok.png bogus active",
        "theme.definetextcolorargb FFFFFFFF",
        "theme.definewidgetfont ok f.fnt -3",
        "theme.definewidgettextoffset ok 1",
        "theme.definetextareacolorargb ff0000",
        "theme.definetextareacolorargb info 0xFF00FF00",
    };
    // These commands take a widget's name ahead of the values, so line c, which gives only a
    // colour, has one word too few, and line e likewise. The text area colour is accepted both
    // without a name, as in f, and with one, as in g. The word bogus is reported without being
    // quoted, whereas a bad font number is.
    EXPECT_EQ(runLines(joined(lines)),
              labelled("Syntax Error: #b\n"
                       "Illegal Number of Arguments (has 1 and expected between 2 and 1024): #c\nSyntax Error: #c\n"
                       "Syntax Error ('-3'): #d\n"
                       "Illegal Number of Arguments (has 2 and expected between 3 and 3): #e\nSyntax Error: #e\n",
                       lines));
}

TEST_F(MenuCommandsTest, ControllerLinesBoundTheirButtonIds)
{
    // Can be fetched before the script runs, since a menu keeps one controller at one address.
    zel::ControllerMultipleButtons* controller = menu.getController();
    const std::vector<std::string> lines = {
        "controller.setadditionalclickrange CMBID_A 10 20 5 0",
        "controller.addkey 32 12",
        "controller.addkey 32 999",
        "controller.addkey 32 -2",
        "controller.definebuttonorigin left hcenter",
    };
    EXPECT_EQ(runLines(joined(lines)),
              labelled("Syntax Error ('999'): #c\nSyntax Error ('-2'): #d\nSyntax Error ('hcenter'): #e\n", lines));
    // Id 12 is accepted, so the list must reach index 12 and hold at least 13 buttons. The refused
    // 999 must not have made it grow to that size.
    ASSERT_GE(controller->getButtonCount(), 13);
    EXPECT_LT(controller->getButtonCount(), 999);
    // CMBID_A reaches button 1 although it is written in capitals, which buttonIdFromName() would
    // refuse by itself. The four numbers of the line are left, right, top and bottom, in that
    // order.
    const zel::ControllerMultipleButtons::Button* a = controller->getButton(1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->marginLeft, 10.0f);
    EXPECT_EQ(a->marginRight, 20.0f);
    EXPECT_EQ(a->marginTop, 5.0f);
    EXPECT_EQ(a->marginBottom, 0.0f);
}

// The sync lines reach the one sync handler of the process, and the
// preference store loads once per process: each script runs in a child of
// its own, with its own user data folder, and hands back the log.
std::string syncLog(const std::string& lines)
{
    ScratchFolder user;
    // Set in the parent before the child starts, because the child reads the folder from the
    // environment it inherits.
    testsupport::ScopedEnv appData("APPDATA", user.path.c_str());
    return platformtest::inChild([&lines] {
        ScratchFolder scripts;
        // Changed inside the child, so the working folder of the test process itself stays as it
        // was.
        ScopedWorkingFolder here(scripts.path);
        ::mkdir("Menus", 0755);
        testsupport::writeFile("Menus/Sync.ini", ".init:\n" + lines);
        // The excludestate lines in the scripts refer to this name, so the menu has to exist by
        // the time they run; a state nobody has made is reported as unknown.
        zel::HandledMenu menu("SyncScriptMenu", false);
        zel::MenuConfigFile script;
        script.load("Menus/Sync.ini");
        zel::Log::setTagMaxLevel("SyncHandler", 5);
        ::testing::internal::CaptureStderr();
        script.runEvent("init", &menu);
        return ::testing::internal::GetCapturedStderr();
    });
}

// The handler's log lines, without the stamp in front of each.
std::vector<std::string> syncLines(const std::string& log)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Goes by line ends, so a last piece without a newline is not looked at.
    for (std::size_t end = log.find('\n'); end != std::string::npos; start = end + 1, end = log.find('\n', start)) {
        const std::string line = log.substr(start, end - start);
        // The text is cut after the first "] ", the one that closes the tag, so that a stamp
        // followed by "[SyncHandler] doSync()" becomes "doSync()".
        const std::size_t tag = line.find("] ");
        // Lines under other tags and the script reader's own messages are passed over, so a script
        // error would show here only as a missing line.
        if (line.find("[SyncHandler]") != std::string::npos || line.find("[StatesMachine]") != std::string::npos)
            lines.push_back(line.substr(tag + 2));
    }
    return lines;
}

TEST(MenuSyncLines, ReachTheSyncHandler)
{
    using Lines = std::vector<std::string>;
    const std::string disabled = "syncNow() called but SyncHandler is disabled";
    const std::string added = "added SyncHandler to global scheduler";
    const std::string noServer = "No sync server is set: nothing is sent";
    struct Case {
        const char* script;
        Lines expected;
    };
    // Sync starts out disabled in each child, and an unknown word such as perhaps leaves it so.
    // Enabling it twice logs the adding once. Of the two syncnow lines that follow only the first
    // leads to doSync(); the one with 3600, coming right after it, starts nothing.
    const Case cases[] = {
        {"synchandler.syncnow\nsynchandler.syncnowimportant\nsynchandler.restoreby a\n",
         {disabled, disabled, disabled}},
        {"SyncHandler.Enable YES\nsynchandler.enable on\nsynchandler.syncnow\nsynchandler.syncnow 3600\n",
         {added, "doSync()", noServer}},
        {"synchandler.enable on\nsynchandler.enable DISABLED\nsynchandler.restoreby a \"b c\"\n",
         {added, disabled}},
        {"synchandler.enable perhaps\nsynchandler.syncnowimportant\n", {disabled}},
        {"synchandler.excludestate SyncScriptMenu\nsynchandler.excludestate SyncScriptMenu\n"
         "synchandler.excludestate Nowhere\n",
         {"Added same state SyncScriptMenu twice", "Requested state Nowhere is unknown"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(syncLines(syncLog(c.script)), c.expected) << c.script;
}

TEST_F(MenuCommandsTest, SyncLinesWithTheWrongWordCountAreRefused)
{
    struct Case {
        const char* line;
        const char* output;
    };
    // The restoreby command is tried just outside both ends of its range, with 0 and with 6 words
    // against 1 to 5.
    const Case cases[] = {
        {"synchandler.syncnowimportant now",
         "Illegal Number of Arguments (has 1 and expected between 0 and 0): L synchandler.syncnowimportant now\n"
         "Syntax Error: L synchandler.syncnowimportant now\n"},
        {"synchandler.restoreby",
         "Illegal Number of Arguments (has 0 and expected between 1 and 5): L synchandler.restoreby\n"
         "Syntax Error: L synchandler.restoreby\n"},
        {"synchandler.restoreby 1 2 3 4 5 6",
         "Illegal Number of Arguments (has 6 and expected between 1 and 5): L synchandler.restoreby 1 2 3 4 5 6\n"
         "Syntax Error: L synchandler.restoreby 1 2 3 4 5 6\n"},
    };
    for (const Case& c : cases) {
        std::string expected = c.output;
        for (std::size_t at = expected.find(" L "); at != std::string::npos; at = expected.find(" L ", at + 1))
            expected.replace(at + 1, 1, "Menus/Commands.ini:2");
        EXPECT_EQ(runLines(std::string(c.line) + "\n"), expected) << c.line;
    }
}

TEST_F(MenuCommandsTest, ActivityIndicatorLineSetsTheFlag)
{
    // The flag belongs to the process and not to the menu, so it is cleared first to give the
    // check a meaning, and cleared again for the tests that follow.
    zel::IPhoneEnvHandler::showActivityIndicator(false);
    EXPECT_EQ(runLines("showactivityindicator\n"), "");
    EXPECT_TRUE(zel::IPhoneEnvHandler::isActivityIndicatorShown());
    zel::IPhoneEnvHandler::showActivityIndicator(false);
}

TEST_F(MenuCommandsTest, ThemeLineSelectsTheNamedThemeForTheMenu)
{
    EXPECT_EQ(runLines("theme.definetheme ScriptPicked\nsettheme ScriptPicked\n"), "");
    ASSERT_NE(menu.getTheme(), nullptr);
    EXPECT_EQ(menu.getTheme()->name, "ScriptPicked");

    // An unknown theme is reported through the log and not as a script error, so this run needs
    // the log switched on.
    zel::Log::setTagMaxLevel("Menu", 3);
    const std::string log = runLines("settheme NoSuchTheme\n", true);
    EXPECT_NE(log.find(" [Menu] Theme identifier unknown"), std::string::npos) << log;
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
    // The unknown name takes the earlier theme away; ScriptPicked does not stay in use.
    EXPECT_EQ(menu.getTheme(), nullptr);
}

// Gives the test a view of the overlay rasters inside the menu. The mode is the raster's flags,
// with layer 1 for the background and 2 for the foreground, and -1 means that the layer has no
// overlay.
class OverlayModeMenu : public zel::HandledMenu {
public:
    OverlayModeMenu() : HandledMenu("ScriptOverlayModes", false) {}
    int mode(int layer) const
    {
        const zel::Raster* raster = layer == 1 ? backgroundRaster : foregroundRaster;
        return raster ? raster->getFlags() : -1;
    }
};

// The mode reaches the menu as the flags of the raster that fits the image
// to the window, so this needs a window and an image with a size.
TEST_F(MenuCommandsTest, OverlayOptionsGiveExactlyOneModeTheFirstRuleWins)
{
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_FALSE(platformtest::Xvfb::display().empty()) << "Xvfb did not start";
    zel::Window window(1024, 768, 32, false);
    testsupport::writeFile(folder / "ovl.zg", rendertest::zgFile(64, 32, 32, rendertest::Bytes(64 * 32 * 4, 0xFF)));
    // Loaded before any script names it, so that its size is known when the overlay is fitted to
    // the window.
    zel::ImageHandler::getInstance()->loadBitmap("ovl.zg", 0, 0, 1.0f);

    struct Case {
        const char* words;
        int layer;
        int mode;
    };
    // Each option is a switch set by its last word, so ignoreaspectratio keepaspectratio ends as
    // keeping. The switches are then tried in a fixed order: keeping the ratio gives 1, scaling in
    // integers 2, oversize 4 and none of them 0. Keeping is on unless turned off, which is why
    // scaleinintegers oversize still gives 1, while the same two words after donotkeepaspectratio
    // give 2.
    const Case cases[] = {
        {"bg", 1, 1},
        {"BG ignoreaspectratio", 1, 0},
        {"background ignoreaspectratio keepaspectratio", 1, 1},
        {"back dontkeepaspectratio ScaleInIntegers", 1, 2},
        {"bg donotkeepaspectratio scaleinintegers oversize", 1, 2},
        {"bg dontkeepaspectratio oversize", 1, 4},
        {"bg ignoreaspectratio overscan nooverscan", 1, 0},
        {"bg scaleinintegers oversize", 1, 1},
        {"fg ignoreaspectratio scaleinintegers arbitraryscale", 2, 0},
        {"foreground ignoreaspectratio scaleinintegers dontscaleinintegers overscan", 2, 4},
        {"front ignoreaspectratio oversize nooversize", 2, 0},
    };
    for (const Case& c : cases) {
        write("Menus/Modes.ini", std::string(".init:\nsetmenuoverlay ovl.zg ") + c.words + "\n");
        zel::MenuConfigFile script;
        ASSERT_TRUE(script.load("Menus/Modes.ini"));
        // A new menu for each case, so an overlay set by the case before cannot pass for this
        // one's.
        OverlayModeMenu target;
        ::testing::internal::CaptureStderr();
        script.runEvent("init", &target);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.words;
        EXPECT_EQ(target.mode(c.layer), c.mode) << c.words;
        // 3 - layer turns 1 into 2 and 2 into 1: the layer that the line did not name must stay
        // without an overlay.
        EXPECT_EQ(target.mode(3 - c.layer), -1) << c.words;
    }
}

} // namespace
