/*
 * Drives a zel::Widget with scripted pointer positions and direct field writes, then checks its
 * flags, its focus, the log and what it draws. The fixture supplies a button owned by the menu
 * state; each of its steps places the pointer and runs one update(), so a click takes at least two
 * steps. Menu events and drawn images both end up in the shared journal(), which is cleared just
 * before the action whose entries are compared. Pointer buttons, the focused widget and the states
 * machine are static state too, so table-driven tests put back what the previous row left behind.
 */
#include "widgets/Widget.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "loop/StatesMachine.h"
#include "platform/Mouse.h"
#include "platform/TestSupport.h"
#include "render/Raster.h"
#include "support/Files.h"
#include "widgets/Font.h"
#include "widgets/TextArea.h"
#include "widgets/WidgetTestSupport.h"
#include "support/ScopedEnv.h"
#include "support/ScratchFolder.h"

namespace {

using widgettest::journal;

// Counts the places where part begins in text, so a test can tell a warning logged once from one
// logged on every draw.
int looptestCount(const std::string& text, const std::string& part)
{
    int count = 0;
    // The search resumes one character after the last match rather than behind it, so overlapping
    // matches count: "aa" is found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Re-exports inherited members of the widget as public, so tests can read flags such as
// heldOutside and set pressed, hit or mouseOver without going through the pointer. It adds no
// behaviour of its own. The text passed on is empty and the raster is null unless a test supplies
// one.
class ProbeWidget : public zel::Widget {
public:
    ProbeWidget(int x, int y, int width, int height, std::uint32_t textColor = 0xFFFFFFFFu,
                zel::Raster* raster = nullptr)
        : Widget(x, y, width, height, nullptr, "", textColor, raster)
    {
    }
    using Widget::drawnX;
    using Widget::drawnY;
    using Widget::font;
    using Widget::heldOutside;
    using Widget::hit;
    using Widget::mouseOver;
    using Widget::pressed;
    using Widget::stateImages;
    using Widget::textArea;
};

class WidgetTest : public widgettest::WidgetScreenTest {
protected:
    // The button covers x 100..299 and y 100..150.
    void SetUp() override
    {
        // The base set-up has to come first, because menu is handed to the button as its owner
        // state below.
        WidgetScreenTest::SetUp();
        button = std::make_unique<ProbeWidget>(100, 100, 200, 50);
        button->setName("menuButton1");
        button->setOwnerState(menu.get());
    }
    void TearDown() override
    {
        // The button was given a plain pointer to menu, so it goes before the base class takes its
        // own objects down.
        button.reset();
        WidgetScreenTest::TearDown();
    }

    // One pointer position (button held or not) followed by one update.
    void step(int x, int y, bool down)
    {
        // Both helpers only place the pointer and the button state; the widget notices nothing
        // until update(). Tests that call press() or hover() directly use this to fit several
        // pointer changes between two updates.
        if (down)
            press(x, y);
        else
            hover(x, y);
        button->update();
    }

    std::unique_ptr<ProbeWidget> button;
};

// One pointer sample: a position and whether the button is held there. Consecutive samples with
// down set form a drag, and a change to false is the release.
struct Step {
    int x;
    int y;
    bool down;
};

// A pointer path and the flags expected after its last step, not along the way.
struct ZoneCase {
    const char* what;
    std::vector<Step> steps;
    bool hit;
    bool mouseOver;
    bool heldOutside;
};

TEST_F(WidgetTest, ClickZones)
{
    // The rows pin two different areas. A press must start on the widget itself, where x 300 is
    // already outside but y 150 still inside. Once pressed, the pointer may stray: x 330 and y
    // 190, 40 px below the edge at 150, still give a hit, while x 59, 41 px left of 100, loses it.
    // A press that was lost, or that began elsewhere, is not regained by moving back onto the
    // widget while the button stays held.
    const ZoneCase cases[] = {
        {"press and release inside", {{150, 120, true}, {150, 120, false}}, true, true, false},
        {"released 30 px right of the widget", {{150, 120, true}, {330, 120, true}, {330, 120, false}}, true, true,
         false},
        {"released 40 px below the widget", {{150, 120, true}, {150, 190, false}}, true, true, false},
        {"moved 41 px left while held, released there",
         {{150, 120, true}, {59, 120, true}, {59, 120, false}},
         false, false, false},
        {"dragged out 41 px and back in, released inside",
         {{150, 120, true}, {59, 120, true}, {150, 120, true}, {150, 120, false}},
         false, false, false},
        {"entered with the button already held", {{10, 10, true}, {150, 120, true}, {150, 120, false}}, false, false,
         false},
        {"held outside only", {{10, 10, true}}, false, false, true},
        {"right edge is outside", {{300, 120, true}, {300, 120, false}}, false, false, false},
        {"bottom edge is inside", {{150, 150, true}, {150, 150, false}}, true, true, false},
        {"release without a press", {{150, 120, false}, {150, 120, false}}, false, true, false},
    };
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The hit flag outlives updates and the mouse buttons are static, so without these resets
        // a row would start with the click or the held button of the row before.
        button->reset();
        zel::Mouse::resetButtons();
        journal().clear();
        for (const Step& s : c.steps)
            step(s.x, s.y, s.down);
        EXPECT_EQ(button->wasHit(), c.hit);
        EXPECT_EQ(button->isMouseOver(), c.mouseOver);
        EXPECT_EQ(button->heldOutside, c.heldOutside);
        EXPECT_FALSE(button->isPressed());
        // A hit must send exactly one menu event and a miss none at all, so the whole journal is
        // compared rather than searched.
        const std::vector<std::string> events =
            c.hit ? std::vector<std::string>{"Menu event 1 from menuButton1"} : std::vector<std::string>{};
        EXPECT_EQ(journal(), events);
    }
}

// On a slow frame the release of a hold seen outside and a new press on the
// widget come between two updates: the new press is taken, where it was made.
TEST_F(WidgetTest, APressAfterAReleaseBetweenTwoUpdatesIsJudgedWhereItWasMade)
{
    // The two rows differ only in where the second press lands; the last two steps are the same
    // for both.
    struct Case {
        const char* what;
        int pressX;
        int pressY;
        bool hit;
    };
    const Case cases[] = {
        {"pressed again on the widget", 150, 120, true},
        {"pressed again outside, then moved onto it", 10, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        button->reset();
        zel::Mouse::resetButtons();
        journal().clear();
        // Leaves the widget blocked by a hold that began outside, which is the state the following
        // release has to end.
        step(10, 10, true);
        ASSERT_TRUE(button->heldOutside);
        hover(10, 10);
        // No update() has run since the hold was seen, so the widget learns of the release and of
        // this press together in the next step. In the second row that step already finds the
        // pointer at 150,120, yet the press was made at 10,10 and must not count.
        press(c.pressX, c.pressY);
        step(150, 120, true);
        EXPECT_EQ(button->isPressed(), c.hit);
        step(150, 120, false);
        EXPECT_EQ(button->wasHit(), c.hit);
    }
}

// Follows a lost press step by step. Dragging 41 px out sets heldOutside, and coming back while
// still held changes nothing. The update that sees the release only clears the block, and the next
// one may show the widget as hovered.
TEST_F(WidgetTest, BlockedWidgetIsFreedByTheReleaseAndShowsOverOnlyAfterIt)
{
    step(150, 120, true);
    step(59, 120, true);
    EXPECT_TRUE(button->heldOutside);
    step(150, 120, true);
    EXPECT_FALSE(button->isPressed());
    EXPECT_FALSE(button->isMouseOver());
    step(150, 120, false);
    EXPECT_FALSE(button->heldOutside);
    EXPECT_FALSE(button->isMouseOver());
    EXPECT_FALSE(button->wasHit());
    step(150, 120, false);
    EXPECT_TRUE(button->isMouseOver());
}

// A hit happens in the update that sees the release, so the log is captured around that step
// alone.
TEST_F(WidgetTest, HitLogsConsumesTheClickAndTakesTheFocus)
{
    step(150, 120, true);
    EXPECT_TRUE(button->isPressed());
    testing::internal::CaptureStderr();
    step(150, 120, false);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("menuButton1 was hit"), std::string::npos) << log;
    EXPECT_EQ(zel::Widget::focusedWidget, button.get());
    EXPECT_TRUE(button->hasFocus());
    // The click is used up by the hit, so code that asks the mouse later in the same frame does
    // not find it again.
    EXPECT_FALSE(zel::Mouse::wasButtonClicked(1));

    // The hit flag stays until the menu resets the widget.
    step(150, 120, false);
    EXPECT_TRUE(button->wasHit());
    button->reset();
    EXPECT_FALSE(button->wasHit());
    // reset() clears the hit but leaves the hover flag as the last update set it.
    EXPECT_TRUE(button->isMouseOver());

    // Focus is suspended, not cleared, while the widget is hidden or disabled.
    button->setVisible(false);
    EXPECT_FALSE(button->hasFocus());
    button->setVisible(true);
    button->setEnabled(false);
    EXPECT_FALSE(button->hasFocus());
    button->setEnabled(true);
    EXPECT_TRUE(button->hasFocus());
}

// Here the button is never released: a widget that is pressed when a transition begins turns into
// a hit at its next update. That hit sets the flag, takes the focus and writes the log line, but
// the widget's own target is not followed.
TEST_F(WidgetTest, HitDuringATransitionIsLoggedButSendsNoEventAndFollowsNothing)
{
    button->setTransition("Other");
    step(150, 120, true);
    ASSERT_TRUE(button->isPressed());
    startTransitionTo(other.get());
    // Cleared after the transition has started, so that the empty journal checked below speaks for
    // the hit alone.
    journal().clear();
    testing::internal::CaptureStderr();
    step(150, 120, true);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("menuButton1 was hit"), std::string::npos);
    EXPECT_EQ(log.find("sets state transition"), std::string::npos);
    EXPECT_TRUE(button->wasHit());
    EXPECT_EQ(zel::Widget::focusedWidget, button.get());
    EXPECT_TRUE(journal().empty());
    // The step held the button down, so a button that reads as up shows that the hit consumed it.
    EXPECT_FALSE(zel::Mouse::isButtonDown(1));

    // No press can start until the machine is idle again.
    button->reset();
    // Hover is still tracked while the machine is busy; only the start of a press is refused.
    step(150, 120, true);
    EXPECT_FALSE(button->isPressed());
    EXPECT_TRUE(button->isMouseOver());
}

// Runs once disabled and once hidden, since both must drop a press in progress. The release that
// follows would otherwise be a hit.
TEST_F(WidgetTest, DisabledOrHiddenWidgetIgnoresThePointerAndDropsItsFlags)
{
    for (bool hide : {false, true}) {
        button->reset();
        step(150, 120, true);
        ASSERT_TRUE(button->isPressed());
        // Set by hand because a real hit would end the press; this way one update has to clear
        // both flags.
        button->hit = true;
        if (hide)
            button->setVisible(false);
        else
            button->setEnabled(false);
        step(150, 120, false);
        EXPECT_FALSE(button->isPressed());
        EXPECT_FALSE(button->wasHit());
        EXPECT_FALSE(button->isMouseOver());
        EXPECT_TRUE(journal().empty());
        // Both switches are turned back on whichever was used, so the next round can press the
        // button again.
        button->setVisible(true);
        button->setEnabled(true);
    }
}

// A launcher that writes the address it was given into a file.
class UrlLauncher {
public:
    UrlLauncher()
    {
        // The script writes to a temporary name and then renames it, so the output file appears
        // only with its full contents and opened() cannot read half an address. The stream is a
        // temporary that closes at the end of this statement, before the script can be run.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > " << output << ".tmp && mv " << output
                              << ".tmp " << output << "\n";
        ::chmod(script.c_str(), 0700);
    }
    // What the launcher was given; "" when it did not run within the time limit.
    std::string opened() const
    {
        // The launcher is a separate process, so its result is waited for. The empty string
        // returned on a timeout makes the caller's comparison with the address fail.
        if (!platformtest::waitUntil([this] { return testsupport::pathExists(output); }))
            return "";
        return testsupport::readFile(output);
    }
    // The order of these members matters: script and output are built from dir, and the
    // environment entry from script. Destruction runs the other way, so the entry goes before the
    // folder does.
    testsupport::ScratchFolder dir;
    std::string script = dir / "launch";
    std::string output = dir / "opened";
    testsupport::ScopedEnv launcher{"ZEL_URL_LAUNCHER", script};
};

// A transition target, the state that must be current after the click, the log lines expected in
// this order, and whether the hit flag survives.
struct TransitionCase {
    const char* target;
    const char* current;
    std::vector<const char*> logged;
    bool hitAfter;
};

TEST_F(WidgetTest, TransitionsOfAHit)
{
    // A target naming a state, with or without the leading "<", changes to it and keeps the hit.
    // An unknown name or an address leaves Menu current and clears the hit, so the button can be
    // used again. The upper-case HTTPS row shows that the scheme is matched without regard to
    // case.
    const TransitionCase cases[] = {
        {"Other", "Other", {"menuButton1 sets state transition to: Other"}, true},
        {"<Other", "Other", {"menuButton1 sets state transition to: <Other"}, true},
        {"Nowhere",
         "Menu",
         {"Requested state Nowhere is unknown", "menuButton1 sets unknown state transition to: Nowhere"},
         false},
        {"http://example.org/vorn",
         "Menu",
         {"Requested state http://example.org/vorn is unknown", "menuButton1 opens url http://example.org/vorn",
          "New active state is already current state"},
         false},
        {"HTTPS://example.org/vorn?a=1",
         "Menu",
         {"menuButton1 opens url HTTPS://example.org/vorn?a=1", "New active state is already current state"},
         false},
    };
    for (const TransitionCase& c : cases) {
        SCOPED_TRACE(c.target);
        // The first two rows end in Other, so each round returns to the menu and lets the machine
        // settle; no press can start during a transition.
        zel::StatesMachine::changeState(menu.get(), false);
        settle();
        // Made anew for each row, so an address written in an earlier round cannot be taken for
        // this one's, and made before the click so the variable is set when the address is opened.
        UrlLauncher launcher;
        button->reset();
        button->setTransition(c.target);
        journal().clear();
        step(150, 120, true);
        testing::internal::CaptureStderr();
        step(150, 120, false);
        const std::string log = testing::internal::GetCapturedStderr();
        std::size_t at = 0;
        for (const char* line : c.logged) {
            // Each search begins where the previous line was found, which is what checks the
            // order. A missing line leaves the position alone, so the lines after it are still
            // checked.
            const std::size_t found = log.find(line, at);
            EXPECT_NE(found, std::string::npos) << line << " in order in\n" << log;
            if (found != std::string::npos)
                at = found;
        }
        EXPECT_EQ(std::string(zel::StatesMachine::getCurrentState()->getName().c_str()), c.current);
        EXPECT_EQ(button->wasHit(), c.hitAfter);
        EXPECT_FALSE(button->isPressed());
        EXPECT_EQ(journal(), std::vector<std::string>{"Menu event 1 from menuButton1"});
        // Only addresses reach the launcher. Waiting for it in the other rows would use up the
        // whole time limit.
        if (std::string(c.target).find("://") != std::string::npos) {
            EXPECT_EQ(launcher.opened(), c.target);
        }
    }
}

TEST_F(WidgetTest, FocusedWidgetIsForgottenWhenItIsDestroyed)
{
    step(150, 120, true);
    step(150, 120, false);
    ASSERT_EQ(zel::Widget::focusedWidget, button.get());
    // This is the reset of the unique_ptr, which destroys the widget, not Widget::reset().
    // TearDown then finds an empty pointer, which is harmless.
    button.reset();
    EXPECT_EQ(zel::Widget::focusedWidget, nullptr);

    // Another widget's end leaves the focus alone.
    ProbeWidget focused(0, 0, 10, 10);
    zel::Widget::focusedWidget = &focused;
    { ProbeWidget passing(0, 0, 10, 10); }
    EXPECT_EQ(zel::Widget::focusedWidget, &focused);
}

// The widget's size, the images set one after another, and the state expected afterwards. An image
// is written as name:WIDTHxHEIGHT; result belongs to the last image only.
struct ImageCase {
    const char* what;
    int width;
    int height;
    std::vector<const char*> images;
    bool scaleToSize;
    bool result;
    int widthAfter;
    int heightAfter;
    float handleX;
    float handleY;
    float scaleX;
    float scaleY;
};

TEST_F(WidgetTest, StateImageSetters)
{
    // The handle centres the image: half of image size minus widget size, in whole pixels. 100x50
    // on 80x30 gives 10,10, and 81 on 80 gives 1 / 2 = 0. Only a widget with both sides 0 takes
    // the image's size, and keeps it: 30x30 on the adopted 100x50 gives -35,-10. Scaling divides
    // instead, so 80 / 160 and 30 / 60 are both 0.5 and the handle stays 0.
    const ImageCase cases[] = {
        {"takes the size of its first image", 0, 0, {"a:100x50", "b:30x30"}, false, true, 100, 50, -35, -10, 1, 1},
        {"one side set keeps the size", 0, 10, {"a:100x50"}, false, true, 0, 10, 50, 20, 1, 1},
        {"centred on a smaller rectangle", 80, 30, {"a:100x50"}, false, true, 80, 30, 10, 10, 1, 1},
        {"odd difference truncates", 80, 30, {"a:81x50"}, false, true, 80, 30, 0, 10, 1, 1},
        {"scaled to the rectangle", 80, 30, {"a:160x60"}, true, true, 80, 30, 0, 0, 0.5f, 0.5f},
        {"unknown name", 80, 30, {"a:160x60", "nosuch"}, false, false, 80, 30, 0, 0, 1, 1},
        {"image without bitmap", 0, 0, {"a:none"}, false, false, 0, 0, 0, 0, 1, 1},
    };
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeWidget widget(20, 40, c.width, c.height);
        // Given before any image exists, so the image created later must pick it up as its own
        // colour.
        widget.setDownImageColorARGB(0x80FF0000u);
        bool result = false;
        for (const char* image : c.images)
            result = widget.setDownImage(image, -1, c.scaleToSize);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(widget.getWidth(), c.widthAfter);
        EXPECT_EQ(widget.getHeight(), c.heightAfter);
        zel::Image* image = widget.stateImages[zel::Widget::LOOK_DOWN];
        // A failed setter leaves the look without an image, even when an earlier call had put one
        // there, as in the row with the unknown name.
        if (!c.result) {
            EXPECT_EQ(image, nullptr);
            continue;
        }
        ASSERT_NE(image, nullptr);
        EXPECT_FLOAT_EQ(image->getHandleX(zel::Image::HANDLE_POSITION), c.handleX);
        EXPECT_FLOAT_EQ(image->getHandleY(zel::Image::HANDLE_POSITION), c.handleY);
        EXPECT_FLOAT_EQ(image->getScaleX(), c.scaleX);
        EXPECT_FLOAT_EQ(image->getScaleY(), c.scaleY);
        EXPECT_FLOAT_EQ(image->getX(), 20.0f);
        EXPECT_FLOAT_EQ(image->getY(), 40.0f);
        EXPECT_EQ(image->getColor(0), 0x80FF0000u);
        EXPECT_TRUE(image->getFlags() & zel::Image::FLAG_BLEND);
        EXPECT_EQ(widget.stateImages[zel::Widget::LOOK_ACTIVE], nullptr);
    }
}

// The warning carries the name of the image that was asked for, in the place where a widget's name
// might be expected. Pointers to members let one loop cover the four setters.
TEST_F(WidgetTest, MissingImageIsWarnedWithTheImageNameAndTheLook)
{
    const struct {
        bool (zel::Widget::*setter)(zel::String, int, bool);
        const char* line;
    } setters[] = {
        {&zel::Widget::setActiveImage, "Widget nosuch has no active image"},
        {&zel::Widget::setInactiveImage, "Widget nosuch has no inactive image"},
        {&zel::Widget::setDownImage, "Widget nosuch has no down image"},
        {&zel::Widget::setOverImage, "Widget nosuch has no over image"},
    };
    for (const auto& s : setters) {
        ProbeWidget widget(0, 0, 10, 10);
        testing::internal::CaptureStderr();
        EXPECT_FALSE((widget.*s.setter)("nosuch", -1, false));
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(s.line), std::string::npos) << log;
    }
}

// The widget's flags, whether the looks other than active have their own image, and the journal
// line and text colour that must result.
struct LookCase {
    const char* what;
    bool enabled;
    bool pressed;
    bool hit;
    bool over;
    bool withLookImages;
    const char* drawn;
    std::uint32_t textColor;
};

// Pins the precedence of the looks: disabled beats everything, pressed or hit comes next, then
// over, then active. A look without its own image borrows the active one but keeps its own tint,
// so a hovered widget without an over image draws "active" in FF000044. Disabled has no text
// colour here and falls back to the widget's own.
TEST_F(WidgetTest, LooksChooseImageTintAndTextColour)
{
    // Tints differ per look; text colours are given for down and over only.
    const LookCase cases[] = {
        {"active", true, false, false, false, true, "active at 100,100 colour FF000011", 0xFF00AA00u},
        {"disabled", false, true, true, true, true, "inactive at 100,100 colour FF000022", 0xFF00AA00u},
        {"pressed", true, true, false, true, true, "down at 100,100 colour FF000033", 0xFF0000DDu},
        {"hit", true, false, true, false, true, "down at 100,100 colour FF000033", 0xFF0000DDu},
        {"over", true, false, false, true, true, "over at 100,100 colour FF000044", 0xFF0000EEu},
        {"over without its image", true, false, false, true, false, "active at 100,100 colour FF000044",
         0xFF0000EEu},
        {"disabled without its image", false, false, false, false, false, "active at 100,100 colour FF000022",
         0xFF00AA00u},
    };
    zel::Font font("missing-font.fnt");
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeWidget widget(100, 100, 50, 20, 0xFF00AA00u);
        widget.font = &font;
        widget.setActiveImage("active:50x20", -1, false);
        if (c.withLookImages) {
            widget.setInactiveImage("inactive:50x20", -1, false);
            widget.setDownImage("down:50x20", -1, false);
            widget.setOverImage("over:50x20", -1, false);
        }
        widget.setActiveImageColorARGB(0xFF000011u);
        widget.setInactiveImageColorARGB(0xFF000022u);
        widget.setDownImageColorARGB(0xFF000033u);
        widget.setOverImageColorARGB(0xFF000044u);
        widget.setDownTextColorARGB(0xFF0000DDu);
        widget.setOverTextColorARGB(0xFF0000EEu);
        widget.setEnabled(c.enabled);
        // Written straight to the fields with no update() before the draw, because an update would
        // drop these flags from the disabled widget.
        widget.pressed = c.pressed;
        widget.hit = c.hit;
        widget.mouseOver = c.over;
        journal().clear();
        widget.render();
        EXPECT_EQ(journal(), std::vector<std::string>{c.drawn});
        EXPECT_EQ(widget.textArea->getColor(), c.textColor);
        // The image's own colour comes back after the draw.
        EXPECT_EQ(widget.stateImages[zel::Widget::LOOK_ACTIVE]->getColor(0), 0xFFFFFFFFu);
    }
}

// A slide direction, 0 for in and 1 for out, its progress, the positions given to the widget, and
// where it must be drawn.
struct SlideCase {
    const char* what;
    int direction;
    float progress;
    bool inSet;
    int inX;
    int inY;
    float inExponent;
    bool outSet;
    int outX;
    int outY;
    int drawnX;
    int drawnY;
};

TEST_F(WidgetTest, SlideFollowsTheOwnerStatesScroll)
{
    // The widget stands at (300, 200).
    const SlideCase cases[] = {
        {"half way in", 0, 0.5f, true, 100, 0, 1.0f, false, 0, 0, 200, 100},
        {"exponent 2 keeps it near the start", 0, 0.5f, true, 100, 0, 2.0f, false, 0, 0, 150, 50},
        {"no travel on x keeps x exact", 0, 0.3f, true, 300, 0, 1.0f, false, 0, 0, 300, 60},
        {"in place whatever the slide", 0, 1.0f, true, 100, 0, 1.0f, true, 900, 900, 300, 200},
        {"start of the scroll-in", 0, 0.0f, true, 100, 0, 1.0f, false, 0, 0, 100, 0},
        {"half way out", 1, 0.5f, true, 100, 0, 1.0f, true, 500, 200, 400, 200},
        {"out without an out position", 1, 0.5f, true, 100, 0, 1.0f, false, 0, 0, 300, 200},
        {"in without an in position", 0, 0.5f, false, 0, 0, 1.0f, true, 500, 200, 300, 200},
        {"progress beyond 1 is clamped", 0, 1.5f, true, 100, 0, 1.0f, false, 0, 0, 300, 200},
    };
    for (const SlideCase& c : cases) {
        SCOPED_TRACE(c.what);
        widgettest::EventState owner("SlideOwner");
        ProbeWidget widget(300, 200, 40, 20);
        widget.setActiveImage("active:40x20", -1, false);
        widget.setOwnerState(&owner);
        if (c.inSet)
            widget.setScrollInOffset(c.inX, c.inY, c.inExponent);
        if (c.outSet)
            widget.setScrollOutOffset(c.outX, c.outY, 1.0f);
        owner.setScrollState(c.direction, c.progress);
        journal().clear();
        widget.render();
        EXPECT_EQ(widget.drawnX, c.drawnX);
        EXPECT_EQ(widget.drawnY, c.drawnY);
        // The space at the end keeps a shorter number from matching the start of a longer one,
        // such as 300,20 in 300,200.
        const std::string at = " at " + std::to_string(c.drawnX) + "," + std::to_string(c.drawnY) + " ";
        ASSERT_EQ(journal().size(), 1u);
        EXPECT_NE(journal()[0].find(at), std::string::npos) << journal()[0];
    }
}

// Alpha and extra alpha are multiplied on the 0 to 255 scale: 128 * 128 / 255 is about 64, or 40
// in hex. Image and text must receive the same result.
TEST_F(WidgetTest, ColourFadeAndExtraAlphaReachImageAndText)
{
    zel::Font font("missing-font.fnt");
    struct Case {
        const char* what;
        int alpha;
        int extraAlpha;
        std::uint32_t image;
        std::uint32_t text;
    } cases[] = {
        {"half faded hands the image exactly the widget colour", 128, 255, 0x80FFFFFFu, 0x80FFFFFFu},
        {"extra alpha multiplies in", 255, 128, 0x80FFFFFFu, 0x80FFFFFFu},
        {"both", 128, 128, 0x40FFFFFFu, 0x40FFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeWidget widget(0, 0, 40, 20);
        widget.font = &font;
        widget.setActiveImage("active:40x20", -1, false);
        widget.setAlpha(c.alpha);
        widget.setExtraAlpha(c.extraAlpha);
        journal().clear();
        widget.render();
        char expected[64];
        std::snprintf(expected, sizeof expected, "active at 0,0 colour %08X", c.image);
        EXPECT_EQ(journal(), std::vector<std::string>{expected});
        EXPECT_EQ(widget.textArea->getColor(), c.text);
    }

    // A tint given before the image stays in the image's own colour and is
    // multiplied with a tint given after it.
    ProbeWidget widget(0, 0, 40, 20);
    widget.setActiveImageColorARGB(0xFF808080u);
    widget.setActiveImage("active:40x20", -1, false);
    widget.setActiveImageColorARGB(0x80FFFFFFu);
    journal().clear();
    // The product is taken channel by channel: FF with 80 gives alpha 80, and 80 with FF leaves
    // each colour channel at 80.
    widget.render();
    EXPECT_EQ(journal(), std::vector<std::string>{"active at 0,0 colour 80808080"});
    EXPECT_EQ(widget.stateImages[0]->getColor(0), 0xFF808080u);
}

// The first half keeps a hidden widget silent and then draws it twice to see the missing font
// reported once. The second half draws a widget without images while it still has a font, and
// takes the font away afterwards.
TEST_F(WidgetTest, HiddenWidgetDrawsAndLogsNothingAndTheFontWarningComesOnce)
{
    ProbeWidget widget(0, 0, 40, 20);
    widget.setName("label");
    widget.setActiveImage("active:40x20", -1, false);
    widget.setVisible(false);
    testing::internal::CaptureStderr();
    widget.render();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(journal().empty());

    widget.setVisible(true);
    testing::internal::CaptureStderr();
    widget.render();
    widget.render();
    const std::string log = testing::internal::GetCapturedStderr();
    // The count covers both draws, so a warning repeated on each frame would give 2 here.
    EXPECT_EQ(looptestCount(log, "label has text but no font assigned"), 1) << log;

    // A widget drawn once without any image never warns later on.
    zel::Font font("missing-font.fnt");
    ProbeWidget bare(0, 0, 40, 20);
    bare.setName("bare");
    bare.font = &font;
    bare.render();
    bare.font = nullptr;
    testing::internal::CaptureStderr();
    bare.render();
    bare.render();
    const std::string bareLog = testing::internal::GetCapturedStderr();
    EXPECT_EQ(bareLog.find("bare has text but no font assigned"), std::string::npos) << bareLog;
}

TEST_F(WidgetTest, TextAndFontReachTheTextAreaOnlyWhenTheyChange)
{
    zel::Font first("first-missing.fnt");
    zel::Font second("second-missing.fnt");
    ProbeWidget widget(0, 0, 100, 20);
    widget.setText("Start");
    EXPECT_EQ(std::string(widget.textArea->getText().c_str()), "Start");
    // Changes the area behind the widget's back. If the next setText() with the same text were
    // passed on, it would overwrite this; its survival shows that the widget compares with the
    // text it was last given.
    widget.textArea->setText("changed by hand");
    widget.setText("Start");
    EXPECT_EQ(std::string(widget.textArea->getText().c_str()), "changed by hand");

    widget.setFont(&first, 0);
    widget.textArea->internalUpdate();
    EXPECT_EQ(widget.textArea->getCurrentFont(), &first);
    // The same main font again does not mark the area: its lines stay.
    widget.textArea->setFont(&second, 0, 3);
    widget.textArea->internalUpdate();
    widget.setFont(&first, 0);
    EXPECT_EQ(widget.textArea->getCurrentFont(), &second);
    // Going to the second font and back makes the first one a real change again, so this time it
    // reaches the area.
    widget.setFont(&second, 0);
    widget.setFont(&first, 0);
    widget.textArea->internalUpdate();
    EXPECT_EQ(widget.textArea->getCurrentFont(), &first);
}

TEST_F(WidgetTest, AlphaAndRasterArithmetic)
{
    ProbeWidget widget(0, 0, 10, 10);
    widget.setColorARGB(0x11223344u);
    // A float alpha is a fraction and an int is a byte value. 0.5 * 255 is 127.5, cut to 127,
    // which is the 7F expected below; the alpha 11 of the colour is replaced.
    widget.setAlpha(0.5f);
    widget.setActiveImage("active:10x10", -1, false);
    widget.setExtraAlpha(1.0f);
    journal().clear();
    widget.render();
    EXPECT_EQ(journal(), std::vector<std::string>{"active at 0,0 colour 7F223344"});
    widget.setColorRGB(0xAABBCCDDu);
    // Set after the colour, so the drawn alpha is FF whatever the top byte AA passed above was.
    widget.setAlpha(255);
    journal().clear();
    widget.render();
    EXPECT_EQ(journal(), std::vector<std::string>{"active at 0,0 colour FFBBCCDD"});

    // Maps 2048x1536 onto 1024x768, a factor of 0.5 on x, which the two expected values below
    // depend on.
    zel::Raster half(2048.0f, 1536.0f, 1024.0f, 768.0f, 0);
    ASSERT_FLOAT_EQ(half.getScaleX(), 0.5f);
    ASSERT_FLOAT_EQ(half.getOffsetX(), 0.0f);
    ProbeWidget mapped(5, 5, 9, 9, 0xFFFFFFFFu, &half);
    mapped.setPosition(5, 5);
    // The values expected are those of whole raster units: 5 * 0.5 is 2.5, cut to 2, and 2 / 0.5
    // reads back as 4. The width goes from 9 to 4.5, then 4, then 8, so odd numbers do not survive
    // the round trip.
    EXPECT_EQ(mapped.getX(), 4);
    EXPECT_EQ(mapped.getWidth(), 8);
}

} // namespace
