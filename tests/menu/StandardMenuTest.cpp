/*
 * Drives StandardMenu by calling its hooks by hand and then looks at the widgets, the log and the
 * scheduler's tasks. The layout is defined once for the suite; a menu takes it by name and adds
 * descriptions of the elements it wants. onEnter() builds the elements from layout and
 * descriptions, onLeave() deletes them, and the descriptions stay for the next entry. Widgets put
 * in by hand note their reset and deletion in a journal shared by the tests, so it is cleared
 * before each one.
 */
#include "menu/StandardMenu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/LayoutHandler.h"
#include "loop/HighLevelScheduler.h"
#include "menu/MenuTestSupport.h"
#include "support/LogCapture.h"
#include "widgets/TextArea.h"
#include "widgets/Widget.h"

namespace {

using testsupport::LogCapture;
using menutest::journal;
using menutest::OpenMenu;
using testing::HasSubstr;
using testing::Not;

struct WidgetText : zel::Widget {
    // Naming text through the derived struct passes the access check for a protected member. The
    // pointer's type still belongs to zel::Widget, so it can be applied to any widget without a
    // cast.
    static constexpr zel::String zel::Widget::*member = &WidgetText::text;
};

std::string textOf(zel::Widget* widget)
{
    return (widget->*WidgetText::member).getText();
}

class StandardMenuTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        zel::LayoutHandler::defineLayout("standardmenutest");
        zel::LayoutHandler::defineWidget("menuButton1", 1);
        // Text and transition belong to the widget defined just before them, so the order matters:
        // below menuBack they would go to that widget instead.
        zel::LayoutHandler::defineWidgetText("Layout text");
        zel::LayoutHandler::defineWidgetTransition("MenuFromLayout");
        zel::LayoutHandler::defineWidget("menuBack", 1);
        zel::LayoutHandler::defineTextArea("line1");
    }
    void SetUp() override { journal().clear(); }
};

TEST_F(StandardMenuTest, EntryMakesTheDescribedElementsAndExitDeletesEveryOne)
{
    OpenMenu menu("MenuEntry");
    ASSERT_TRUE(menu.setLayout("standardmenutest"));
    menu.addWidget("menuButton1", "First", "MenuNext");
    // The second description of the same name fails and the first widget stays. menuMissing is not
    // in the layout and fails too, yet the elements after it are still made.
    menu.addWidget("menuButton1", "Second", "MenuOther");
    menu.addWidget("menuMissing", "", "");
    menu.addWidget("menuBack", "", "");
    menu.addTextArea("line1", "Hello");

    LogCapture log("StandardMenu", 5);
    menu.onEnter();
    const std::string text = log.text();
    EXPECT_THAT(text, HasSubstr("[Menu] Widget menuButton1 already exists"));
    EXPECT_THAT(text, HasSubstr("[StandardMenu] Failed to create Widget menuButton1"));
    EXPECT_THAT(text, HasSubstr("[StandardMenu] Failed to create Widget menuMissing"));

    zel::Widget* button = menu.getWidget("menuButton1");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(textOf(button), "First");
    EXPECT_EQ(button->getTransition(), "MenuNext");
    // Empty text and transition leave the layout's.
    zel::Widget* back = menu.getWidget("menuBack");
    ASSERT_NE(back, nullptr);
    ASSERT_NE(menu.getTextArea("line1"), nullptr);
    EXPECT_EQ(menu.getTextArea("line1")->getText(), "Hello");

    // A screen's changes do not survive the exit; a widget made by a script
    // command goes with the described ones.
    button->setText("Changed");
    menu.put("scripted");
    menu.onLeave();
    EXPECT_EQ(menu.getWidget("menuButton1"), nullptr);
    EXPECT_EQ(menu.getWidget("scripted"), nullptr);
    EXPECT_EQ(menu.getTextArea("line1"), nullptr);
    EXPECT_EQ(journal(), std::vector<std::string>{"delete scripted"});

    menu.onEnter();
    ASSERT_NE(menu.getWidget("menuButton1"), nullptr);
    EXPECT_EQ(textOf(menu.getWidget("menuButton1")), "First");
    menu.onLeave();
}

TEST_F(StandardMenuTest, LayoutTextAndTransitionStayWhenTheDescriptionGivesNone)
{
    OpenMenu menu("MenuLayoutText");
    ASSERT_TRUE(menu.setLayout("standardmenutest"));
    menu.addWidget("menuButton1", "", "");
    menu.onEnter();
    zel::Widget* button = menu.getWidget("menuButton1");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getTransition(), "MenuFromLayout");
    menu.onLeave();

    // Without widget descriptions the next entry builds no button, although the layout still has
    // one.
    menu.clearWidgetDescriptions();
    menu.addTextArea("line1", "");
    menu.onEnter();
    EXPECT_EQ(menu.getWidget("menuButton1"), nullptr);
    EXPECT_NE(menu.getTextArea("line1"), nullptr);
    menu.onLeave();
}

TEST_F(StandardMenuTest, TheFirstEntryMakesAPriorityTwoTaskThatGoesWithTheMenu)
{
    zel::HighLevelScheduler* scheduler = zel::HighLevelScheduler::getInstance();
    // The scheduler is shared, so counts are compared with the one before.
    const int before = scheduler->getTaskCount();
    {
        OpenMenu menu("MenuTask");
        menu.onFirstEnter();
        // A base part may lie at another address than the whole object, so the task is looked up
        // by the converted pointer, while its owner is compared with the menu itself.
        zel::UpdateAndRenderObject* self = &menu;
        zel::HighLevelScheduler::Task* task = scheduler->findTask(self);
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->priority, 2);
        EXPECT_EQ(task->name, "MenuTask");
        EXPECT_EQ(task->owner, &menu);
        EXPECT_EQ(scheduler->getTaskCount(), before + 1);
    }
    EXPECT_EQ(scheduler->getTaskCount(), before);
}

TEST_F(StandardMenuTest, AnEventIsOnlyLogged)
{
    OpenMenu menu("MenuEvent");
    zel::Widget* plain = menu.put("menuBack");
    zel::Widget* linked = menu.put("menuButton2");
    linked->setTransition("MenuGameMain");
    LogCapture log("StandardMenu", 5);
    menu.onEvent(plain, 1);
    menu.onEvent(linked, 2);
    const std::string text = log.text();
    // The line break right after the equals sign shows that an unset transition is logged as
    // empty.
    EXPECT_THAT(text, HasSubstr("[StandardMenu] onEvent: widget=menuBack et=1 transition=\n"));
    EXPECT_THAT(text, HasSubstr("[StandardMenu] onEvent: widget=menuButton2 et=2 transition=MenuGameMain\n"));
    EXPECT_FALSE(menu.isNextStateRequested());
}

TEST_F(StandardMenuTest, ContinueKeepsExistingWidgetsAndResetsThem)
{
    OpenMenu menu("MenuContinue");
    ASSERT_TRUE(menu.setLayout("standardmenutest"));
    menu.addWidget("menuBack", "", "");
    // The widget is there before onContinue(). Had it been replaced, the journal would also hold
    // its deletion.
    menu.put("menuBack");
    menu.onContinue();
    EXPECT_EQ(journal(), std::vector<std::string>{"reset menuBack"});
}

} // namespace
