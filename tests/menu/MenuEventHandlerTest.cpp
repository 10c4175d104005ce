/*
 * Checks how the menu event dispatcher hands events to extensions and listeners. Extensions
 * register with the dispatcher on construction and drop out when destroyed, while listeners are
 * registered by hand; both write what they hear into one shared journal, which the tests compare
 * whole, so order, repeats and silence all count. A menu name given at registration limits a
 * recorder to that menu, and an empty name lets an extension hear whichever menu is dispatched.
 * The fixture empties the journal around each test and supplies two menus, so one can show that
 * events for the other stay away.
 */
#include "menu/MenuEventHandler.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/HandledMenu.h"
#include "menu/HandledMenuExtension.h"
#include "menu/MenuEventListener.h"
#include "menu/StandardMenu.h"

namespace {

// Shared by the recorders of a test, so the order between different objects can be checked, not
// just the calls on one. An entry reads "first@DispatchMain onEnter".
std::vector<std::string> heard;

std::string nameOf(zel::HandledMenu* menu)
{
    return menu != nullptr ? menu->getName().getText() : "-";
}

// The base constructor does the registering, so a test only has to create one of these to have it
// dispatched to. The journal entry takes its menu from getMenu(), which follows the event being
// delivered, so it also proves that the current menu was set before the call.
class RecordingExtension : public zel::HandledMenuExtension {
public:
    RecordingExtension(const std::string& id, const zel::String& menu, bool answer = true)
        : zel::HandledMenuExtension(menu)
        , id(id)
        , answer(answer)
    {
    }
    void update() override { note("update"); }
    void render() override { note("render"); }
    void reset() override { note("reset"); }
    void onFirstEnter() override { note("onFirstEnter"); }
    void onEnter() override
    {
        // Noted before the hook runs, so whatever the hook creates or destroys can only show up
        // after this entry.
        note("onEnter");
        if (onEnterHook)
            onEnterHook();
    }
    void onEntered() override { note("onEntered"); }
    void onLeaving() override { note("onLeaving"); }
    void onLeave() override { note("onLeave"); }
    void onEvent(zel::Widget* widget, int kind) override
    {
        // Keeps only whether a widget came along, not which one.
        note("onEvent " + std::to_string(kind) + (widget != nullptr ? " widget" : " null"));
    }
    void onPause() override { note("onPause"); }
    void onContinue() override { note("onContinue"); }
    bool query() override
    {
        note("query");
        return answer;
    }

    void note(const std::string& event) { heard.push_back(id + "@" + nameOf(getMenu()) + " " + event); }

    std::string id;
    bool answer;
    // Lets a test change the set of extensions from inside a running dispatch. Empty by default,
    // hence the check before the call.
    std::function<void()> onEnterHook;
};

class RecordingListener : public zel::MenuEventListener {
public:
    explicit RecordingListener(const std::string& id)
        : id(id)
    {
    }
    void onEnter() override { heard.push_back(id + "@" + nameOf(getMenu()) + " onEnter"); }
    bool query() override
    {
        heard.push_back(id + "@" + nameOf(getMenu()) + " query");
        return true;
    }
    std::string id;
};

class MenuEventHandlerTest : public ::testing::Test {
protected:
    MenuEventHandlerTest()
        : main("DispatchMain", false)
        , other("DispatchOther", false)
    {
        heard.clear();
    }
    ~MenuEventHandlerTest() override { heard.clear(); }

    zel::HandledMenu main;
    zel::HandledMenu other;
};

TEST_F(MenuEventHandlerTest, ListenersComeFirstThenExtensionsInRegistrationOrder)
{
    RecordingExtension first("first", "DispatchMain");
    RecordingExtension everyMenu("all", "");
    RecordingExtension elsewhere("elsewhere", "DispatchOther");
    RecordingExtension second("second", "DispatchMain");
    RecordingListener listener("listener");
    // Registered after the extensions, yet expected first in the journal: listeners go ahead as a
    // group, whatever the time of registration.
    zel::MenuEventHandler::registerListener(&listener, "DispatchMain");

    zel::MenuEventHandler::onEnter(&main);
    EXPECT_EQ(heard, (std::vector<std::string>{"listener@DispatchMain onEnter", "first@DispatchMain onEnter",
                                               "all@DispatchMain onEnter", "second@DispatchMain onEnter"}));

    // Update and drawing never reach listeners.
    heard.clear();
    zel::MenuEventHandler::update(&other);
    zel::MenuEventHandler::render(&other);
    EXPECT_EQ(heard, (std::vector<std::string>{"all@DispatchOther update", "elsewhere@DispatchOther update",
                                               "all@DispatchOther render", "elsewhere@DispatchOther render"}));
    // The listener is a local and was registered by hand, so it is taken out by hand while it
    // still exists.
    zel::MenuEventHandler::unregisterListener(&listener);
}

TEST_F(MenuEventHandlerTest, EveryDispatchReachesItsOperation)
{
    RecordingExtension extension("x", "DispatchMain");
    // Holds the dispatch functions that share one signature. onEvent takes more arguments and is
    // checked on its own after the loop.
    struct Case {
        void (*dispatch)(zel::HandledMenu*);
        const char* event;
    };
    const Case cases[] = {
        {&zel::MenuEventHandler::update, "update"},       {&zel::MenuEventHandler::render, "render"},
        {&zel::MenuEventHandler::reset, "reset"},         {&zel::MenuEventHandler::onFirstEnter, "onFirstEnter"},
        {&zel::MenuEventHandler::onEnter, "onEnter"},     {&zel::MenuEventHandler::onEntered, "onEntered"},
        {&zel::MenuEventHandler::onLeaving, "onLeaving"}, {&zel::MenuEventHandler::onLeave, "onLeave"},
        {&zel::MenuEventHandler::onPause, "onPause"},     {&zel::MenuEventHandler::onContinue, "onContinue"},
    };
    for (const Case& c : cases) {
        heard.clear();
        c.dispatch(&main);
        // The extension is bound to DispatchMain, so this second dispatch must add nothing; the
        // single expected entry covers both calls.
        c.dispatch(&other);
        EXPECT_EQ(heard, std::vector<std::string>{std::string("x@DispatchMain ") + c.event});
    }
    heard.clear();
    zel::MenuEventHandler::onEvent(nullptr, 2, &main);
    EXPECT_EQ(heard, std::vector<std::string>{"x@DispatchMain onEvent 2 null"});
}

TEST_F(MenuEventHandlerTest, QueryAsksEveryoneAndAndsTheAnswers)
{
    // With no recorder around yet the answer is true, the neutral value for an "and" over nothing.
    EXPECT_TRUE(zel::MenuEventHandler::query(&main));
    RecordingExtension yes("yes", "DispatchMain");
    // The refusal sits in the middle on purpose: "last" is still asked after it, so the walk does
    // not stop at the first false.
    RecordingExtension no("no", "DispatchMain", false);
    RecordingExtension last("last", "DispatchMain");
    EXPECT_FALSE(zel::MenuEventHandler::query(&main));
    EXPECT_EQ(heard, (std::vector<std::string>{"yes@DispatchMain query", "no@DispatchMain query",
                                               "last@DispatchMain query"}));
    EXPECT_TRUE(zel::MenuEventHandler::query(&other));
}

TEST_F(MenuEventHandlerTest, MenuCreatedLaterIsFoundAtALaterEvent)
{
    RecordingExtension early("early", "DispatchLate");
    EXPECT_EQ(early.getHandledMenu(), nullptr);
    EXPECT_EQ(early.getWidget("menuButton1"), nullptr);
    // Added while there is no menu to hold it. It is not carried over: once the menu exists, the
    // lookup at the end still gives null.
    early.addWidget("menuButton1", "text", "Target");

    zel::MenuEventHandler::onEnter(&main);
    EXPECT_TRUE(heard.empty());

    // The extension is not registered again. The new menu is matched by name when its first event
    // arrives.
    zel::HandledMenu late("DispatchLate", false);
    zel::MenuEventHandler::onEnter(&late);
    EXPECT_EQ(heard, std::vector<std::string>{"early@DispatchLate onEnter"});
    EXPECT_EQ(early.getHandledMenu(), &late);
    EXPECT_EQ(early.getWidget("menuButton1"), nullptr);
}

// A menu that is not there is looked for again at every event, as it may come
// later, but said once by each that looks: a page list without a screen's
// page logged a line for every screen at every frame, without end.
TEST_F(MenuEventHandlerTest, AMissingMenuIsSaidOnceByEachThatLooksForIt)
{
    // Capturing starts before the extension is made, so a message logged during construction is
    // counted too.
    testing::internal::CaptureStderr();
    RecordingExtension extension("missing", "DispatchNowhere");
    // Each round looks for the menu twice, once through the dispatcher and once through getWidget.
    // Without the once-only rule, 50 rounds could log 100 lines instead of at most 2.
    for (int frame = 0; frame < 50; ++frame) {
        zel::MenuEventHandler::update(&main);
        EXPECT_EQ(extension.getWidget("menuButton1"), nullptr);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    std::size_t lines = 0;
    // Searching on from one past the last hit counts the occurrences and ends when find gives
    // npos.
    for (std::size_t at = said.find("Requested state DispatchNowhere is unknown"); at != std::string::npos;
         at = said.find("Requested state DispatchNowhere is unknown", at + 1))
        ++lines;
    EXPECT_GE(lines, 1u) << said;
    // The extension's own lookup and the dispatcher's.
    EXPECT_LE(lines, 2u) << said;
    EXPECT_TRUE(heard.empty());
}

TEST_F(MenuEventHandlerTest, StateThatIsNoScriptMenuCountsAsMissing)
{
    // The name is taken by a state, but one of another menu class. The lookup has to check the
    // type as well as the name and give null here.
    zel::StandardMenu plain("DispatchPlain", false);
    RecordingExtension extension("plain", "DispatchPlain");
    EXPECT_EQ(extension.getHandledMenu(), nullptr);
    EXPECT_EQ(extension.getWidget("menuButton1"), nullptr);
    zel::MenuEventHandler::onEnter(&main);
    EXPECT_TRUE(heard.empty());
}

TEST_F(MenuEventHandlerTest, RegistrationDuringADispatchSeesThatEvent)
{
    RecordingExtension first("first", "DispatchMain");
    std::unique_ptr<RecordingExtension> added;
    // The new extension joins at the end while the walk is under way, and the walk still reaches
    // it. The dispatcher therefore must not fix its end, or hold on to positions that growth could
    // invalidate, before calling out. The check keeps a further onEnter from replacing the one
    // already made.
    first.onEnterHook = [&added] {
        if (!added)
            added = std::make_unique<RecordingExtension>("added", "DispatchMain");
    };
    zel::MenuEventHandler::onEnter(&main);
    EXPECT_EQ(heard, (std::vector<std::string>{"first@DispatchMain onEnter", "added@DispatchMain onEnter"}));
}

TEST_F(MenuEventHandlerTest, DestroyedExtensionsLeaveTheDispatcher)
{
    // The registry is shared beyond this test, so counts are compared with the starting value
    // rather than with fixed numbers.
    const int before = zel::MenuEventHandler::getExtensionCount();
    auto first = std::make_unique<RecordingExtension>("first", "DispatchMain");
    auto second = std::make_unique<RecordingExtension>("second", "DispatchMain");
    auto third = std::make_unique<RecordingExtension>("third", "DispatchMain");
    EXPECT_EQ(zel::MenuEventHandler::getExtensionCount(), before + 3);

    // One destroyed during the walk, before its turn: skipped, and the rest
    // still hear the event in order.
    first->onEnterHook = [&second] { second.reset(); };
    zel::MenuEventHandler::onEnter(&main);
    EXPECT_EQ(heard, (std::vector<std::string>{"first@DispatchMain onEnter", "third@DispatchMain onEnter"}));
    EXPECT_EQ(zel::MenuEventHandler::getExtensionCount(), before + 2);

    first.reset();
    heard.clear();
    zel::MenuEventHandler::onEnter(&main);
    EXPECT_EQ(heard, std::vector<std::string>{"third@DispatchMain onEnter"});
    third.reset();
    EXPECT_EQ(zel::MenuEventHandler::getExtensionCount(), before);
}

TEST_F(MenuEventHandlerTest, RegisteredTwiceHearsTwiceAndLeavesWhole)
{
    auto twice = std::make_unique<RecordingExtension>("twice", "DispatchMain");
    // The constructor has registered it once already, so this adds a second entry for the same
    // object. Both must go when it is destroyed, or the dispatcher would keep a dangling pointer;
    // hence the count falls by 2.
    zel::MenuEventHandler::registerExtension(twice.get(), "DispatchMain");
    zel::MenuEventHandler::onEnter(&main);
    EXPECT_EQ(heard, (std::vector<std::string>{"twice@DispatchMain onEnter", "twice@DispatchMain onEnter"}));
    const int with = zel::MenuEventHandler::getExtensionCount();
    twice.reset();
    EXPECT_EQ(zel::MenuEventHandler::getExtensionCount(), with - 2);
}

TEST_F(MenuEventHandlerTest, ExtensionFindsItsMenuAndCurrentMenuFollowsEvents)
{
    // Two lookups are told apart here. getHandledMenu() searches by the registered name and works
    // before any event, but has nothing to search for when the name is empty. getMenu() gives the
    // menu of the latest event delivered, so it is null until one arrives.
    RecordingExtension own("own", "DispatchMain");
    RecordingExtension anyMenu("any", "");
    EXPECT_EQ(own.getHandledMenu(), &main);
    EXPECT_EQ(anyMenu.getHandledMenu(), nullptr);
    EXPECT_EQ(anyMenu.getMenu(), nullptr);
    zel::MenuEventHandler::reset(&other);
    EXPECT_EQ(anyMenu.getMenu(), &other);
    zel::MenuEventHandler::reset(&main);
    EXPECT_EQ(anyMenu.getMenu(), &main);
    EXPECT_EQ(own.getMenu(), &main);
}

} // namespace
