/*
 * Drives a menu that can be paused by handing hits straight to its event handler, then checks the
 * paused and quit flags, the visibility of the continue and quit buttons and the widgets that were
 * reset. Two further tests cover drawing with widgets only and the scheduling done on first entry.
 * Widgets and overlays report to the shared journal, which is cleared between the setup and the
 * step under test.
 */
#include "menu/MenuWithPause.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loop/HighLevelScheduler.h"
#include "menu/MenuOverlay.h"
#include "menu/MenuTestSupport.h"

namespace {

using menutest::journal;
using menutest::NoteWidget;
using Journal = std::vector<std::string>;

// Notes the fade alpha the menu hands it as well.
class FadeWidget : public NoteWidget {
public:
    using NoteWidget::NoteWidget;
    // Records the value without forwarding it, so the widget's own colour stays as it was.
    void setExtraAlpha(int alpha) override { journal().push_back("alpha " + label + " " + std::to_string(alpha)); }
};

// An overlay in which only render() leaves a trace. The menu finds it by its identifier, so an
// instance must exist before setMenuOverlay names it.
class LayerOverlay : public zel::MenuOverlay {
public:
    explicit LayerOverlay(const char* identifier) : MenuOverlay(identifier), label(identifier) {}
    void update() override {}
    void render() override { journal().push_back("render " + label); }
    void onRun() override {}
    void onStop() override {}
    void reset() override {}
    void onFirstEnter() override {}
    void onEnter() override {}
    void onEntered() override {}
    void onLeaving() override {}
    void onLeave() override {}
    std::string label;
};

class PauseMenu : public zel::MenuWithPause {
public:
    explicit PauseMenu(const char* name) : MenuWithPause(name, true) {}
    NoteWidget* put(const std::string& name)
    {
        auto* widget = new FadeWidget(name);
        widget->setName(name);
        widgets[name] = widget;
        return widget;
    }
    // Skips the mouse and the widget's own hit test. The name must have been put first, or the
    // handler is given a null widget.
    void hit(const std::string& name) { onEvent(getWidget(name.c_str()), 1); }
    using zel::State::alpha;
};

class MenuWithPauseTest : public testing::Test {
protected:
    void SetUp() override { journal().clear(); }
    void TearDown() override { journal().clear(); }

    // One sign for each button present, continueApp before quitApp: "+-" would mean only the first
    // is visible. A missing button adds nothing, so the text gets shorter.
    static std::string shown(PauseMenu& menu)
    {
        std::string text;
        for (const char* name : {"continueApp", "quitApp"}) {
            if (zel::Widget* widget = menu.getWidget(name))
                text += widget->isVisible() ? "+" : "-";
        }
        return text;
    }
    static Journal resets()
    {
        Journal found;
        for (const std::string& line : journal()) {
            if (line.rfind("reset ", 0) == 0)
                found.push_back(line);
        }
        return found;
    }
};

TEST_F(MenuWithPauseTest, PauseButtonsFollowThePausedFlagAndEachNamedHitResetsItsWidget)
{
    struct Case {
        std::vector<std::string> hits;
        bool paused;
        bool quit;
        Journal resets;
    };
    // Each row starts from a fresh, entered menu. Hitting pauseApp twice leaves it paused, so the
    // hit sets the flag and does not toggle it. A hit on "other" resets nothing, because only the
    // named buttons are handled.
    const Case cases[] = {
        {{}, false, false, {}},
        {{"pauseApp"}, true, false, {"reset pauseApp"}},
        {{"pauseApp", "pauseApp"}, true, false, {"reset pauseApp", "reset pauseApp"}},
        {{"continueApp"}, false, false, {"reset continueApp"}},
        {{"pauseApp", "continueApp"}, false, false, {"reset pauseApp", "reset continueApp"}},
        // Quitting leaves the menu paused, buttons shown.
        {{"pauseApp", "quitApp"}, true, true, {"reset pauseApp", "reset quitApp"}},
        {{"quitApp"}, false, true, {"reset quitApp"}},
        {{"other"}, false, false, {}},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& hit : c.hits)
            label += hit + " ";
        PauseMenu menu("PauseTable");
        for (const char* name : {"pauseApp", "continueApp", "quitApp", "other"})
            menu.put(name);
        menu.onEnter();
        // Entering the menu comes first, so anything it writes is not counted among the resets
        // caused by hits.
        journal().clear();
        for (const std::string& hit : c.hits)
            menu.hit(hit);
        EXPECT_EQ(menu.isPaused(), c.paused) << label;
        EXPECT_EQ(menu.isQuitRequested(), c.quit) << label;
        // Visibility follows the paused flag alone: quitApp hit in a running menu requests
        // quitting but leaves "--".
        EXPECT_EQ(shown(menu), c.paused ? "++" : "--") << label;
        EXPECT_EQ(resets(), c.resets) << label;
    }
}

TEST_F(MenuWithPauseTest, EveryEntryStartsRunningEvenWhenLeftPaused)
{
    PauseMenu menu("PauseReentry");
    for (const char* name : {"pauseApp", "continueApp", "quitApp"})
        menu.put(name);
    EXPECT_EQ(shown(menu), "++") << "widgets start visible; only the entry hides them";
    menu.onEnter();
    EXPECT_EQ(shown(menu), "--");
    menu.hit("pauseApp");
    // Quitting does not end the pause, so the next entry finds both flags set and has to clear
    // both.
    menu.hit("quitApp");
    ASSERT_TRUE(menu.isPaused());
    ASSERT_TRUE(menu.isQuitRequested());
    menu.onEnter();
    EXPECT_FALSE(menu.isPaused());
    EXPECT_FALSE(menu.isQuitRequested());
    EXPECT_EQ(shown(menu), "--");
}

TEST_F(MenuWithPauseTest, MissingPauseButtonsAreSkippedAndTheFlagsStillChange)
{
    PauseMenu menu("PauseSparse");
    menu.put("pauseApp");
    menu.put("quitApp");
    menu.onEnter();
    menu.hit("pauseApp");
    EXPECT_TRUE(menu.isPaused());
    // With continueApp absent, the single sign belongs to quitApp.
    EXPECT_EQ(shown(menu), "+");
    menu.setPauseButtonsVisible(false);
    EXPECT_EQ(shown(menu), "-");
}

TEST_F(MenuWithPauseTest, WidgetsOnlyDrawsNeitherLayersNorOverlaysButFadesTheWidgets)
{
    LayerOverlay back("pausetest_back");
    LayerOverlay front("pausetest_front");
    // Declared after the overlays and therefore destroyed before them, so the menu does not
    // outlive the layers it refers to.
    PauseMenu menu("PauseDraw");
    menu.put("pauseApp");
    menu.setMenuOverlay("pausetest_back", 1, 0);
    menu.setMenuOverlay("pausetest_front", 2, 0);
    menu.alpha = 0.5f;

    journal().clear();
    menu.render();
    const Journal full = journal();
    // Only the ends are pinned: the background comes before everything else and the foreground
    // after it.
    EXPECT_EQ(full.front(), "render pausetest_back");
    EXPECT_EQ(full.back(), "render pausetest_front");

    menu.setWidgetsOnly(true);
    journal().clear();
    menu.render();
    // The journal must hold this one line and no render line from either overlay. The value is 0.5
    // of 255, 127.5, cut to 127.
    EXPECT_EQ(journal(), (Journal{"alpha pauseApp 127"}));
}

TEST_F(MenuWithPauseTest, WithPreloadOffTheFirstEntryPreparesNothing)
{
    for (bool preload : {true, false}) {
        PauseMenu menu(preload ? "PausePreloadOn" : "PausePreloadOff");
        menu.setPreload(preload);
        menu.onFirstEnter();
        // Converts the menu to the base type the scheduler stores, so that the lookup compares the
        // matching address.
        zel::UpdateAndRenderObject* task = &menu;
        // With preload on, the first entry leaves the menu registered as a task; with it off, the
        // scheduler must not know it.
        EXPECT_EQ(zel::HighLevelScheduler::getInstance()->findTask(task) != nullptr, preload);
    }
}

} // namespace
