#include "loop/StatesMachine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "LoopTestSupport.h"

namespace {

using looptest::LoopTest;
using looptest::TraceState;
using zel::StatesMachine;

class StatesMachineTransitionTest : public LoopTest {
protected:
    // One frame as the main loop runs it: the scheduler's render step, then the
    // machine's update. The line shows what was drawn and called in the frame,
    // then the phase and each state's fade and scroll values after it.
    std::string frame(std::uint32_t milliseconds, TraceState& a, TraceState& b)
    {
        looptest::advance(milliseconds);
        journal.clear();
        scheduler()->renderFrame();
        machine()->update();
        std::string line;
        for (const std::string& entry : journal)
            line += entry + ", ";
        char values[160];
        std::snprintf(values, sizeof values, "phase %d | A %d %.2f %d %.2f | B %d %.2f %d %.2f",
                      StatesMachine::getTransitionPhase(), a.getFadeDirection(), a.getAlpha(),
                      a.getScrollDirection(), a.getScrollProgress(), b.getFadeDirection(), b.getAlpha(),
                      b.getScrollDirection(), b.getScrollProgress());
        return line + values;
    }

    std::vector<std::string> journal;
};

// A is left over 0.1 s of scroll-out and 0.2 s of cross-fade; B scrolls in over
// 0.25 s. Frames are 40 ms apart, so no frame lands on the end of a phase.
void setTimes(TraceState& a, TraceState& b)
{
    a.setScrollOutTime(0.1f);
    a.setFadeTime(0.2f);
    b.setScrollInTime(0.25f);
}

TEST_F(StatesMachineTransitionTest, FrameTraceOfASwitchWithTheNewStateFadingInOnTop)
{
    TraceState a("A", 1, &journal);
    TraceState b("B", 1, &journal);
    setTimes(a, b);
    StatesMachine::changeState(&a, false);
    settle();
    a.setNextState("B");

    const std::vector<std::string> expected = {
        "A render, phase 0 | A 1 1.00 0 1.00 | B 0 0.00 0 1.00",
        "A render, A onLeaving, phase 0 | A 1 1.00 0 1.00 | B 0 0.00 0 1.00",
        "A render, B onFirstEnter, phase 0 | A 1 1.00 0 1.00 | B 0 0.00 0 1.00",
        "A render, B onEnter, B reset, phase 0 | A 1 1.00 0 1.00 | B 0 0.00 0 1.00",
        "A render, phase 0 | A 1 1.00 0 1.00 | B 0 0.00 0 1.00",
        "A render, phase 0 | A 1 1.00 1 0.60 | B 0 0.00 0 1.00",
        "A render, phase 0 | A 1 1.00 1 0.20 | B 0 0.00 0 1.00",
        "A render, phase 1 | A 1 1.00 1 0.00 | B 0 0.00 0 0.00",
        "A render, phase 1 | A 1 1.00 1 0.00 | B 0 0.30 0 0.00",
        "A render, B render, phase 1 | A 1 1.00 1 0.00 | B 0 0.50 0 0.00",
        "A render, B render, phase 1 | A 1 1.00 1 0.00 | B 0 0.70 0 0.00",
        "A render, B render, phase 1 | A 1 1.00 1 0.00 | B 0 0.90 0 0.00",
        "A render, B render, phase 2 | A 1 1.00 1 0.00 | B 0 1.00 0 0.00",
        "B render, A onLeave, phase 2 | A 1 1.00 1 0.00 | B 0 1.00 0 0.00",
        "B render, B onEntered, phase 2 | A 1 1.00 1 0.00 | B 0 1.00 0 0.00",
        "B render, phase 2 | A 1 1.00 1 0.00 | B 0 1.00 0 0.00",
        "B render, phase 2 | A 1 1.00 1 0.00 | B 0 1.00 0 0.72",
        "B render, phase 2 | A 1 1.00 1 0.00 | B 0 1.00 0 0.88",
        "B render, phase 3 | A 1 1.00 1 0.00 | B 0 1.00 0 1.00",
    };
    std::vector<std::string> trace;
    for (std::size_t i = 0; i < expected.size(); ++i)
        trace.push_back(frame(40, a, b));
    EXPECT_EQ(trace, expected);
    EXPECT_TRUE(StatesMachine::isNewOverOld());
}

// B has no alpha mark and A has one: A fades out on top of an opaque B.
TEST_F(StatesMachineTransitionTest, FrameTraceOfASwitchWithTheOldStateFadingOutOnTop)
{
    TraceState a("A", 1, &journal);
    TraceState b("B", 0, &journal);
    setTimes(a, b);
    StatesMachine::changeState(&a, false);
    settle();
    a.setNextState("B");

    const std::vector<std::string> expected = {
        "A render, phase 0 | A 1 1.00 0 1.00 | B 0 0.00 0 1.00",
        "A render, A onLeaving, phase 0 | A 1 1.00 0 1.00 | B 0 0.00 0 1.00",
        "A render, B onFirstEnter, phase 0 | A 1 1.00 0 1.00 | B 0 0.00 0 1.00",
        "A render, B onEnter, B reset, phase 0 | A 1 1.00 0 1.00 | B 0 0.00 0 1.00",
        "A render, phase 0 | A 1 1.00 0 1.00 | B 0 0.00 0 1.00",
        "A render, phase 0 | A 1 1.00 1 0.60 | B 0 0.00 0 1.00",
        "A render, phase 0 | A 1 1.00 1 0.20 | B 0 0.00 0 1.00",
        "A render, phase 1 | A 1 1.00 1 0.00 | B 0 1.00 0 0.00",
        "B render, A render, phase 1 | A 1 0.70 1 0.00 | B 0 1.00 0 0.00",
        "B render, A render, phase 1 | A 1 0.50 1 0.00 | B 0 1.00 0 0.00",
        "B render, A render, phase 1 | A 1 0.30 1 0.00 | B 0 1.00 0 0.00",
        "B render, A render, phase 1 | A 1 0.10 1 0.00 | B 0 1.00 0 0.00",
        "B render, A render, phase 2 | A 1 0.00 1 0.00 | B 0 1.00 0 0.00",
        "B render, A onLeave, phase 2 | A 1 0.00 1 0.00 | B 0 1.00 0 0.00",
        "B render, B onEntered, phase 2 | A 1 0.00 1 0.00 | B 0 1.00 0 0.00",
        "B render, phase 2 | A 1 0.00 1 0.00 | B 0 1.00 0 0.00",
        "B render, phase 2 | A 1 0.00 1 0.00 | B 0 1.00 0 0.72",
        "B render, phase 2 | A 1 0.00 1 0.00 | B 0 1.00 0 0.88",
        "B render, phase 3 | A 1 0.00 1 0.00 | B 0 1.00 0 1.00",
    };
    std::vector<std::string> trace;
    for (std::size_t i = 0; i < expected.size(); ++i)
        trace.push_back(frame(40, a, b));
    EXPECT_EQ(trace, expected);
    EXPECT_FALSE(StatesMachine::isNewOverOld());
}

} // namespace
