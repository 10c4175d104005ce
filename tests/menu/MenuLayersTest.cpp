/*
 * Checks what ends up in a menu's background and foreground layers when an overlay is set directly
 * or by name. A name is first offered to the overlay hooks and, if they know nothing, tried as an
 * image. The layer argument is a bit mask: 1 is the background, 2 the foreground, 3 both. The
 * fixture's hooks journal run and stop calls, which are expected only while the menu is the
 * current state.
 */
#include "menu/Menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loop/StatesMachine.h"
#include "menu/MenuTestSupport.h"
#include "render/Image.h"
#include "render/ImageHandler.h"
#include "render/Raster.h"
#include "support/LogCapture.h"

namespace {

using testsupport::LogCapture;
using menutest::OpenMenu;
using testing::HasSubstr;

// The menu only hands overlays to its hooks, so a stand-in address will do.
alignas(16) char overlayStandIn[16];
// No MenuOverlay lives at this address, so it may be compared and passed on but never
// dereferenced. A hook that called into it would be undefined behaviour.
zel::MenuOverlay* const shared = reinterpret_cast<zel::MenuOverlay*>(overlayStandIn);
std::vector<std::string> calls;

class MenuLayersTest : public testing::Test {
protected:
    void SetUp() override
    {
        calls.clear();
        zel::Menu::OverlayHooks hooks;
        hooks.find = [](const zel::String& name) -> zel::MenuOverlay* {
            // Null for other names is what sends the menu on to look for an image.
            return name == "sharedOverlay" ? shared : nullptr;
        };
        hooks.run = [](zel::MenuOverlay*) { calls.push_back("run"); };
        hooks.stop = [](zel::MenuOverlay*) { calls.push_back("stop"); };
        zel::Menu::setOverlayHooks(hooks);
        // A registered image whose file cannot be read: it has a bitmap but
        // no pixels, so its size is 0.
        zel::ImageHandler::getInstance()->loadBitmap("menulayers_missing.png", 1, 0, 1.0f);
    }
    // The hooks are static to Menu and would outlast the test, so an empty set replaces them.
    void TearDown() override { zel::Menu::setOverlayHooks(zel::Menu::OverlayHooks()); }
};

TEST_F(MenuLayersTest, AnUnknownNameEmptiesTheLayersAndNamesOnlyTheBackground)
{
    OpenMenu menu("MenuLayersUnknown");
    // Fills both layers first, so that the null checks below show them being emptied.
    menu.setOverlay(shared, 3, nullptr);
    LogCapture log("Menu", 3);
    menu.setMenuOverlay("menulayers_nowhere", 3, 1);
    const std::string text = log.text();
    EXPECT_EQ(menu.backgroundOverlay, nullptr);
    EXPECT_EQ(menu.foregroundOverlay, nullptr);
    EXPECT_EQ(menu.getBackgroundImage(), nullptr);
    EXPECT_EQ(menu.getForegroundImage(), nullptr);
    const std::string line = "setMenuOverlay background image menulayers_nowhere does not exist";
    ASSERT_THAT(text, HasSubstr(line));
    // First and last position being equal means the line was logged exactly once, although two
    // layers were asked for.
    EXPECT_EQ(text.find(line), text.rfind(line));
}

TEST_F(MenuLayersTest, ARegisteredOverlayWinsAndReplacesTheImages)
{
    OpenMenu menu("MenuLayersOverlay");
    menu.setMenuOverlay("menulayers_missing.png", 3, 1);
    ASSERT_NE(menu.getBackgroundImage(), nullptr);
    ASSERT_NE(menu.getForegroundImage(), nullptr);
    // Both layers show the same image file, but each has an image object of its own, so one can be
    // replaced without touching the other.
    EXPECT_NE(menu.getBackgroundImage(), menu.getForegroundImage());

    // Mask 1 touches the background alone: its image gives way to the overlay while the foreground
    // keeps its image.
    menu.setMenuOverlay("sharedOverlay", 1, 1);
    EXPECT_EQ(menu.backgroundOverlay, shared);
    EXPECT_EQ(menu.backgroundOverlayRaster, nullptr);
    EXPECT_EQ(menu.getBackgroundImage(), nullptr);
    EXPECT_NE(menu.getForegroundImage(), nullptr);
    // Not on screen: neither run nor stopped.
    EXPECT_TRUE(calls.empty());

    // An empty name takes the overlays and keeps the images.
    menu.setMenuOverlay("", 3, 0);
    EXPECT_EQ(menu.backgroundOverlay, nullptr);
    EXPECT_NE(menu.getForegroundImage(), nullptr);
}

TEST_F(MenuLayersTest, AnOverlayOnTheCurrentStateIsStoppedAndRunOnce)
{
    OpenMenu menu("MenuLayersShown");
    zel::StatesMachine::changeState(&menu, false);
    ASSERT_EQ(zel::StatesMachine::getCurrentState(), &menu);
    menu.setOverlay(shared, 2, nullptr);
    // Setting the same overlay again is not skipped: it is stopped and run once more. The three
    // calls give run, then stop and run, then stop.
    menu.setOverlay(shared, 2, nullptr);
    menu.setOverlay(nullptr, 2, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"run", "stop", "run", "stop"}));
    EXPECT_EQ(menu.foregroundOverlay, nullptr);
}

} // namespace
