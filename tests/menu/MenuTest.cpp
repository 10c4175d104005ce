/*
 * Checks how a menu orders, walks, removes and creates its widgets and text areas, with no window
 * open. Most tests fill the menu through put(), whose widgets write a line to one shared journal
 * when they are updated, reset, rendered or deleted, and then compare the journal with the
 * expected sequence. The tests on layouts define one through LayoutHandler first, hand it to the
 * menu with setLayout, and only then ask for elements by name. Where a call should be refused, the
 * captured log tells which check refused it.
 */
#include "menu/Menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/Layout.h"
#include "layout/LayoutHandler.h"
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

class MenuTest : public testing::Test {
protected:
    // The journal is a static that outlives each test, so the delete lines of an earlier test's
    // menu would otherwise be read as part of this one.
    void SetUp() override { journal().clear(); }
    // Filters one kind of event and keeps the journal's order. A line shorter than the word
    // compares unequal and is left out.
    std::vector<std::string> linesStartingWith(const std::string& word) const
    {
        std::vector<std::string> found;
        for (const std::string& line : journal())
            if (line.compare(0, word.size(), word) == 0)
                found.push_back(line);
        return found;
    }
};

TEST_F(MenuTest, WidgetsAreUpdatedResetAndDrawnInByteOrderOfTheirNames)
{
    OpenMenu menu("MenuOrder");
    // Inserted in another order than the one expected, so a walk in insertion order would fail.
    // Byte order puts a10 before a2 because '1' is less than '2', where a numeric sort would swap
    // them, and item before item2 because a prefix comes first.
    for (const char* name : {"b", "a2", "item2", "a10", "item"})
        menu.put(name);
    menu.updateWidgets();
    menu.resetWidgets();
    const std::vector<std::string> order = {"a10", "a2", "b", "item", "item2"};
    std::vector<std::string> updates;
    std::vector<std::string> resets;
    for (const std::string& name : order) {
        updates.push_back("update " + name);
        resets.push_back("reset " + name);
    }
    EXPECT_EQ(linesStartingWith("update "), updates);
    EXPECT_EQ(linesStartingWith("reset "), resets);
}

TEST_F(MenuTest, DrawnWidgetsCarryTheFadeAlphaInTheirOwnColour)
{
    OpenMenu menu("MenuFade");
    menu.put("b");
    menu.put("a");
    // 0.5 of 255 is 127.5, cut to 127, which prints as 7F; rounding up would print 80. The widgets
    // start with colour FFFFFFFF, so 7F in the top byte can only come from the menu's fade.
    menu.alpha = 0.5f;
    menu.drawWidgets();
    EXPECT_EQ(journal(), (std::vector<std::string>{"render a alpha 7F", "render b alpha 7F"}));
}

// A hit's script may remove or clear the widgets of the menu whose walk is
// running, the hit widget included; the walk must neither touch freed widgets
// nor update the ones that were taken out.
struct WalkCase {
    const char* what;
    // Runs inside the update of widget b, while updateWidgets is still on its way through the
    // menu.
    std::function<void(OpenMenu&)> hit;
    // The complete journal of the walk, so it pins when a removed widget is deleted as well as
    // which ones are updated.
    std::vector<std::string> expected;
};

TEST_F(MenuTest, AHitThatRemovesWidgetsDuringTheWalkIsSafe)
{
    // In each case a has been updated before b's hit runs, and the deletes follow the last update:
    // a removed widget leaves the walk at once but is freed only after it. In the last case
    // "update c" belongs to the new widget and "delete c" to the old one, since the new c still
    // lives in the menu when the journal is compared.
    const std::vector<WalkCase> cases = {
        {"clear all",
         [](OpenMenu& menu) { menu.clearWidgets(); },
         {"update a", "update b", "delete a", "delete b", "delete c", "delete d"}},
        {"remove itself",
         [](OpenMenu& menu) { EXPECT_TRUE(menu.removeWidget("b")); },
         {"update a", "update b", "update c", "update d", "delete b"}},
        {"remove the next",
         [](OpenMenu& menu) { EXPECT_TRUE(menu.removeWidget("c")); },
         {"update a", "update b", "update d", "delete c"}},
        {"remove then create under the same name",
         [](OpenMenu& menu) {
             menu.removeWidget("c");
             menu.put("c");
         },
         {"update a", "update b", "update c", "update d", "delete c"}},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.what);
        OpenMenu menu("MenuWalk");
        for (const char* name : {"a", "b", "c", "d"})
            menu.put(name);
        // The cast holds because put() stores a NoteWidget. The hook refers to menu and c by
        // reference, and both outlive the walk.
        static_cast<menutest::NoteWidget*>(menu.getWidget("b"))->onUpdate = [&menu, &c] { c.hit(menu); };
        // The previous round's menu dies at the end of the loop body, after the clear there, so
        // its delete lines are still in the journal at this point.
        journal().clear();
        menu.updateWidgets();
        EXPECT_EQ(journal(), c.expected);
        EXPECT_EQ(menu.getWidget("b") != nullptr, std::string(c.what) != "clear all" &&
                                                      std::string(c.what) != "remove itself");
        journal().clear();
    }
}

TEST_F(MenuTest, RemovedDuringAWalkTheNameIsFreeAtOnce)
{
    OpenMenu menu("MenuWalkName");
    menu.put("a");
    bool hit = false;
    // The menu is walked twice, and a second removal of a would return false and fail the first
    // expectation, so the flag limits the checks to the first walk.
    menu.put("b")->onUpdate = [&menu, &hit] {
        if (hit)
            return;
        hit = true;
        EXPECT_TRUE(menu.removeWidget("a"));
        // The lookup must already fail here, inside the walk, although the widget itself may not
        // be freed yet.
        EXPECT_EQ(menu.getWidget("a"), nullptr);
        EXPECT_FALSE(menu.removeWidget("a"));
    };
    menu.updateWidgets();
    EXPECT_EQ(menu.getWidget("a"), nullptr);
    menu.updateWidgets();
    EXPECT_EQ(linesStartingWith("update "), (std::vector<std::string>{"update a", "update b", "update b"}));
}

TEST_F(MenuTest, RemovingAWidgetKeepsATextAreaOfTheSameName)
{
    OpenMenu menu("MenuSameName");
    zel::LayoutHandler::defineLayout("menutest.same");
    // The definition names no layout: it goes to the one defineLayout has just opened, so the
    // order of these calls matters.
    zel::LayoutHandler::defineTextArea("title");
    ASSERT_TRUE(menu.setLayout("menutest.same"));
    menu.put("title");
    ASSERT_NE(menu.createTextArea("title"), nullptr);
    EXPECT_TRUE(menu.removeWidget("title"));
    EXPECT_FALSE(menu.removeWidget("title"));
    EXPECT_NE(menu.getTextArea("title"), nullptr);
    EXPECT_TRUE(menu.removeTextArea("title"));
    EXPECT_EQ(menu.getTextArea("title"), nullptr);
}

TEST_F(MenuTest, AnUnknownLayoutLeavesTheMenuWithoutOne)
{
    zel::LayoutHandler::defineLayout("menutest.known");
    OpenMenu menu("MenuMain");
    // A valid layout comes first, so the null checked below shows that the failed call dropped it.
    ASSERT_TRUE(menu.setLayout("menutest.known"));
    LogCapture log("Menu", 3);
    EXPECT_FALSE(menu.setLayout("menutest.unknown"));
    EXPECT_EQ(menu.getLayout(), nullptr);
    EXPECT_EQ(menu.createWidget("menuButton1"), nullptr);
    const std::string text = log.text();
    EXPECT_THAT(text, HasSubstr("[Menu] Layout identifier unknown"));
    EXPECT_THAT(text, HasSubstr("[Menu] No layout set in state MenuMain before creating widget menuButton1"));
}

struct CreateCase {
    const char* name;
    bool textArea;
    const char* message; // empty: created
};

TEST_F(MenuTest, CreationFromTheLayout)
{
    zel::LayoutHandler::defineLayout("menutest.create");
    zel::LayoutHandler::defineWidget("menuButton1", 1);
    zel::LayoutHandler::defineTextArea("line1");
    OpenMenu menu("MenuCreate");
    ASSERT_TRUE(menu.setLayout("menutest.create"));
    menu.put("menuBack");

    // The rows share one menu and run in order: the second menuButton1 is refused only because the
    // first row created it. The last row shows that a widget's definition does not count as one
    // for a text area.
    const std::vector<CreateCase> cases = {
        {"menuButton1", false, ""},
        {"menuButton1", false, "[Menu] Widget menuButton1 already exists"},
        {"menuback", false, "[Menu] Widget menuback does not exist in layout menutest.create"},
        // Held by the menu but not in the layout: reported as missing from it.
        {"menuBack", false, "[Menu] Widget menuBack does not exist in layout menutest.create"},
        {"line1", true, ""},
        {"line1", true, "[Menu] TextArea line1 already exists"},
        {"line9", true, "[Menu] TextArea line9 does not exist in layout menutest.create"},
        {"menuButton1", true, "[Menu] TextArea menuButton1 does not exist in layout menutest.create"},
    };
    for (const CreateCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.textArea ? " text area" : " widget"));
        LogCapture log("Menu", 3);
        if (c.textArea) {
            // Taken before the attempt, because a refusal must leave the lookup as it was: null
            // for line9, the first row's object for the repeated line1.
            zel::TextArea* before = menu.getTextArea(c.name);
            zel::TextArea* made = menu.createTextArea(c.name);
            if (*c.message == 0) {
                ASSERT_NE(made, nullptr);
                EXPECT_EQ(menu.getTextArea(c.name), made);
                EXPECT_EQ(made->getName(), c.name);
            } else {
                EXPECT_EQ(made, nullptr);
                EXPECT_EQ(menu.getTextArea(c.name), before);
            }
        } else {
            zel::Widget* before = menu.getWidget(c.name);
            zel::Widget* made = menu.createWidget(c.name);
            if (*c.message == 0) {
                ASSERT_NE(made, nullptr);
                EXPECT_EQ(menu.getWidget(c.name), made);
                EXPECT_EQ(made->getName(), c.name);
            } else {
                EXPECT_EQ(made, nullptr);
                EXPECT_EQ(menu.getWidget(c.name), before);
            }
        }
        const std::string text = log.text();
        if (*c.message)
            EXPECT_THAT(text, HasSubstr(c.message));
        else
            EXPECT_THAT(text, Not(HasSubstr("[Menu]")));
    }
}

TEST_F(MenuTest, DestroyingTheMenuDeletesItsWidgets)
{
    {
        // The inner scope destroys the menu before the journal is read. Clearing the text areas,
        // of which there are none, must not add or remove a widget's delete line.
        OpenMenu menu("MenuGone");
        menu.put("x");
        menu.put("y");
        menu.clearTextAreas();
    }
    EXPECT_EQ(journal(), (std::vector<std::string>{"delete x", "delete y"}));
}

} // namespace
