/*
 * Checks what choosing a theme does to a menu: the order in which widgets and layers are served,
 * what happens when a theme, overlay or raster is not found, and how an image layer is fitted to
 * the window. Themes are built by ThemeHandler calls that add to the theme defined last, and
 * setTheme then applies them. Overlays are replaced by hooks that write to the journal shared with
 * the widgets, so lookups, runs, stops and style changes appear in one sequence. The image test
 * instead uses a real window and a PNG written to a scratch folder.
 */
#include "menu/Menu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/LayoutHandler.h"
#include "layout/ThemeHandler.h"
#include "loop/StatesMachine.h"
#include "menu/MenuTestSupport.h"
#include "platform/Window.h"
#include "platform/XvfbFixture.h"
#include "render/Image.h"
#include "render/ImageHandler.h"
#include "render/Raster.h"
#include "render/RasterHandler.h"
#include "render/ReaderTestSupport.h"
#include "support/Files.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace {

using testsupport::LogCapture;
using menutest::journal;
using menutest::OpenMenu;
using testing::HasSubstr;

// Storage that lends its address to a pretend overlay. No MenuOverlay is constructed in it, so the
// pointer may be compared and passed around but must not be dereferenced; the hooks below keep to
// that.
alignas(16) char overlayStandIn[16];
zel::MenuOverlay* const shared = reinterpret_cast<zel::MenuOverlay*>(overlayStandIn);

// Notes when a theme rule reaches it.
class StyledWidget : public menutest::NoteWidget {
public:
    using NoteWidget::NoteWidget;
    // Notes the call and still forwards it, so the widget takes the colour as it would without the
    // note.
    void setActiveImageColorARGB(std::uint32_t argb) override
    {
        journal().push_back("style " + label);
        NoteWidget::setActiveImageColorARGB(argb);
    }
};

class ThemedMenu : public OpenMenu {
public:
    using OpenMenu::OpenMenu;
    // Like put(), but with a widget that records style rules; one made by put() would take the
    // colour without leaving a line.
    StyledWidget* putStyled(const std::string& name)
    {
        auto* widget = new StyledWidget(name);
        widget->setName(name);
        widgets[name] = widget;
        return widget;
    }
    using zel::State::foregroundOverlayRaster;
};

class MenuThemeTest : public testing::Test {
protected:
    void SetUp() override
    {
        journal().clear();
        zel::Menu::OverlayHooks hooks;
        // Knows a single name. Any other gets null, which is how an unknown overlay looks to the
        // menu.
        hooks.find = [](const zel::String& name) -> zel::MenuOverlay* {
            journal().push_back("find " + std::string(name.c_str()));
            return name == "sharedOverlay" ? shared : nullptr;
        };
        hooks.run = [](zel::MenuOverlay*) { journal().push_back("run"); };
        hooks.stop = [](zel::MenuOverlay*) { journal().push_back("stop"); };
        zel::Menu::setOverlayHooks(hooks);
    }
    // The hooks are static and would stay in force for later tests, so a default-constructed set
    // takes their place.
    void TearDown() override { zel::Menu::setOverlayHooks(zel::Menu::OverlayHooks()); }

    static void defineTheme(const char* name) { zel::ThemeHandler::defineTheme(name); }
};

TEST_F(MenuThemeTest, WidgetsInNameOrderThenTheBackgroundThenTheForeground)
{
    defineTheme("menutheme.order");
    // The rule for b is defined first and its widget is added first, yet a is expected to be
    // styled first: the order comes from the widget names.
    zel::ThemeHandler::defineWidgetImageColorARGB("b", 0xFF102030u, 1);
    zel::ThemeHandler::defineWidgetImageColorARGB("a", 0xFF102030u, 1);
    zel::ThemeHandler::defineBackgroundMenuOverlay("sharedOverlay", "");
    // Defined as an image, but the journal expects a "find" for this name too: it is tried as an
    // overlay before it is given up.
    zel::ThemeHandler::defineForegroundImage("menutheme_nowhere", 1);
    ThemedMenu menu("MenuThemeOrder");
    menu.putStyled("b");
    menu.putStyled("a");
    journal().clear();
    LogCapture log("Menu", 3);
    EXPECT_TRUE(menu.setTheme("menutheme.order"));
    // There is no "run" line because this menu is not the current state; compare the test that
    // makes its menu current first.
    EXPECT_EQ(journal(), (std::vector<std::string>{"style a", "style b", "find sharedOverlay",
                                                   "find menutheme_nowhere"}));
    EXPECT_NE(menu.getTheme(), nullptr);
    EXPECT_EQ(menu.backgroundOverlay, shared);
    EXPECT_EQ(menu.foregroundOverlay, nullptr);
    // A missing foreground image has no message of its own.
    EXPECT_THAT(log.text(), testing::Not(HasSubstr("does not exist")));
}

TEST_F(MenuThemeTest, AnUnknownThemeDropsTheCurrentOneAndKeepsEverythingElse)
{
    defineTheme("menutheme.known");
    zel::ThemeHandler::defineWidgetImageColorARGB("a", 0xFF102030u, 1);
    zel::ThemeHandler::defineBackgroundMenuOverlay("sharedOverlay", "");
    zel::LayoutHandler::defineLayout("menutheme.layout");
    zel::LayoutHandler::defineWidget("later", 1);
    ThemedMenu menu("MenuThemeUnknown");
    ASSERT_TRUE(menu.setLayout("menutheme.layout"));
    menu.putStyled("a");
    ASSERT_TRUE(menu.setTheme("menutheme.known"));
    ASSERT_EQ(menu.backgroundOverlay, shared);
    // From here an empty journal proves that the failed call styled no widget and neither looked
    // up, ran nor stopped an overlay.
    journal().clear();

    LogCapture log("Menu", 3);
    EXPECT_FALSE(menu.setTheme("menutheme.unknown"));
    const std::string text = log.text();
    EXPECT_EQ(menu.getTheme(), nullptr);
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(menu.backgroundOverlay, shared);
    const std::string line = "[Menu] Theme identifier unknown";
    ASSERT_THAT(text, HasSubstr(line));
    // The first and last occurrence coincide only if the message was logged exactly once.
    EXPECT_EQ(text.find(line), text.rfind(line));
    // Made without a theme, a widget keeps its layout's look.
    zel::Widget* later = menu.createWidget("later");
    ASSERT_NE(later, nullptr);
}

TEST_F(MenuThemeTest, AThemeWithoutLayersLeavesThemAsTheScriptSetThem)
{
    defineTheme("menutheme.bare");
    OpenMenu menu("MenuThemeBare");
    menu.setOverlay(shared, 1, nullptr);
    // Drops whatever setOverlay noted, so that only the theme's own effect is checked.
    journal().clear();
    EXPECT_TRUE(menu.setTheme("menutheme.bare"));
    EXPECT_EQ(menu.backgroundOverlay, shared);
    EXPECT_TRUE(journal().empty());
}

struct OverlayCase {
    const char* what;
    const char* overlay;
    const char* raster;
    bool expectOverlay;
    bool expectRaster;
};

TEST_F(MenuThemeTest, AnOverlayLayerTakesItsRasterByName)
{
    zel::Raster* registered = zel::RasterHandler::addRaster("menutheme.raster", 640, 480, 1024, 768, 1);
    ASSERT_NE(registered, nullptr);
    // Overlay and raster are resolved separately. An unknown raster leaves the overlay in place
    // with a null raster, and an unknown overlay still lets the raster be set.
    const OverlayCase cases[] = {
        {"known raster", "sharedOverlay", "menutheme.raster", true, true},
        {"unknown raster", "sharedOverlay", "menutheme.noraster", true, false},
        {"no raster", "sharedOverlay", "", true, false},
        {"unknown overlay", "menutheme.nooverlay", "menutheme.raster", false, true},
    };
    for (const OverlayCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The same theme name is defined anew in each round, so this round's rule has to replace
        // the one before it.
        defineTheme("menutheme.overlay");
        zel::ThemeHandler::defineForegroundMenuOverlay(c.overlay, c.raster);
        ThemedMenu menu("MenuThemeOverlay");
        // Fills the foreground layer beforehand, so that null in the "unknown overlay" row means
        // setTheme emptied it, not that it was empty all along.
        menu.setOverlay(shared, 2, nullptr);
        EXPECT_TRUE(menu.setTheme("menutheme.overlay"));
        EXPECT_EQ(menu.foregroundOverlay, c.expectOverlay ? shared : nullptr);
        EXPECT_EQ(menu.foregroundOverlayRaster, c.expectRaster ? registered : nullptr);
        EXPECT_EQ(menu.backgroundOverlay, nullptr);
    }
}

TEST_F(MenuThemeTest, ChosenAgainOnScreenTheOverlayIsStoppedAndRunAgain)
{
    defineTheme("menutheme.again");
    zel::ThemeHandler::defineBackgroundMenuOverlay("sharedOverlay", "");
    OpenMenu menu("MenuThemeAgain");
    // The overlay is run at once only when its menu is on screen, so the menu must be the current
    // state before the theme is chosen.
    zel::StatesMachine::changeState(&menu, false);
    ASSERT_EQ(zel::StatesMachine::getCurrentState(), &menu);
    EXPECT_TRUE(menu.setTheme("menutheme.again"));
    EXPECT_TRUE(menu.setTheme("menutheme.again"));
    // The first choice gives a lookup and a run. The second looks the name up again and then stops
    // and restarts the overlay, although it is the same one.
    EXPECT_EQ(journal(), (std::vector<std::string>{"find sharedOverlay", "run", "find sharedOverlay", "stop",
                                                   "run"}));
}

// The theme's image is the menu's own copy, fitted by the theme's mode.
class MenuThemeImageTest : public platformtest::XvfbTest {
};

TEST_F(MenuThemeImageTest, AnImageLayerIsANewCopyFittedByItsMode)
{
    testsupport::ScratchFolder folder;
    const std::string path = folder / "wide.png";
    testsupport::writeFile(path, rendertest::pngFile(1000, 500, 3, rendertest::patternPixels(1000, 500, 3)));
    // Loaded under its full path, the same string by which the theme names it below.
    zel::ImageHandler::getInstance()->loadBitmap(zel::String(path), 1, 0, 1.0f);
    zel::Window window(1024, 768, 32, false);
    // The expected scale is worked out from a width of 1024, so the test ends here if the window
    // came out differently.
    ASSERT_EQ(zel::Window::getCurrentWidth(), 1024);

    zel::ThemeHandler::defineTheme("menutheme.image");
    zel::ThemeHandler::defineBackgroundImage(zel::String(path), 1);
    {
        // The inner scope ends the menu, and with it the menu's image copy, before unloadAll
        // empties the image handler.
        OpenMenu menu("MenuThemeImage");
        ASSERT_TRUE(menu.setTheme("menutheme.image"));
        ASSERT_NE(menu.getBackgroundImage(), nullptr);
        ASSERT_NE(menu.backgroundRaster, nullptr);
        // Letterboxed: the width fills the window, bars above and below.
        const float w = static_cast<float>(menu.getBackgroundImage()->getWidth());
        const float h = static_cast<float>(menu.getBackgroundImage()->getHeight());
        // Guards the division that follows.
        ASSERT_GT(w, 0.0f);
        const float scale = 1024.0f / w;
        EXPECT_FLOAT_EQ(menu.backgroundRaster->getScaleX(), scale);
        EXPECT_FLOAT_EQ(menu.backgroundRaster->getScaleY(), scale);
        EXPECT_FLOAT_EQ(menu.backgroundRaster->getOffsetX(), 0.0f);
        EXPECT_FLOAT_EQ(menu.backgroundRaster->getOffsetY(), (768.0f - h * scale) / 2.0f);
        // A 1000 by 500 picture is scaled by 1.024 to a height of 512, which leaves (768 - 512) /
        // 2 = 128 above it. The limit of 100 allows for a slightly different reported size, yet
        // fails for a stretched picture, whose offset would be 0.
        EXPECT_GT(menu.backgroundRaster->getOffsetY(), 100.0f);
        EXPECT_EQ(menu.getForegroundImage(), nullptr);

        // Chosen again: the former copy and its raster go (the sanitizer sees a
        // leak or a double delete), a fresh pair takes their place.
        ASSERT_TRUE(menu.setTheme("menutheme.image"));
        ASSERT_NE(menu.getBackgroundImage(), nullptr);
        ASSERT_NE(menu.backgroundRaster, nullptr);
        EXPECT_EQ(menu.backgroundRaster->getFlags(), 1);
    }
    zel::ImageHandler::getInstance()->unloadAll();
}

} // namespace
