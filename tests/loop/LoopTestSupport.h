/*
 * Gives the loop tests a clock they move by hand, a state that journals its calls, and a fixture
 * that brings the shared scheduler, state machine and log level to a known start before each test.
 * With the fake clock installed, time moves through advance, which settle also uses while it steps
 * the machine.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "foundation/TickSource.h"
#include "loop/HighLevelScheduler.h"
#include "loop/State.h"
#include "loop/StatesMachine.h"

namespace looptest {

// The static sits in an inline function, so every test file that includes this header shares one
// counter.
inline std::uint32_t& fakeTicks()
{
    static std::uint32_t ticks = 0;
    return ticks;
}

inline std::uint32_t readFakeTicks()
{
    return fakeTicks();
}

inline void advance(std::uint32_t milliseconds)
{
    fakeTicks() += milliseconds;
}

// A state that writes every hook, draw and update into a shared journal.
class TraceState : public zel::State {
public:
    TraceState(const char* name, int flags, std::vector<std::string>* journal)
        : zel::State(name, flags), label(name), journal(journal)
    {
    }

    void update() override { note("update"); }
    void render() override { note("render"); }
    void reset() override { note("reset"); }
    void onFirstEnter() override { note("onFirstEnter"); }
    void onEnter() override { note("onEnter"); }
    void onEntered() override { note("onEntered"); }
    void onLeaving() override { note("onLeaving"); }
    void onLeave() override { note("onLeave"); }
    void onPause() override { note("onPause"); }
    void onContinue() override { note("onContinue"); }
    void onEvent(zel::Widget*, int) override { note("onEvent"); }

    using zel::State::backgroundOverlay;
    using zel::State::firstEnterDone;
    using zel::State::foregroundOverlay;

    std::string label;

private:
    // Joins label and event with a space, giving for example A onEnter; with a null journal
    // nothing is noted.
    void note(const char* what)
    {
        if (journal)
            journal->push_back(label + " " + what);
    }

    std::vector<std::string>* journal;
};

// Every test starts on a settable clock with an empty state machine, a fresh
// scheduler, unit speeds and no seams installed.
class LoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zel::TickSource::set(&readFakeTicks);
        fakeTicks() = 10000;
        delete zel::HighLevelScheduler::getInstance();
        // Empties registry and queue but keeps the switch history, so a history test must compare
        // with the size it finds or fill all 128 entries.
        zel::StatesMachine::getInstance()->reset();
        zel::StatesMachine::setQuitHandler(nullptr);
        zel::StatesMachine::setLoadingStep(nullptr);
        zel::StatesMachine::setOverlayCall(nullptr);
        zel::StatesMachine::setLayerImage(nullptr);
        zel::HighLevelScheduler::setScreenClear(nullptr);
        zel::State::setFadeSpeed(1.0f);
        zel::State::setScrollSpeed(1.0f);
        zel::Log::setDefaultMaxLevel(5);
    }

    void TearDown() override
    {
        zel::StatesMachine::getInstance()->reset();
        zel::Log::setDefaultMaxLevel(3);
        zel::TickSource::set(nullptr);
    }

    static zel::StatesMachine* machine() { return zel::StatesMachine::getInstance(); }
    static zel::HighLevelScheduler* scheduler() { return zel::HighLevelScheduler::getInstance(); }

    // Runs updates until the machine is idle with nothing queued; fails after a bound.
    static void settle(std::uint32_t millisecondsPerFrame = 50)
    {
        // 200 frames of 50 ms bound the wait at 10 s of fake time. An idle machine returns before
        // the clock is moved at all.
        for (int frame = 0; frame < 200; ++frame) {
            if (zel::StatesMachine::getTransitionPhase() == 3 && zel::StatesMachine::getStateCallCount() == 0)
                return;
            advance(millisecondsPerFrame);
            machine()->update();
        }
        // Ends only this function; the calling test goes on after the failure.
        FAIL() << "the machine did not settle";
    }
};

inline int countOf(const std::string& text, const std::string& part)
{
    int count = 0;
    // Moves on by one character after a hit, so overlapping hits count: aa occurs twice in aaa.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace looptest
