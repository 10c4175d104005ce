/*
 * Checks what ZelAppInfo reports at start-up: the state to begin in, two names and a double
 * constant. The first state follows the menus that HandledMenu holds, so one test loads and
 * deletes that shared list between calls, inside a scratch folder that serves as working folder.
 */
#include "screens/ZelAppInfo.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "menu/HandledMenu.h"
#include "platform/TestSupport.h"
#include "support/Files.h"
#include "support/ScopedWorkingFolder.h"
#include "support/ScratchFolder.h"

namespace {

class ZelAppInfoTest : public testing::Test {
protected:
    void SetUp() override { working = std::make_unique<testsupport::ScopedWorkingFolder>(folder.path); }
    void TearDown() override
    {
        // The menus are shared by the whole process and would otherwise change the next test's
        // first state.
        zel::HandledMenu::deleteAll();
        working.reset();
    }

    testsupport::ScratchFolder folder;
    std::unique_ptr<testsupport::ScopedWorkingFolder> working;
};

TEST_F(ZelAppInfoTest, TheFirstStateIsTheFirstMenuOfTheListOrBlackScreen)
{
    EXPECT_EQ(ZelAppInfo::getFirstState(), zel::String("blackScreen"));

    ASSERT_EQ(::mkdir((folder / "Menus").c_str(), 0755), 0);
    // The line starting with # does not count as a menu, so MenuMain is the first.
    testsupport::writeFile(folder / "Menus/init.lst", "# title first\nMenuMain\nMenuGameMain\n");
    ASSERT_TRUE(zel::HandledMenu::loadMenuList("Menus/init.lst"));
    EXPECT_EQ(ZelAppInfo::getFirstState(), zel::String("MenuMain"));

    zel::HandledMenu::deleteAll();
    EXPECT_EQ(ZelAppInfo::getFirstState(), zel::String("blackScreen"));
}

TEST_F(ZelAppInfoTest, NamesAreFreshCopiesAndTheDoubleConstantIsNoWidenedFloat)
{
    zel::String name = ZelAppInfo::getAppName();
    name += "Changed";
    EXPECT_EQ(ZelAppInfo::getAppName(), zel::String("Vorn"));
    EXPECT_EQ(ZelAppInfo::getAppId(), zel::String("vorn"));
    EXPECT_EQ(ZelAppInfo::getDoubleConstant(), 0.01);
    // 0.01f widened to double is about 0.0099999998, so a float on the way would fail here.
    EXPECT_NE(ZelAppInfo::getDoubleConstant(), static_cast<double>(0.01f));
}

} // namespace
