/*
 * Checks what a state holds on its own and what it shares with the machine: default values,
 * requests for a next state, fade values, automatic transitions, properties, and registration by
 * name. States are local objects that register themselves on construction. The tests about
 * activity and automatic transitions also drive the machine through settle; the others read values
 * back directly.
 */
#include "loop/State.h"

#include <gtest/gtest.h>

#include "LoopTestSupport.h"

namespace {

using looptest::LoopTest;
using looptest::TraceState;

class StateTest : public LoopTest {};

TEST_F(StateTest, ANewStateIsOpaqueInPlaceWithDefaultTimesAndNoRequests)
{
    TraceState state("A", 1, nullptr);
    EXPECT_FLOAT_EQ(state.getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(state.getScrollProgress(), 1.0f);
    EXPECT_FLOAT_EQ(state.getScrollOutTime(), 0.5f);
    EXPECT_FLOAT_EQ(state.getFadeTime(), 0.5f);
    EXPECT_FLOAT_EQ(state.getScrollInTime(), 0.5f);
    EXPECT_FALSE(state.isNextStateRequested());
    EXPECT_TRUE(state.hasAlpha());
    // Flags 1 and 2 differ here: made with 2, a state reports no alpha.
    EXPECT_FALSE(TraceState("B", 2, nullptr).hasAlpha());
}

TEST_F(StateTest, ConstructionRegistersByNameAndALaterStateOfTheSameNameReplacesIt)
{
    TraceState first("Title", 0, nullptr);
    EXPECT_EQ(zel::StatesMachine::getState("Title"), &first);
    TraceState second("Title", 0, nullptr);
    EXPECT_EQ(zel::StatesMachine::getState("Title"), &second);
}

TEST_F(StateTest, NextStateRequests)
{
    struct Case {
        const char* first;
        const char* second;
        bool requested;
        const char* name;
    };
    const Case cases[] = {
        {"B", nullptr, true, "B"},
        {"B", "", false, ""},
        {"<", nullptr, true, "<"},
        {"<Menu", nullptr, true, "<Menu"},
    };
    for (const Case& c : cases) {
        TraceState state("A", 0, nullptr);
        state.setNextState(zel::String(c.first));
        // A null second entry means one call only. In the row with an empty second name, that call
        // withdraws the request made for B.
        if (c.second)
            state.setNextState(zel::String(c.second));
        EXPECT_EQ(state.isNextStateRequested(), c.requested) << c.first;
        EXPECT_EQ(state.getNextStateName(), c.name) << c.first;
    }
}

TEST_F(StateTest, NextStateByPointerTakesTheTargetsNameAndNullChangesNothing)
{
    TraceState a("A", 0, nullptr);
    TraceState b("B", 0, nullptr);
    a.setNextState(&b);
    EXPECT_EQ(a.getNextStateName(), "B");
    a.setNextState(static_cast<zel::State*>(nullptr));
    EXPECT_EQ(a.getNextStateName(), "B");
    EXPECT_TRUE(a.isNextStateRequested());
}

TEST_F(StateTest, Alpha255TruncatesTowardsZero)
{
    struct Case {
        float alpha;
        int expected;
    };
    // 0.5 x 255 is 127.5 and 0.999 x 255 is about 254.75; cutting off the fraction gives 127 and
    // 254, where rounding would give 128 and 255.
    const Case cases[] = {{1.0f, 255}, {0.0f, 0}, {0.5f, 127}, {0.999f, 254}};
    TraceState state("A", 0, nullptr);
    for (const Case& c : cases) {
        state.setFadeState(0, c.alpha);
        EXPECT_EQ(state.getAlpha255(), c.expected) << c.alpha;
    }
}

TEST_F(StateTest, AnEmptyAutomaticTransitionNameSwitchesItOff)
{
    std::vector<std::string> journal;
    TraceState a("A", 0, &journal);
    TraceState b("B", 0, &journal);
    a.setAutoTransition(zel::String("B"), 1.0f);
    a.setAutoTransition(zel::String(""), 5.0f);
    zel::StatesMachine::changeState(&a, false);
    settle();
    // 10 s is longer than both the 1 s and the 5 s delay, so a transition still switched on would
    // have fired.
    looptest::advance(10000);
    machine()->update();
    EXPECT_EQ(zel::StatesMachine::getCurrentState(), &a);
    EXPECT_EQ(zel::StatesMachine::getTransitionPhase(), 3);
}

TEST_F(StateTest, PropertiesKeepOneValuePerKey)
{
    TraceState state("A", 0, nullptr);
    EXPECT_EQ(state.getProperty("colour", "none"), "none");
    state.setProperty("colour", "red");
    state.setProperty("colour", "blue");
    EXPECT_EQ(state.getProperty("colour", "none"), "blue");
    EXPECT_EQ(state.getProperty("Colour", "none"), "none");
}

TEST_F(StateTest, ActiveOnlyWhenCurrentAndIdle)
{
    TraceState a("A", 0, nullptr);
    TraceState b("B", 0, nullptr);
    EXPECT_FALSE(a.isActive());
    zel::StatesMachine::changeState(&a, false);
    // The state is current already, but its transition is not finished, and both are needed.
    EXPECT_FALSE(a.isActive());
    settle();
    EXPECT_TRUE(a.isActive());
    EXPECT_FALSE(b.isActive());
}

TEST_F(StateTest, ConstructingAStateCreatesTheMachineWhenThereIsNone)
{
    // The fixture has already made a machine, so it is deleted here; the constructor below has to
    // bring a new one into being, which the teardown then resets.
    delete zel::StatesMachine::getInstance();
    TraceState state("Fresh", 0, nullptr);
    EXPECT_EQ(zel::StatesMachine::getState("Fresh"), &state);
}

} // namespace
