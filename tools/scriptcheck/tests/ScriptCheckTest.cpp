/*
 * Runs ScriptCheck on small menu folders written under /tmp and compares its problem list with the
 * expected texts. The parameterized cases vary one clean pair of menus; the tests after them cover
 * the menu list, a folder that cannot be listed and the widget table. Files are written first,
 * then a table is loaded or the check run, and getProblems is read last, since both calls add to
 * it. Layouts outlive a test, so the listed menus have names of their own in each.
 */
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "ScriptCheck.h"
#include "foundation/Log.h"
#include "platform/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// A working folder of menu scripts, removed again after the test.
class Folder {
public:
    Folder()
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array; path then
        // keeps a copy.
        char pattern[] = "/tmp/scriptcheck-test-XXXXXX";
        path = ::mkdtemp(pattern);
        fs::create_directories(path + "/Menus");
    }
    ~Folder() { fs::remove_all(path); }
    void write(const std::string& name, const std::string& content) const
    {
        // The temporary stream closes at the end of the statement, so the content is written out
        // before a check opens the file.
        std::ofstream(path + "/" + name, std::ios::binary) << content;
    }
    std::string path;
};

// A menu whose two buttons lead to the other menu: clean unless a case
// spoils one part. Names carry the case's prefix, since layouts and states
// are registered for the whole process.
std::string menuScript(const std::string& name, const std::string& other, const std::string& extraInit,
                       const std::string& blocks)
{
    return "# " + name + "\n"
           ".init:\n"
           "layout.definelayout " + name + "\n"
           "layout.definewidget date\n"
           "layout.definewidgetposition 10 10\n"
           "layout.definewidget menuBack\n"
           "layout.definewidgettransition " + other + "\n"
           "layout.definewidget menuButton1\n" +
           extraInit +
           "setlayout " + name + "\n"
           "addwidget date\n"
           "addwidget menuBack\n"
           "addwidget menuButton1\n"
           "\n"
           ".onhit menuButton1:\n"
           "setglobalstring service 1\n" +
           blocks;
}

struct Case {
    const char* title;
    const char* extraInit;
    const char* blocks;
    // A line holds a menu's name, then the widgets its screen uses. pilot[1-2] stands for pilot1
    // and pilot2; a trailing ! marks a button whose next menu the screen names, so the script must
    // not name one too.
    const char* table;
    const char* expected;  // a problem must contain this; empty: no problem at all
    std::size_t count;
};

class ScriptCheckTest : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        zel::Log::setDefaultMaxLevel(2);
        // A web address in a script must not start a browser from a test.
        ::setenv("ZEL_URL_LAUNCHER", "true", 1);
    }
};

TEST_P(ScriptCheckTest, ReportsWhatIsWrongAndNothingElse)
{
    static int run = 0;
    const Case& c = GetParam();
    const std::string a = "A" + std::to_string(++run);
    const std::string b = "B" + std::to_string(run);
    // The loops end because the inserted names hold no $. Longer words keep their tail: in the
    // first case run, $Bx becomes B1x, which is no menu.
    auto named = [&](std::string text) {
        for (std::size_t at; (at = text.find("$A")) != std::string::npos;)
            text.replace(at, 2, a);
        for (std::size_t at; (at = text.find("$B")) != std::string::npos;)
            text.replace(at, 2, b);
        return text;
    };

    Folder folder;
    folder.write("Menus/init.lst", a + "\n# comment\n" + b + " noalpha\n");
    folder.write("Menus/" + a + ".ini", menuScript(a, b, named(c.extraInit), named(c.blocks)));
    folder.write("Menus/" + b + ".ini", menuScript(b, a, "", ""));
    folder.write("table.txt", named(c.table));

    ScriptCheck check;
    ASSERT_TRUE(check.loadWidgetTable(folder.path + "/table.txt"));
    check.run(folder.path);

    // Joined by line breaks so that an expected text may span two problems and so fix their order,
    // as the wrong count case does.
    std::string all;
    for (const std::string& problem : check.getProblems())
        all += problem + "\n";
    if (std::string(c.expected).empty()) {
        EXPECT_EQ(all, "");
    } else {
        ASSERT_EQ(check.getProblems().size(), c.count) << all;
        EXPECT_NE(all.find(named(c.expected)), std::string::npos) << all;
    }
}

const Case cases[] = {
    {"clean", "", "", "$A date menuBack menuButton1!\n", "", 0},
    {"unknown keyword", "setlayuot $A\n", "", "", "Syntax Error: Menus/$A.ini:9 setlayuot $A", 1},
    {"wrong count", "", ".onenter:\nsettransition\n", "",
     "Illegal Number of Arguments (has 0 and expected between 1 and 1): Menus/$A.ini:16 settransition\n"
     "Syntax Error: Menus/$A.ini:16 settransition", 2},
    {"bad state word", "layout.definewidgetimage Button sideways\n", "", "", "Syntax Error ('sideways'): Menus/$A.ini:9", 1},
    {"block to no menu", "", ".onhit date:\nsettransition $Bx\n", "",
     "Menus/$A.ini:15: block \"onhit date\" leads to $Bx, which is no menu of Menus/init.lst", 1},
    {"web address", "", ".onhit date:\nsettransition http://example.org/\n", "", "", 0},
    {"widget to no menu", "layout.definewidget date\nlayout.definewidgettransition Nowhere\n", "", "",
     "Menus/$A.ini:10: widget date leads to Nowhere, which is no menu", 1},
    {"widget without definition", "addwidget pilot1\n", "", "",
     "Menus/$A.ini: widget pilot1 is added, but the menu's layout $A does not define it", 1},
    {"screen widgets missing", "", "", "$A date pilot[1-2]\n",
     "Menus/$A.ini: no widget pilot1, which the career screen $A writes or answers\n"
     "Menus/$A.ini: no widget pilot2,", 2},
    {"screen and script name the next menu", "", "", "$A menuBack!\n",
     "Menus/$A.ini:7: widget menuBack leads to $B, but the career screen names the next menu of this button", 1},
    {"screen and hit block name the next menu", "", ".onhit menuButton1:\nsettransition $B\n", "$A menuButton1!\n",
     "Menus/$A.ini:15: block \"onhit menuButton1\" leads to $B, but the career screen names the next menu of "
     "menuButton1", 1},
    {"theme of a later menu", "settheme $ATheme\n", "", "",
     "Menus/$A.ini:9: theme $ATheme is not defined when the menu is made", 1},
    {"theme of an earlier menu", "theme.definetheme $ATheme\nsettheme $ATheme\n", "", "", "", 0},
    {"screen of no menu", "", "", "$Ax date\n", "Menus/init.lst: no menu $Ax, to which a career screen attaches", 1},
};

// Named by title: the test's name must be the same each time the binary runs.
std::string caseName(const testing::TestParamInfo<Case>& info)
{
    // GoogleTest takes only letters, digits and underscores here, and no name twice: titles must
    // still differ once "unknown keyword" is unknown_keyword. The cast keeps negative char values
    // from isalnum.
    std::string name;
    for (const char* c = info.param.title; *c != '\0'; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptCheckTest, testing::ValuesIn(cases), caseName);

TEST(ScriptCheckFolder, ScriptsAndListMustAgree)
{
    zel::Log::setDefaultMaxLevel(2);
    Folder folder;
    // L1 is listed and present, L2 only listed, Stray only present. Shared.ini lies in a subfolder
    // and must give no problem although the list lacks it.
    folder.write("Menus/init.lst", "L1\nL2\n");
    folder.write("Menus/L1.ini", ".init:\n");
    folder.write("Menus/Stray.ini", ".init:\n");
    fs::create_directories(folder.path + "/Menus/Common");
    folder.write("Menus/Common/Shared.ini", "# included, not a menu\n");

    ScriptCheck check;
    check.run(folder.path);
    ASSERT_EQ(check.getProblems().size(), 2u);
    EXPECT_EQ(check.getProblems()[0], "Menus/Stray.ini: a menu script that Menus/init.lst does not list");
    EXPECT_EQ(check.getProblems()[1], "Menus/L2.ini: missing, but Menus/init.lst lists L2");
}

TEST(ScriptCheckFolder, AFolderWithoutListIsReported)
{
    Folder folder;
    ScriptCheck check;
    check.run(folder.path);
    ASSERT_EQ(check.getProblems().size(), 1u);
    EXPECT_EQ(check.getProblems()[0], "Menus/init.lst: cannot read the menu list");
}

// A Menus folder that can be entered but not listed is said: a script the
// list misses would pass unseen, and the menus it lists are checked still.
TEST(ScriptCheckFolder, AFolderThatCannotBeListedIsSaid)
{
    zel::Log::setDefaultMaxLevel(2);
    Folder folder;
    folder.write("Menus/init.lst", "U1\nU2\n");
    folder.write("Menus/U1.ini", ".init:\n");
    folder.write("Menus/Stray.ini", ".init:\n");
    // mkdtemp makes the folder for its owner alone, but nobody must be able to pass through it.
    ASSERT_EQ(::chmod(folder.path.c_str(), 0755), 0);
    // Mode 0311 lets a user enter but not list, the owner included. It is undone once the child
    // has ended, since removing the folder has to list it.
    ASSERT_EQ(::chmod((folder.path + "/Menus").c_str(), 0311), 0);
    // Giving up root cannot be taken back, so a child does it and hands the problems back as text.
    // Groups change before the user id, which takes the right to change them. A failed switch
    // returns a text the comparison rejects.
    const std::string problems = platformtest::inChild([&] {
        // Root lists every folder: the check runs as nobody then.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            return std::string("cannot become nobody");
        ScriptCheck check;
        check.run(folder.path);
        std::string text;
        for (const std::string& problem : check.getProblems())
            text += problem + "\n";
        return text;
    });
    ::chmod((folder.path + "/Menus").c_str(), 0755);
    // Stray.ini goes unnoticed because finding it needs the listing, while U2 is still missed by
    // its name in the list.
    EXPECT_EQ(problems, "Menus: the folder cannot be listed: Permission denied\n"
                        "Menus/U2.ini: missing, but Menus/init.lst lists U2\n");
}

TEST(ScriptCheckTable, BrokenRangesAreReportedWithTheirLine)
{
    Folder folder;
    folder.write("table.txt", "# comment\nMenuX date pilot[3-1] item[1-2]\n");
    ScriptCheck check;
    EXPECT_TRUE(check.loadWidgetTable(folder.path + "/table.txt"));
    ASSERT_EQ(check.getProblems().size(), 1u);
    EXPECT_EQ(check.getProblems()[0],
              folder.path + "/table.txt:2: expected a range such as name[1-12], found \"pilot[3-1]\"");
}

// A table that cannot be read whole is said, never taken for an empty one:
// every script would then pass without its widgets being looked for.
TEST(ScriptCheckTable, ATableThatCannotBeReadIsSaid)
{
    Folder folder;
    // The second path is the folder itself: Linux opens a directory for reading, but reading from
    // it fails.
    for (const std::string& path : {folder.path + "/missing.txt", folder.path})
    {
        ScriptCheck check;
        EXPECT_FALSE(check.loadWidgetTable(path)) << path;
        ASSERT_EQ(check.getProblems().size(), 1u) << path;
        EXPECT_EQ(check.getProblems()[0], path + ": cannot read the table of screen widgets") << path;
    }
}

TEST(ScriptCheckTable, TheProgramsTableReads)
{
    // Only the table's form is tested: run is not called, so its names are not compared with
    // scripts.
    ScriptCheck check;
    EXPECT_TRUE(check.loadWidgetTable(SCRIPTCHECK_TABLE));
    EXPECT_TRUE(check.getProblems().empty());
}

} // namespace
