/*
 * Drives zel::Timer from a hand-set clock, so that elapsed time, pauses, laps and the frame
 * limiter can be checked to the exact millisecond without waiting. Tests move fakeNow, the timer
 * reads it through fakeTicks, and the sleeps it asks for reach recordSleep, which moves the same
 * clock on. The last two tests stand outside the fixture: one installs its own tick function, the
 * other reads the real date.
 */
#include "platform/Timer.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/TickSource.h"

namespace {

std::uint32_t fakeNow = 0;
// Ticks the clock moves on by at every reading, to model time passing between
// the two readings of the limiter.
std::uint32_t fakeStep = 0;
std::vector<std::uint32_t> sleeps;

std::uint32_t fakeTicks()
{
    const std::uint32_t now = fakeNow;
    // The step is added after the value is taken, so the first reading after a test sets fakeNow
    // sees exactly that value.
    fakeNow += fakeStep;
    return now;
}

void recordSleep(std::uint32_t milliseconds)
{
    sleeps.push_back(milliseconds);
    // Sleeping takes time on the fake clock too, so later readings come after the sleep.
    fakeNow += milliseconds;
}

class FakeClock : public testing::Test {
protected:
    void SetUp() override
    {
        fakeNow = 0;
        fakeStep = 0;
        sleeps.clear();
        zel::TickSource::set(&fakeTicks);
        zel::Timer::setSleepFunction(&recordSleep);
    }
    void TearDown() override
    {
        zel::TickSource::set(nullptr);
        zel::Timer::setSleepFunction(nullptr);
    }
};

TEST_F(FakeClock, CountsAcrossTheWrapOfTheTickCounter)
{
    fakeNow = 0xFFFFFF00u;
    zel::Timer timer;
    // The counter wraps to 1500 here, yet 1500 - 0xFFFFFF00 in 32-bit unsigned arithmetic is still
    // 1756.
    fakeNow += 0x100u + 1500u;
    EXPECT_EQ(timer.getMilliseconds(), 0x100u + 1500u);
    EXPECT_FLOAT_EQ(timer.getSeconds(), (0x100u + 1500u) / 1000.0f);

    timer.pause();
    fakeNow += 100000u;
    EXPECT_EQ(timer.getMilliseconds(), 0x100u + 1500u);
    timer.resume();
    fakeNow += 44u;
    EXPECT_EQ(timer.getMilliseconds(), 0x100u + 1544u);
    EXPECT_EQ(timer.lap(), 0x100u + 1544u);
}

TEST_F(FakeClock, PauseResumeAndResetFollowTheStateRules)
{
    fakeNow = 1000;
    zel::Timer timer;
    fakeNow = 1500;
    timer.pause();
    fakeNow = 1900;
    timer.pause();
    EXPECT_EQ(timer.getMilliseconds(), 500u) << "a second pause changes nothing";
    EXPECT_TRUE(timer.isPaused());
    EXPECT_FLOAT_EQ(timer.getSeconds(), 0.5f);

    fakeNow = 3000;
    timer.resume();
    fakeNow = 4000;
    timer.resume();
    // 500 frozen at the pause plus 1000 since the first resume at 3000; a second resume that
    // restarted the count would give 500.
    EXPECT_EQ(timer.getMilliseconds(), 1500u) << "continues from the frozen value";
    EXPECT_FLOAT_EQ(timer.getSeconds(), 1.5f);

    timer.pause();
    timer.reset();
    EXPECT_FALSE(timer.isPaused());
    fakeNow = 4010;
    EXPECT_EQ(timer.getMilliseconds(), 10u);
}

TEST_F(FakeClock, LapMeasuresFromThePreviousLapAcrossResets)
{
    fakeNow = 100;
    zel::Timer timer;
    fakeNow = 350;
    EXPECT_EQ(timer.lap(), 250u);
    EXPECT_EQ(timer.lap(), 0u);
    fakeNow = 400;
    timer.reset();
    fakeNow = 460;
    // The mark stayed at 250 elapsed; after the reset only 60 have elapsed.
    EXPECT_EQ(timer.lap(), static_cast<std::uint32_t>(60 - 250));
    // The lap above moved the mark to 60, so 1060 elapsed gives 1000 ms.
    fakeNow = 1460;
    EXPECT_FLOAT_EQ(timer.lapSeconds(), 1.0f);
}

TEST_F(FakeClock, ExampleOfAFrameMarkAtOneThousand)
{
    fakeNow = 0;
    zel::Timer timer;
    fakeNow = 1000;
    timer.limitFrameRate(60);
    // Frame time 16, deadline 1006: 14 remain, half of it is slept.
    fakeNow = 1002;
    timer.limitFrameRate(60);
    EXPECT_EQ(sleeps, std::vector<std::uint32_t>{7});
}

TEST_F(FakeClock, AlwaysLateFramesStillSleepALittle)
{
    zel::Timer timer;
    timer.limitFrameRate(60);
    for (int frame = 0; frame < 5; ++frame) {
        fakeNow += 40;
        timer.limitFrameRate(60);
    }
    // Each value is half of the previous sleep plus 10, rounded down: (0 + 10) / 2 = 5, (5 + 10) /
    // 2 = 7, until it settles at 9.
    EXPECT_EQ(sleeps, (std::vector<std::uint32_t>{5, 7, 8, 9, 9}));
}

TEST_F(FakeClock, ARemainderGoneNegativeBetweenReadingsSleepsNothingExtra)
{
    zel::Timer timer;
    timer.limitFrameRate(60);
    // Early at the deadline test, but each reading moves the clock 30 ms on, so
    // the second reading lies beyond the frame's end.
    fakeStep = 30;
    timer.limitFrameRate(60);
    fakeStep = 0;
    ASSERT_EQ(sleeps.size(), 1u);
    // Readings of 0 and 30 against a 16 ms frame leave -14, which as an unsigned sleep would last
    // for weeks.
    EXPECT_EQ(sleeps[0], 0u);
}

TEST_F(FakeClock, ZeroFramesPerSecondIsIgnored)
{
    zel::Timer timer;
    // Called twice because a first call records no sleep even at a valid rate, as the tests above
    // show.
    timer.limitFrameRate(0);
    timer.limitFrameRate(0);
    EXPECT_TRUE(sleeps.empty());
}

TEST(Timer, TicksComeFromTheTickSource)
{
    zel::TickSource::set([]() -> std::uint32_t { return 123456u; });
    EXPECT_EQ(zel::Timer::getTicks(), 123456u);
    zel::TickSource::set(nullptr);
}

TEST(Timer, LocalDateFieldsAreInRange)
{
    const int year = zel::Timer::getYear();
    EXPECT_GE(year, 2020);
    EXPECT_GE(zel::Timer::getMonth(), 1);
    EXPECT_LE(zel::Timer::getMonth(), 12);
    EXPECT_GE(zel::Timer::getDay(), 1);
    EXPECT_LE(zel::Timer::getDay(), 31);
    EXPECT_LE(zel::Timer::getHour(), 23);
    EXPECT_LE(zel::Timer::getMinute(), 59);
    // 60 leaves room for a leap second, which the C library's tm_sec allows.
    EXPECT_LE(zel::Timer::getSecond(), 60);
}

} // namespace
