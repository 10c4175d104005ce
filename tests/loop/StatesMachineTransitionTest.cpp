/*
 * Checks, frame by frame, how the states machine moves from one state to the next: scroll-out in
 * phase 0, cross-fade in phase 1, scroll-in in phase 2 and rest in phase 3. Recording states write
 * the calls they get into a shared journal, which frame() joins with the phase and the fade and
 * scroll values into one line. The clock is a fake one that the tests move by hand, so times come
 * out exact. The machine is reached through static members, so a test first brings it to a known
 * state, often by changeState() and settle(), before the switch it examines.
 */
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
        // The values change in update(), after the drawing, so a frame draws what the update
        // before it left. In the first trace B reaches 0.30 in one frame and is first drawn in the
        // next, whose line already reads 0.50.
        looptest::advance(milliseconds);
        // Also drops what was journaled during set-up, such as A's own entry, so the first line
        // starts clean.
        journal.clear();
        scheduler()->renderFrame();
        machine()->update();
        std::string line;
        for (const std::string& entry : journal)
            line += entry + ", ";
        char values[160];
        // Two decimals hide the rounding of the float divisions, so the lines can be compared as
        // plain text.
        std::snprintf(values, sizeof values, "phase %d | A %d %.2f %d %.2f | B %d %.2f %d %.2f",
                      StatesMachine::getTransitionPhase(), a.getFadeDirection(), a.getAlpha(),
                      a.getScrollDirection(), a.getScrollProgress(), b.getFadeDirection(), b.getAlpha(),
                      b.getScrollDirection(), b.getScrollProgress());
        return line + values;
    }

    // The states get a pointer to this vector and add to it; a state made with nullptr takes no
    // part in the record.
    std::vector<std::string> journal;
};

// A is left over 0.1 s of scroll-out and 0.2 s of cross-fade; B scrolls in over
// 0.25 s. Frames are 40 ms apart, so no frame lands on the end of a phase.
void setTimes(TraceState& a, TraceState& b)
{
    // Counted from the last frame of entry calls, the phases end at 0.10, 0.30 and 0.55 s and are
    // noticed by the frames at 0.12, 0.32 and 0.56 s.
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
    // A is idle after settle(), so the first update takes the request at once, and that frame's
    // line already shows B with alpha 0.
    a.setNextState("B");

    // After the switch four frames hand out calls, the last without a journal entry, and the
    // scroll-out is measured from that last one: 1 - 0.04 / 0.1 = 0.60. A phase starts where the
    // one before it should have ended, not at the frame that noticed the end. The cross-fade is
    // therefore 0.02 s old when it appears, and the next frame gives 0.06 / 0.2 = 0.30.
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
    // The calls after the cross-fade use up scroll-in time. B stays at 0.00 for three more frames
    // while they are handed out, then jumps to 0.18 / 0.25 = 0.72.
    std::vector<std::string> trace;
    for (std::size_t i = 0; i < expected.size(); ++i)
        trace.push_back(frame(40, a, b));
    EXPECT_EQ(trace, expected);
    // The drawing order chosen for a switch can still be read after the switch has ended.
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

    // B turns opaque in the frame that starts phase 1, since it lies below, and only A's alpha
    // moves: 1 - 0.06 / 0.2 = 0.70. The journal lists B before A, so A is painted over it. From
    // alpha 0.00 on A is not drawn, even in the frame that brings its onLeave.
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

// With no state before A, the scroll-out and the cross-fade have no length, but one update ends no
// more than one phase.
TEST_F(StatesMachineTransitionTest, TheFirstSwitchEndsTheEmptyOldPhasesInOneFrameEach)
{
    TraceState a("A", 1, &journal);
    // B takes no part in the switch, so its values must stay at 1.00 in every line.
    TraceState b("B", 1, nullptr);
    a.setScrollInTime(0.1f);
    StatesMachine::changeState(&a, false);
    // A's alpha jumps to 1.00 when the empty cross-fade ends. The 0.1 s of scroll-in passes while
    // calls are handed out, so no line shows a value between 0.00 and 1.00.
    const std::vector<std::string> expected = {
        "A onFirstEnter, phase 0 | A 0 0.00 0 1.00 | B 0 1.00 0 1.00",
        "A onEnter, A reset, phase 0 | A 0 0.00 0 1.00 | B 0 1.00 0 1.00",
        "phase 0 | A 0 0.00 0 1.00 | B 0 1.00 0 1.00",
        "phase 1 | A 0 0.00 0 0.00 | B 0 1.00 0 1.00",
        "phase 2 | A 0 1.00 0 0.00 | B 0 1.00 0 1.00",
        "A render, A onEntered, phase 2 | A 0 1.00 0 0.00 | B 0 1.00 0 1.00",
        "A render, phase 2 | A 0 1.00 0 0.00 | B 0 1.00 0 1.00",
        "A render, phase 3 | A 0 1.00 0 1.00 | B 0 1.00 0 1.00",
    };
    std::vector<std::string> trace;
    for (std::size_t i = 0; i < expected.size(); ++i)
        trace.push_back(frame(40, a, b));
    EXPECT_EQ(trace, expected);
}

TEST_F(StatesMachineTransitionTest, AnAutomaticTransitionFiresOnlyAfterItsTimeHasPassed)
{
    TraceState a("A", 1, &journal);
    TraceState b("B", 1, &journal);
    a.setAutoTransition(zel::String("B"), 2.0f);
    // The time counts from the switch itself, its transition included.
    const std::uint32_t switched = looptest::fakeTicks();
    StatesMachine::changeState(&a, false);
    settle(100);
    ASSERT_EQ(StatesMachine::getCurrentState(), &a);
    // settle() spends fake time too. Had it used up the 2 s, the assignment below would turn the
    // clock back.
    ASSERT_LT(looptest::fakeTicks() - switched, 2000u);

    // Setting the ticks directly lands on the limit whatever settle() has used; one tick more, at
    // 2001 ms, makes the switch.
    looptest::fakeTicks() = switched + 2000;
    machine()->update();
    EXPECT_EQ(StatesMachine::getCurrentState(), &a) << "exactly 2 s is not more than 2 s";
    looptest::advance(1);
    machine()->update();
    EXPECT_EQ(StatesMachine::getCurrentState(), &b);
    EXPECT_EQ(StatesMachine::getPreviousState(), &a);
}

TEST_F(StatesMachineTransitionTest, AnAutomaticTransitionByPointerOrBackNameFiresAgainOnEachVisit)
{
    TraceState a("A", 1, nullptr);
    TraceState b("B", 1, nullptr);
    a.setAutoTransition(&b, 0.5f);
    // The leading "<" marks a way back. A is found all the same, and the history keeps the mark
    // with the name.
    b.setAutoTransition(zel::String("<A"), 0.5f);
    StatesMachine::changeState(&a, false);
    std::vector<zel::State*> visited;
    // 200 steps of 50 ms are 10 s, ample for four visits of half a second, and they bound the loop
    // if a transition does not fire.
    for (int i = 0; i < 200 && visited.size() < 4; ++i) {
        looptest::advance(50);
        machine()->update();
        if (visited.empty() || visited.back() != StatesMachine::getCurrentState())
            visited.push_back(StatesMachine::getCurrentState());
    }
    EXPECT_EQ(visited, (std::vector<zel::State*>{&a, &b, &a, &b}));
    EXPECT_EQ(*StatesMachine::getHistoryEntry(1), "<A");
}

// The quit handler is a plain function without arguments, so its count has to be global and a test
// must zero it before use.
int quitRequests = 0;
void countQuit()
{
    ++quitRequests;
}

// Belongs to the scheduler for exactly its own lifetime and counts its updates, which tells
// whether a frame of the machine ran the tasks. The scheduler is given the bare address, so the
// destructor must take it out again before a later frame could call a dead object.
class CountingTask : public zel::UpdateObject {
public:
    // Class 2, like a menu: outside the frame budget.
    CountingTask()
    {
        zel::HighLevelScheduler::getInstance()->addTask(this, nullptr);
        zel::HighLevelScheduler::getInstance()->setTaskPriority(this, 2);
    }
    ~CountingTask() override { zel::HighLevelScheduler::getInstance()->removeTasks(this); }
    void update() override { ++runs; }
    int runs = 0;
};

TEST_F(StatesMachineTransitionTest, WithoutAnyStateTheMachineAsksToQuitAndStillRunsTheTasks)
{
    quitRequests = 0;
    StatesMachine::setQuitHandler(&countQuit);
    CountingTask task;
    testing::internal::CaptureStderr();
    machine()->update();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("!! 10000 [StatesMachine] Unknown state and no default state set"), std::string::npos) << log;
    EXPECT_EQ(quitRequests, 1);
    // The request to quit does not cut the frame short: the task still gets its run in the same
    // update.
    EXPECT_EQ(task.runs, 1);
}

TEST_F(StatesMachineTransitionTest, WithoutACurrentStateTheDefaultStateIsEnteredAndItsEmptyScrollOutEndsAtOnce)
{
    quitRequests = 0;
    StatesMachine::setQuitHandler(&countQuit);
    TraceState fallback("Fallback", 1, &journal);
    StatesMachine::setDefaultState(&fallback);
    machine()->update();
    EXPECT_EQ(StatesMachine::getCurrentState(), &fallback);
    EXPECT_EQ(StatesMachine::getTransitionPhase(), 1);
    // Three calls are still waiting, and the empty journal below shows that the frame of the entry
    // hands none of them out.
    EXPECT_EQ(StatesMachine::getStateCallCount(), 3);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(quitRequests, 0);
}

TEST_F(StatesMachineTransitionTest, AFrameThatDeliversACallDoesNothingElse)
{
    TraceState a("A", 1, nullptr);
    TraceState b("B", 1, nullptr);
    StatesMachine::changeState(&a, false);
    CountingTask task;
    const int phase = StatesMachine::getTransitionPhase();
    // Entering A takes three frames of calls. Each gets 1000 ms here, so the phase would move if
    // such a frame did phase work as well.
    for (int i = 0; i < 3; ++i) {
        looptest::advance(1000);
        machine()->update();
        EXPECT_EQ(StatesMachine::getTransitionPhase(), phase) << i;
    }
    EXPECT_EQ(task.runs, 0);
    // The calls are used up now, so this frame is an ordinary one and the task runs for the first
    // time.
    looptest::advance(40);
    machine()->update();
    EXPECT_EQ(task.runs, 1);
}

TEST_F(StatesMachineTransitionTest, ARequestedSwitchWaitsUntilTheMachineIsIdle)
{
    TraceState a("A", 1, nullptr);
    TraceState b("B", 1, nullptr);
    a.setNextState("B");
    StatesMachine::changeState(&a, false);
    EXPECT_FALSE(a.isNextStateRequested()) << "a switch clears the request of the state it enters";
    a.setNextState("B");
    int frames = 0;
    // More than 10 frames of 50 ms tell a request that waited from one that was taken at once. The
    // limit of 100 ends the loop if the switch does not come.
    while (StatesMachine::getCurrentState() == &a && frames < 100) {
        looptest::advance(50);
        machine()->update();
        ++frames;
    }
    ASSERT_EQ(StatesMachine::getCurrentState(), &b);
    EXPECT_FLOAT_EQ(a.getScrollProgress(), 1.0f) << "A's scroll-in had ended in the frame of the switch";
    EXPECT_GT(frames, 10);
}

TEST_F(StatesMachineTransitionTest, ARequestForAnUnknownStateIsLoggedInEveryIdleFrame)
{
    TraceState a("A", 1, nullptr);
    StatesMachine::changeState(&a, false);
    settle();
    a.setNextState("Missing");
    testing::internal::CaptureStderr();
    // A failed lookup neither clears the request nor leaves A, so each idle update tries again:
    // two updates, two copies of each message.
    machine()->update();
    machine()->update();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(looptest::countOf(log, "Requested state Missing is unknown"), 2);
    EXPECT_EQ(looptest::countOf(log, "New state: NULL"), 2);
    EXPECT_EQ(StatesMachine::getCurrentState(), &a);
}

// Zero-length phases with the clock standing still: 0 / 0 must not reach the states.
TEST_F(StatesMachineTransitionTest, ZeroLengthPhasesWriteNoNaNAndEndOnceTimePasses)
{
    TraceState a("A", 1, nullptr);
    TraceState b("B", 1, nullptr);
    StatesMachine::changeState(&a, false);
    settle();
    a.setScrollOutTime(0.0f);
    a.setFadeTime(0.0f);
    b.setScrollInTime(0.0f);
    StatesMachine::changeState(&b, false);
    // These four updates use up the calls that come before the scroll-out, as in the first trace,
    // so the loop below reaches the phase work with 0 ms passed and a length of 0.
    for (int i = 0; i < 4; ++i)
        machine()->update();
    for (int i = 0; i < 6; ++i) {
        machine()->update();
        for (const TraceState* state : {&a, &b}) {
            EXPECT_FALSE(std::isnan(state->getAlpha())) << i;
            EXPECT_FALSE(std::isnan(state->getScrollProgress())) << i;
        }
    }
    EXPECT_EQ(StatesMachine::getTransitionPhase(), 0) << "no time has passed";
    // A phase ends only when more time than its length has passed, so one tick is enough for an
    // empty one. Two phase ends, three frames of calls and the end of the scroll-in make six
    // updates, within the limit of eight.
    for (int i = 0; i < 8 && StatesMachine::getTransitionPhase() != 3; ++i) {
        looptest::advance(1);
        machine()->update();
    }
    EXPECT_EQ(StatesMachine::getTransitionPhase(), 3);
    EXPECT_FLOAT_EQ(b.getAlpha(), 1.0f);
    EXPECT_FLOAT_EQ(b.getScrollProgress(), 1.0f);
}

int loadingSteps = 0;
void countLoadingStep()
{
    ++loadingSteps;
}

TEST_F(StatesMachineTransitionTest, TheLoadingQueueGetsOneStepInEveryFrame)
{
    loadingSteps = 0;
    StatesMachine::setLoadingStep(&countLoadingStep);
    TraceState a("A", 1, nullptr);
    StatesMachine::changeState(&a, false);
    // The clock stands still and the first three updates only hand out A's calls; the loading step
    // must depend on neither.
    for (int i = 0; i < 5; ++i)
        machine()->update();
    EXPECT_EQ(loadingSteps, 5) << "delivery frames load too";
}

TEST_F(StatesMachineTransitionTest, RenderDrawsInTransitionOrderAndSkipsInvisibleStates)
{
    TraceState a("A", 1, &journal);
    TraceState b("B", 0, &journal);
    machine()->render();
    EXPECT_TRUE(journal.empty());
    StatesMachine::changeState(&a, false);
    settle();
    StatesMachine::changeState(&b, false);
    // A switch sets the new state's alpha to 0, and render() skips such a state, so B needs a
    // visible value before the order can be seen.
    b.setFadeState(0, 0.5f);
    journal.clear();
    machine()->render();
    EXPECT_EQ(journal, (std::vector<std::string>{"B render", "A render"}));
    a.setFadeState(1, 0.0f);
    journal.clear();
    machine()->render();
    EXPECT_EQ(journal, (std::vector<std::string>{"B render"}));
}

// The application's divisors make the default half seconds 0.1 s of
// scroll-out, 1/6 s of cross-fade and 0.1 s of scroll-in.
TEST_F(StatesMachineTransitionTest, TheSpeedDivisorsSetThePhaseLengths)
{
    zel::State::setScrollSpeed(5.0f);
    zel::State::setFadeSpeed(3.0f);
    TraceState a("A", 1, nullptr);
    TraceState b("B", 1, nullptr);
    StatesMachine::changeState(&a, false);
    settle();
    StatesMachine::changeState(&b, false);
    // Uses up the calls on a standing clock, so the tick stored next is the one the scroll-out is
    // measured from.
    for (int i = 0; i < 4; ++i)
        machine()->update();
    const std::uint32_t started = looptest::fakeTicks();
    std::vector<std::uint32_t> phaseEnds;
    int phase = StatesMachine::getTransitionPhase();
    for (int ms = 0; ms < 1000 && phase != 3; ++ms) {
        looptest::advance(1);
        machine()->update();
        if (StatesMachine::getTransitionPhase() != phase) {
            phase = StatesMachine::getTransitionPhase();
            phaseEnds.push_back(looptest::fakeTicks() - started);
        }
    }
    // A phase ends on the first tick past its length and the next one counts from the exact end:
    // 100 ms is passed at 101, 266.7 at 267 and 366.7 at 367. Counting from the noticed tick would
    // give 268 for the second, and stopping the clock during the calls would delay the third.
    EXPECT_EQ(phaseEnds, (std::vector<std::uint32_t>{101, 267, 367}));
}

} // namespace
