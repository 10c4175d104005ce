/*
 * Checks how a list file of menu names becomes menu objects and how these are deleted again. The
 * tests write a list and scripts into a scratch folder, load the list and read standard error,
 * where script lines show up as trace_ words. The menus are kept in one list behind static
 * functions, so deleteAll() must empty it before the next test starts.
 */
#include "menu/HandledMenu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "loop/StatesMachine.h"
#include "platform/TestSupport.h"
#include "support/Files.h"
#include "support/ScratchFolder.h"

namespace {

using testsupport::ScratchFolder;
using testsupport::writeFile;
using testing::HasSubstr;

// Runs the test inside a program data folder of its own, since menus find
// their scripts relative to the working folder.
class HandledMenuList : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
        ASSERT_EQ(::mkdir((folder / "Menus").c_str(), 0755), 0);
        ASSERT_EQ(::chdir(folder.path.c_str()), 0);
    }
    void TearDown() override
    {
        // Comes before the folder is left, so menus are deleted in the working folder they were
        // made in. The folder member is destroyed after TearDown(), when the process no longer
        // works inside it.
        zel::HandledMenu::deleteAll();
        EXPECT_EQ(::chdir(previous), 0);
    }
    // A script whose blocks name themselves in the interpreter's complaint
    // about an unknown word.
    void script(const std::string& name, const std::string& body)
    {
        writeFile(folder / ("Menus/" + name + ".ini"), body);
    }
    static std::vector<std::string> traces(const std::string& output)
    {
        std::vector<std::string> found;
        std::size_t at = 0;
        while ((at = output.find("trace_", at)) != std::string::npos) {
            // If a word ends the output, end is npos: substr() takes the rest, the next find()
            // from npos fails and the loop stops.
            const std::size_t end = output.find_first_of(" \n", at);
            found.push_back(output.substr(at, end - at));
            at = end;
        }
        return found;
    }

    ScratchFolder folder;
    char previous[4096] = {};
};

TEST_F(HandledMenuList, MenusAreMadeAndDeletedInFileOrder)
{
    // Blanks and the carriage return around a name are dropped, a # starts a comment, option words
    // match in either case, the last alpha word wins and "other" changes nothing. The repeated
    // MenuMain makes a menu of its own, so four come out.
    writeFile(folder / "Menus/init.lst", "  MenuMain  \r\n"
                                         "#MenuHidden\n"
                                         "\n"
                                         "MenuGameMain NOALPHA\n"
                                         "MenuBoth noalpha Alpha #comment\n"
                                         "MenuMain other\n");
    script("MenuMain", ".init:\ntrace_main_init\n.deinit:\ntrace_main_deinit\n");
    script("MenuGameMain", ".init:\ntrace_game_init\n.deinit:\n");
    // This script exists so that reading the commented line by mistake would show up as
    // trace_hidden_init.
    script("MenuHidden", ".init:\ntrace_hidden_init\n");
    // MenuBoth has no script at all.

    testing::internal::CaptureStderr();
    ASSERT_TRUE(zel::HandledMenu::loadMenuList("Menus/init.lst"));
    const std::string made = testing::internal::GetCapturedStderr();
    EXPECT_EQ(traces(made), (std::vector<std::string>{"trace_main_init", "trace_game_init", "trace_main_init"}));

    ASSERT_EQ(zel::HandledMenu::getCount(), 4);
    const std::vector<std::pair<std::string, bool>> expected = {
        {"MenuMain", true}, {"MenuGameMain", false}, {"MenuBoth", true}, {"MenuMain", true}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        zel::HandledMenu* menu = zel::HandledMenu::getAt(static_cast<unsigned>(i));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->getName(), expected[static_cast<std::size_t>(i)].first);
        EXPECT_EQ(menu->hasAlpha(), expected[static_cast<std::size_t>(i)].second);
    }
    // The later of two menus of one name holds the state name.
    EXPECT_EQ(zel::StatesMachine::getState("MenuMain"), zel::HandledMenu::getAt(3));
    EXPECT_EQ(zel::HandledMenu::getAt(4), nullptr);
    EXPECT_EQ(zel::HandledMenu::getAt(0xFFFFFFFFu), nullptr);

    testing::internal::CaptureStderr();
    zel::HandledMenu::deleteAll();
    const std::string deleted = testing::internal::GetCapturedStderr();
    // Both words come from the two MenuMain menus. MenuGameMain has only the header of its .deinit
    // block and MenuBoth has no script, so they add nothing.
    EXPECT_EQ(traces(deleted), (std::vector<std::string>{"trace_main_deinit", "trace_main_deinit"}));
    EXPECT_EQ(zel::HandledMenu::getCount(), 0);
    EXPECT_EQ(zel::HandledMenu::getAt(0), nullptr);
    EXPECT_EQ(zel::StatesMachine::getState("MenuGameMain"), nullptr);
}

TEST_F(HandledMenuList, AListWithoutEntriesOrWithoutFile)
{
    writeFile(folder / "Menus/empty.lst", "# nothing here\n\n   \n");
    // A list that can be read but names no menu is a success, while a missing file is a failure;
    // the count is 0 in both cases.
    EXPECT_TRUE(zel::HandledMenu::loadMenuList("Menus/empty.lst"));
    EXPECT_EQ(zel::HandledMenu::getCount(), 0);
    EXPECT_FALSE(zel::HandledMenu::loadMenuList("Menus/missing.lst"));
    EXPECT_EQ(zel::HandledMenu::getCount(), 0);
}

TEST_F(HandledMenuList, AnInitBlockOfItsHeaderAloneLeavesDeinitToRunOnce)
{
    writeFile(folder / "Menus/init.lst", "MenuEmpty\n");
    script("MenuEmpty", ".init:\n.deinit:\ntrace_deinit\n");
    ASSERT_TRUE(zel::HandledMenu::loadMenuList("Menus/init.lst"));
    testing::internal::CaptureStderr();
    zel::HandledMenu::deleteAll();
    // Exactly one word is expected: an empty .init block neither keeps .deinit from running nor
    // makes it run twice.
    EXPECT_EQ(traces(testing::internal::GetCapturedStderr()), std::vector<std::string>{"trace_deinit"});
}

} // namespace
