/*
 * Drives the state machine through switches and checks the queue of state calls, the pointers to
 * the current, previous and default state, the history and the overlays. A switch sets the
 * pointers at once but only queues the calls to the hooks; deliverAll hands them out with the
 * clock standing still, while settle also moves time until the transition is over. States register
 * on construction and must vanish from the machine on destruction. The overlay and layer image
 * functions are plain function pointers, so they work through globals at file level.
 */
#include "loop/StatesMachine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LoopTestSupport.h"

namespace {

using looptest::LoopTest;
using looptest::TraceState;
using zel::StatesMachine;

class StatesMachineTest : public LoopTest {};

// Delivers every queued call, one update each; returns the journal lines.
std::vector<std::string> deliverAll(std::vector<std::string>& journal)
{
    // Cleared first, so the result holds only lines from this delivery. Calls queued by a hook
    // while the loop runs are delivered too, since the count is read again each time.
    journal.clear();
    while (StatesMachine::getStateCallCount() > 0)
        StatesMachine::getInstance()->processStateCall();
    return journal;
}

TEST_F(StatesMachineTest, NameLookupSkipsOneLeadingBackMark)
{
    TraceState a("A", 0, nullptr);
    TraceState mark("<", 0, nullptr);
    TraceState backA("<A", 0, nullptr);
    struct Case {
        const char* name;
        zel::State* expected;
    };
    // One mark is taken off before the lookup, so <A finds A although a state named <A exists, and
    // that one is reached through <<A. A lone < is looked up as it stands.
    const Case cases[] = {
        {"A", &a}, {"<A", &a}, {"<", &mark}, {"<<A", &backA}, {"a", nullptr}, {"", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatesMachine::getState(c.name), c.expected) << c.name;
}

TEST_F(StatesMachineTest, UnknownNameIsLogged)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(StatesMachine::getState("<Nowhere"), nullptr);
    const std::string log = testing::internal::GetCapturedStderr();
    // The warning shows the name without its back mark.
    EXPECT_NE(log.find("[StatesMachine] Requested state Nowhere is unknown"), std::string::npos) << log;
}

TEST_F(StatesMachineTest, BackNames)
{
    const std::pair<const char*, bool> cases[] = {{"", false}, {"<", true}, {"<A", true}, {"A<", false}};
    for (const auto& c : cases)
        EXPECT_EQ(StatesMachine::isBackName(c.first), c.second) << c.first;
}

TEST_F(StatesMachineTest, ASwitchQueuesLeavingThenTheEntryCallsWithThePreviousStateAsArgument)
{
    std::vector<std::string> journal;
    TraceState a("A", 0, &journal);
    TraceState b("B", 0, &journal);
    StatesMachine::changeState(&a, false);
    // Without a state to leave, the leaving call drops out and the two entry calls and the start
    // of the transition remain.
    ASSERT_EQ(StatesMachine::getStateCallCount(), 3) << "the first switch has nothing to leave";
    deliverAll(journal);

    StatesMachine::changeState(&b, false);
    EXPECT_EQ(StatesMachine::getCurrentState(), &b);
    EXPECT_EQ(StatesMachine::getPreviousState(), &a);
    EXPECT_EQ(StatesMachine::getTransitionPhase(), 0);
    struct Expected {
        zel::State* state;
        int type;
        // Holds the address of the state being left for the start call and 0 for the others.
        std::intptr_t argument;
    };
    const Expected expected[] = {
        {&a, StatesMachine::STATECALL_ON_LEAVING, 0},
        {&b, StatesMachine::STATECALL_ON_FIRST_ENTER, 0},
        {&b, StatesMachine::STATECALL_ON_ENTER, 0},
        {&b, StatesMachine::STATECALL_START_TRANSITION, reinterpret_cast<std::intptr_t>(&a)},
    };
    ASSERT_EQ(StatesMachine::getStateCallCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const StatesMachine::StateCall* call = StatesMachine::getStateCall(i);
        EXPECT_EQ(call->state, expected[i].state) << i;
        EXPECT_EQ(call->type, expected[i].type) << i;
        EXPECT_EQ(call->argument, expected[i].argument) << i;
    }
    EXPECT_EQ(deliverAll(journal),
              (std::vector<std::string>{"A onLeaving", "B onFirstEnter", "B onEnter", "B reset"}));
}

TEST_F(StatesMachineTest, TheSecondEntryDeliversFirstEnterWithoutRunningTheHookAgain)
{
    std::vector<std::string> journal;
    TraceState a("A", 0, &journal);
    TraceState b("B", 0, &journal);
    StatesMachine::changeState(&a, false);
    deliverAll(journal);
    StatesMachine::changeState(&b, false);
    deliverAll(journal);

    testing::internal::CaptureStderr();
    // A has been entered before. Its first-enter call is still queued and shows up in the log, but
    // the hook is skipped, so the journal goes from B onLeaving straight to A onEnter.
    StatesMachine::changeState(&a, false);
    const std::vector<std::string> hooks = deliverAll(journal);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(hooks, (std::vector<std::string>{"B onLeaving", "A onEnter", "A reset"}));
    EXPECT_NE(log.find("A: onFirstEnter()"), std::string::npos);
    EXPECT_NE(log.find("Transition timer started"), std::string::npos);
}

TEST_F(StatesMachineTest, SwitchingToTheCurrentStateChangesNothing)
{
    TraceState a("A", 0, nullptr);
    StatesMachine::changeState(&a, false);
    settle();
    // Taken as a reference value, because the history outlasts the reset between tests.
    const int historySize = StatesMachine::getHistorySize();
    testing::internal::CaptureStderr();
    StatesMachine::changeState(&a, false);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("New active state is already current state"), std::string::npos);
    EXPECT_EQ(StatesMachine::getStateCallCount(), 0);
    EXPECT_EQ(StatesMachine::getTransitionPhase(), 3);
    EXPECT_EQ(StatesMachine::getHistorySize(), historySize);
}

TEST_F(StatesMachineTest, ANullSwitchLogsAndKeepsTheCurrentState)
{
    TraceState a("A", 0, nullptr);
    StatesMachine::changeState(&a, false);
    settle();
    testing::internal::CaptureStderr();
    StatesMachine::changeState(nullptr, false);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("!! "), std::string::npos);
    EXPECT_NE(log.find("New state: NULL"), std::string::npos);
    EXPECT_EQ(StatesMachine::getCurrentState(), &a);
    EXPECT_EQ(StatesMachine::getStateCallCount(), 0);
}

TEST_F(StatesMachineTest, TheHistoryKeepsTheNewest128Switches)
{
    TraceState a("A", 0, nullptr);
    TraceState b("B", 0, nullptr);
    // Starts on B so that the first step of the loop, to A, is a real switch. That makes 129
    // switches, one more than fits.
    StatesMachine::changeState(&b, false);
    for (int i = 0; i < 128; ++i)
        StatesMachine::changeState(i % 2 == 0 ? static_cast<zel::State*>(&a) : &b, false);
    EXPECT_EQ(StatesMachine::getHistorySize(), 128);
    // Entry 0 is the newest, the step to B at i = 127, and entry 127 is the step to A at i = 0;
    // the switch to B before the loop has dropped out. Each entry stores the name with a back
    // mark.
    EXPECT_EQ(*StatesMachine::getHistoryEntry(0), "<B");
    EXPECT_EQ(*StatesMachine::getHistoryEntry(127), "<A");
    EXPECT_EQ(StatesMachine::getHistoryEntry(128), nullptr);
    EXPECT_EQ(StatesMachine::getHistoryEntry(-1), nullptr);

    testing::internal::CaptureStderr();
    // The list is logged before this switch is added to it, so entry 0 is still B and not A.
    StatesMachine::changeState(&a, false);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("history 0: <B"), std::string::npos);
    EXPECT_NE(log.find("history 127: <A"), std::string::npos);
    EXPECT_EQ(log.find("history 128"), std::string::npos);
}

TEST_F(StatesMachineTest, CallsWithoutAStateAreDropped)
{
    struct Case {
        int type;
        const char* warning;
    };
    // Rows with a null warning are dropped as well, but without an addStateCall line in the log.
    const Case cases[] = {
        {0, "addStateCall STATECALL_ON_FIRST_ENTER without state"},
        {1, "addStateCall STATECALL_ON_ENTER without state"},
        {2, nullptr},
        {3, "addStateCall STATECALL_ON_ENTERED without state"},
        {4, "addStateCall STATECALL_ON_LEAVING without state"},
        {5, "addStateCall STATECALL_ON_LEAVE without state"},
        {6, nullptr},
        {9, nullptr},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        machine()->addStateCall(c.type, nullptr, 0);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(StatesMachine::getStateCallCount(), 0) << c.type;
        if (c.warning) {
            EXPECT_NE(log.find(std::string(" w ")), std::string::npos) << c.type;
        }
        EXPECT_EQ(log.find("addStateCall") != std::string::npos, c.warning != nullptr) << c.type;
        if (c.warning) {
            EXPECT_NE(log.find(c.warning), std::string::npos) << c.type;
        }
    }
}

TEST_F(StatesMachineTest, ResetForgetsStatesAndCallsButKeepsTheHistory)
{
    TraceState a("A", 0, nullptr);
    // Leaves three calls undelivered and the transition open, so the reset has something to clear.
    StatesMachine::changeState(&a, false);
    const int historySize = StatesMachine::getHistorySize();
    machine()->reset();
    EXPECT_EQ(StatesMachine::getCurrentState(), nullptr);
    EXPECT_EQ(StatesMachine::getTransitionPhase(), 3);
    EXPECT_EQ(StatesMachine::getStateCallCount(), 0);
    // The state object is still alive; the registry has only let go of its name.
    EXPECT_EQ(StatesMachine::getState("A"), nullptr);
    EXPECT_EQ(StatesMachine::getHistorySize(), historySize);
}

// A deleted state must leave every place the machine reaches it from.
TEST_F(StatesMachineTest, ADestroyedStateLeavesTheRegistryTheQueueAndEveryPointer)
{
    std::vector<std::string> journal;
    TraceState a("A", 0, &journal);
    TraceState keeper("Keeper", 0, &journal);
    auto b = std::make_unique<TraceState>("B", 0, &journal);
    // Makes B reachable as the default state and as the automatic target of another state; the
    // switch below adds the current pointer and three queued calls.
    StatesMachine::setDefaultState(b.get());
    keeper.setAutoTransition(b.get(), 1.0f);
    StatesMachine::changeState(&a, false);
    deliverAll(journal);
    StatesMachine::changeState(b.get(), false);
    ASSERT_EQ(StatesMachine::getPreviousState(), &a);

    b.reset();
    EXPECT_EQ(StatesMachine::getState("B"), nullptr);
    EXPECT_EQ(StatesMachine::getCurrentState(), nullptr);
    EXPECT_EQ(StatesMachine::getDefaultState(), nullptr);
    EXPECT_EQ(StatesMachine::getPreviousState(), &a);
    // Of the four calls from the switch only A's leaving call is left; the three for B went with
    // it.
    ASSERT_EQ(StatesMachine::getStateCallCount(), 1);
    EXPECT_EQ(StatesMachine::getStateCall(0)->state, &a);
    EXPECT_EQ(deliverAll(journal), (std::vector<std::string>{"A onLeaving"}));

    // The previous state goes the same way, and an automatic target is let go.
    auto c = std::make_unique<TraceState>("C", 0, &journal);
    StatesMachine::changeState(c.get(), false);
    StatesMachine::changeState(&a, false);
    ASSERT_EQ(StatesMachine::getPreviousState(), c.get());
    c.reset();
    EXPECT_EQ(StatesMachine::getPreviousState(), nullptr);
    EXPECT_EQ(StatesMachine::getCurrentState(), &a);

    StatesMachine::changeState(&keeper, false);
    settle();
    // 5 s is well over the 1 s delay, but B, the target, was destroyed above, so the machine stays
    // where it is.
    looptest::advance(5000);
    machine()->update();
    EXPECT_EQ(StatesMachine::getCurrentState(), &keeper);
}

// A state that deletes itself in a hook: the rest of the delivery must not
// touch it (reset, overlays), and its later calls are gone.
class SelfDeleting : public TraceState {
public:
    using TraceState::TraceState;
    void onEnter() override
    {
        // The journal line has to be written first, because label and journal are gone after the
        // delete.
        TraceState::onEnter();
        delete this;
    }
};

int overlayCalls = 0;
void countOverlayCall(zel::MenuOverlay*, int)
{
    ++overlayCalls;
}

TEST_F(StatesMachineTest, AStateDeletedByItsOwnHookIsNotTouchedAgain)
{
    std::vector<std::string> journal;
    overlayCalls = 0;
    StatesMachine::setOverlayCall(&countOverlayCall);
    // Allocated with new and not deleted in the test, since the hook does that.
    auto* doomed = new SelfDeleting("Doomed", 0, &journal);
    // The counting function does not look at the overlay, so a non-null address is enough.
    doomed->backgroundOverlay = reinterpret_cast<zel::MenuOverlay*>(&journal);
    StatesMachine::changeState(doomed, false);
    const std::vector<std::string> hooks = deliverAll(journal);
    EXPECT_EQ(hooks, (std::vector<std::string>{"Doomed onFirstEnter", "Doomed onEnter"}));
    // The hook runs before the overlay is served, so the enter call finds the state gone and goes
    // no further.
    EXPECT_EQ(overlayCalls, 1) << "only the first-enter call reached the overlay";
    EXPECT_EQ(StatesMachine::getCurrentState(), nullptr);
}

struct OverlayRecord {
    std::vector<std::pair<void*, int>> calls;
};
OverlayRecord overlayRecord;
void recordOverlayCall(zel::MenuOverlay* overlay, int type)
{
    overlayRecord.calls.emplace_back(overlay, type);
}

TEST_F(StatesMachineTest, OverlaysGetEachStateCallBackgroundFirst)
{
    overlayRecord.calls.clear();
    StatesMachine::setOverlayCall(&recordOverlayCall);
    // Only the addresses of these two numbers matter: they tell the overlays apart, and the
    // recorder stores them without looking inside.
    int backgroundTag = 0;
    int foregroundTag = 0;
    auto* background = reinterpret_cast<zel::MenuOverlay*>(&backgroundTag);
    auto* foreground = reinterpret_cast<zel::MenuOverlay*>(&foregroundTag);
    TraceState a("A", 0, nullptr);
    TraceState b("B", 0, nullptr);
    a.backgroundOverlay = background;
    a.foregroundOverlay = foreground;
    // B has no background, so its calls reach the foreground alone, which it shares with A.
    b.foregroundOverlay = foreground;
    StatesMachine::changeState(&a, false);
    settle();
    StatesMachine::changeState(&b, false);
    settle();
    using Call = std::pair<void*, int>;
    // A's leave call comes between B's enter and B's entered call. The start of the transition is
    // not passed on to the overlays.
    const std::vector<Call> expected = {
        {background, StatesMachine::STATECALL_ON_FIRST_ENTER}, {foreground, StatesMachine::STATECALL_ON_FIRST_ENTER},
        {background, StatesMachine::STATECALL_ON_ENTER},       {foreground, StatesMachine::STATECALL_ON_ENTER},
        {background, StatesMachine::STATECALL_ON_ENTERED},     {foreground, StatesMachine::STATECALL_ON_ENTERED},
        {background, StatesMachine::STATECALL_ON_LEAVING},     {foreground, StatesMachine::STATECALL_ON_LEAVING},
        {foreground, StatesMachine::STATECALL_ON_FIRST_ENTER}, {foreground, StatesMachine::STATECALL_ON_ENTER},
        {background, StatesMachine::STATECALL_ON_LEAVE},       {foreground, StatesMachine::STATECALL_ON_LEAVE},
        {foreground, StatesMachine::STATECALL_ON_ENTERED},
    };
    EXPECT_EQ(overlayRecord.calls, expected);
}

// One entry for each layer, so the layer numbers passed to the function below must be 1 or 2. Only
// the addresses are compared.
int menuImages[2];
const void* imageOf(zel::State* state, int layer)
{
    const std::string name = state->getName().getText();
    // Both menus get the same image for a given layer; other states get none.
    if (name == "MenuA" || name == "MenuB")
        return &menuImages[layer - 1];
    return nullptr;
}

TEST_F(StatesMachineTest, SameLayerComparesOverlaysThenMenuImages)
{
    int tag = 0;
    auto* shared = reinterpret_cast<zel::MenuOverlay*>(&tag);
    TraceState plainA("PlainA", 0, nullptr);
    TraceState plainB("PlainB", 0, nullptr);
    TraceState menuA("MenuA", 0, nullptr);
    TraceState menuB("MenuB", 0, nullptr);

    EXPECT_FALSE(StatesMachine::isSameBackground()) << "no states";
    StatesMachine::changeState(&plainA, false);
    EXPECT_FALSE(StatesMachine::isSameBackground()) << "no previous state";

    plainA.backgroundOverlay = shared;
    plainB.backgroundOverlay = shared;
    StatesMachine::changeState(&plainB, false);
    // The two states hold the same overlay pointer, which is enough for the background; two null
    // pointers do not count as the same layer.
    EXPECT_TRUE(StatesMachine::isSameBackground());
    EXPECT_FALSE(StatesMachine::isSameForeground()) << "both foregrounds are null";

    StatesMachine::setLayerImage(&imageOf);
    StatesMachine::changeState(&menuA, false);
    EXPECT_FALSE(StatesMachine::isSameForeground()) << "a plain state has no menu image";
    StatesMachine::changeState(&menuB, false);
    // Neither menu has an overlay, so the images decide: each layer returns the same address for
    // both states.
    EXPECT_TRUE(StatesMachine::isSameForeground());
    EXPECT_TRUE(StatesMachine::isSameBackground());
}

} // namespace
