/*
 * Checks the life of menu overlays on their own and under the states machine. Overlays enter a
 * registry by identifier when constructed, count their holders through run and stop, and draw at
 * an alpha kept as a byte. The later tests switch states that carry overlays and compare a journal
 * of hook calls, so both the order of the hooks and the use count at each one are fixed. Overlays
 * and states there are locals, so the machine is reset before they go out of scope.
 */
#include "menu/MenuOverlay.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "loop/LoopTestSupport.h"
#include "menu/MenuTestSupport.h"
#include "support/LogCapture.h"

namespace {

using looptest::LoopTest;
using looptest::TraceState;
using testsupport::LogCapture;
using zel::MenuOverlay;
using zel::StatesMachine;
using Journal = std::vector<std::string>;

// Notes every hook with the use count it sees and the alpha it draws at.
class NoteOverlay : public MenuOverlay {
public:
    // The journal is borrowed, not owned, and may be null for tests that look only at the registry
    // or the alpha.
    NoteOverlay(const char* identifier, Journal* journal) : MenuOverlay(identifier), journal(journal) {}
    void update() override { note("update"); }
    void render() override { note("render " + std::to_string(getAlpha255())); }
    void onRun() override { note("onRun"); }
    void onStop() override { note("onStop"); }
    void reset() override { note("reset"); }
    void onFirstEnter() override { note("onFirstEnter"); }
    void onEnter() override { note("onEnter"); }
    void onEntered() override { note("onEntered"); }
    void onLeaving() override { note("onLeaving"); }
    void onLeave() override { note("onLeave"); }

private:
    void note(const std::string& what)
    {
        // The count is read while the hook runs, which shows what comes first: "onRun @1" and
        // "onStop @0" mean the count has already changed when the hook is called.
        if (journal)
            journal->push_back(what + " @" + std::to_string(getUseCount()));
    }
    Journal* journal;
};

TEST(MenuOverlayTest, TheNewestOverlayOfAnIdentifierTakesTheEntryAndEachLeavesOnlyItsOwn)
{
    auto first = std::make_unique<NoteOverlay>("overlaytest_dup", nullptr);
    EXPECT_EQ(MenuOverlay::getOverlay("overlaytest_dup"), first.get());

    // Capturing starts only now, so the message can come only from the second overlay.
    LogCapture log("MenuOverlay", 3);
    auto second = std::make_unique<NoteOverlay>("overlaytest_dup", nullptr);
    const std::string text = log.text();
    EXPECT_NE(text.find("Duplicate MenuOverlay identifier: overlaytest_dup"), std::string::npos) << text;
    EXPECT_EQ(MenuOverlay::getOverlay("overlaytest_dup"), second.get());

    first.reset();
    EXPECT_EQ(MenuOverlay::getOverlay("overlaytest_dup"), second.get()) << "the older one must not take the newer's entry";
    // The entry becomes empty rather than falling back to an older overlay.
    second.reset();
    EXPECT_EQ(MenuOverlay::getOverlay("overlaytest_dup"), nullptr);
}

TEST(MenuOverlayTest, ALookupOfAnUnknownNameMakesTheNextOverlayOfThatNameADuplicate)
{
    // This lookup has a lasting effect: it leaves the name known, so the constructor below reports
    // a duplicate although no overlay held it. The new overlay takes the entry all the same. The
    // "fresh" name further down was not looked up first and stays quiet.
    EXPECT_EQ(MenuOverlay::getOverlay("overlaytest_later"), nullptr);
    LogCapture log("MenuOverlay", 3);
    NoteOverlay later("overlaytest_later", nullptr);
    EXPECT_NE(log.text().find("Duplicate MenuOverlay identifier: overlaytest_later"), std::string::npos);
    EXPECT_EQ(MenuOverlay::getOverlay("overlaytest_later"), &later);

    LogCapture quiet("MenuOverlay", 3);
    NoteOverlay fresh("overlaytest_fresh", nullptr);
    EXPECT_EQ(quiet.text().find("Duplicate"), std::string::npos);
}

// '+' runs, '-' stops; the hooks fire only on 0 -> 1 and 1 -> 0.
TEST(MenuOverlayTest, UseCountFiresHooksOnlyOnItsFirstHolderAndItsLast)
{
    struct Case {
        const char* calls;
        Journal hooks;
        int count;
    };
    const Case cases[] = {
        {"+", {"onRun @1"}, 1},
        {"+-", {"onRun @1", "onStop @0"}, 0},
        {"++-", {"onRun @1"}, 1},
        {"++--", {"onRun @1", "onStop @0"}, 0},
        {"+-+-", {"onRun @1", "onStop @0", "onRun @1", "onStop @0"}, 0},
        // Unbalanced: below zero without a hook, and the way back up is silent too.
        {"-", {}, -1},
        {"-+", {}, 0},
        {"-++", {"onRun @1"}, 1},
    };
    for (const Case& c : cases) {
        Journal journal;
        // A new overlay for each case, so the count starts at 0. Take "-++": the count goes to -1,
        // silently back to 0, then to 1, and only that last step fires onRun.
        NoteOverlay overlay("overlaytest_count", &journal);
        for (const char* call = c.calls; *call; ++call) {
            if (*call == '+')
                overlay.run();
            else
                overlay.stop();
        }
        EXPECT_EQ(journal, c.hooks) << c.calls;
        EXPECT_EQ(overlay.getUseCount(), c.count) << c.calls;
    }
}

TEST(MenuOverlayTest, AlphaIsTruncatedToAByte)
{
    NoteOverlay overlay("overlaytest_alpha", nullptr);
    EXPECT_EQ(overlay.getAlpha255(), 255);
    overlay.setAlpha(0.5f);
    // 0.5 * 255 is 127.5 and the fraction is cut, not rounded. Reading back therefore gives
    // 127/255, about 0.498, and 0.999 gives 254 rather than 255.
    EXPECT_EQ(overlay.getAlpha255(), 127);
    EXPECT_FLOAT_EQ(overlay.getAlpha(), 127.0f / 255.0f);
    overlay.setAlpha(0.999f);
    EXPECT_EQ(overlay.getAlpha255(), 254);
    overlay.setAlpha255(64);
    EXPECT_FLOAT_EQ(overlay.getAlpha(), 64.0f / 255.0f);
}

class MenuOverlaySwitchTest : public LoopTest {
protected:
    Journal journal;

    // The tests read the journal straight after this and expect the whole switch up to onEntered,
    // so settle() has to come before they look.
    void go(TraceState& state)
    {
        StatesMachine::changeState(&state, false);
        settle();
    }
    // Swapping empties the journal as it is read, so each check sees only the calls made since the
    // one before.
    Journal take()
    {
        Journal taken;
        taken.swap(journal);
        return taken;
    }
};

TEST_F(MenuOverlaySwitchTest, ABackgroundSharedByTwoMenusRunsOnceAcrossTheSwitch)
{
    // Made after the fixture emptied the machine's seam, so it installs its own.
    NoteOverlay shared("overlaytest_shared", &journal);
    TraceState a("OverlayA", 1, nullptr);
    TraceState b("OverlayB", 1, nullptr);
    TraceState plain("OverlayPlain", 1, nullptr);
    a.backgroundOverlay = &shared;
    b.backgroundOverlay = &shared;

    go(a);
    // The first entry and the reset come before the overlay is run, hence @0; onEnter already
    // finds it running.
    EXPECT_EQ(take(), (Journal{"onFirstEnter @0", "reset @0", "onRun @1", "onEnter @1", "onEntered @1"}));
    // B's entry runs it before A's leave stops it: 1, 2, 1 and neither hook.
    go(b);
    // No onFirstEnter this time: the overlay had its first entry with A, even though B is new.
    EXPECT_EQ(take(), (Journal{"onLeaving @1", "reset @1", "onEnter @2", "onLeave @2", "onEntered @1"}));
    EXPECT_EQ(shared.getUseCount(), 1);
    go(plain);
    // The plain state has no overlay to take over the count, so A's old partner B is the last
    // holder and leaving it drops the count from 1 to 0.
    EXPECT_EQ(take(), (Journal{"onLeaving @1", "onLeave @1", "onStop @0"}));
    // The flag belongs to the overlay, not to the state: A was entered before,
    // yet a fresh overlay on it still gets its first entry.
    NoteOverlay late("overlaytest_late", &journal);
    a.backgroundOverlay = &late;
    go(a);
    EXPECT_EQ(take(), (Journal{"onFirstEnter @0", "reset @0", "onRun @1", "onEnter @1", "onEntered @1"}));
    EXPECT_EQ(shared.getUseCount(), 0);
    // The machine still has a local state as its current one, so it is reset while that state and
    // its overlay exist.
    StatesMachine::getInstance()->reset();
}

TEST_F(MenuOverlaySwitchTest, AMenuDrawsItsOverlayAtItsFadeAndRunsItOnlyWhileShown)
{
    NoteOverlay first("overlaytest_first", &journal);
    NoteOverlay second("overlaytest_second", &journal);
    menutest::OpenMenu menu("OverlayMenu");
    // The name is resolved through the overlay registry, so the overlay must exist before this
    // call.
    menu.setMenuOverlay("overlaytest_first", 1, 0);
    EXPECT_EQ(menu.backgroundOverlay, &first);
    EXPECT_TRUE(take().empty()) << "a menu that is not shown runs nothing";

    StatesMachine::changeState(&menu, false);
    settle();
    // Drops the calls made by the entry, so the next check sees only the exchange of overlays.
    take();
    menu.setMenuOverlay("overlaytest_second", 1, 0);
    // On a shown menu the old overlay is stopped before the new one runs. The two entries belong
    // to different overlays, each with its own count.
    EXPECT_EQ(take(), (Journal{"onStop @0", "onRun @1"}));

    menu.alpha = 0.5f;
    menu.renderBackground();
    // The menu's alpha of 0.5 reaches the overlay before it draws and is cut to 127 there.
    EXPECT_EQ(take(), (Journal{"render 127 @1"}));
    StatesMachine::getInstance()->reset();
}

} // namespace
