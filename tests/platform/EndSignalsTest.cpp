#include "platform/EndSignals.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Each test catches the signals in this very process and puts back what it
// found; a caught signal's deadline goes with clear().
class EndSignalsTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < count; ++i)
            sigaction(numbers[i], nullptr, &saved[i]);
        zel::EndSignals::clear();
    }
    void TearDown() override
    {
        for (int i = 0; i < count; ++i)
            sigaction(numbers[i], &saved[i], nullptr);
        zel::EndSignals::clear();
    }

    static void setDisposition(int number, void (*handler)(int))
    {
        struct sigaction action = {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        sigaction(number, &action, nullptr);
    }

    static constexpr int count = 5;
    const int numbers[count] = {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGALRM};
    struct sigaction saved[count] = {};
};

// Raised here, each would end the test program by default; caught, it is only
// noted, and the last one is what the main loop reads.
TEST_F(EndSignalsTest, TheEndSignalsAreNotedAndSigpipeIsIgnored)
{
    for (const int number : {SIGTERM, SIGINT, SIGHUP, SIGPIPE})
        setDisposition(number, SIG_DFL);
    zel::EndSignals::catchAll();
    EXPECT_EQ(zel::EndSignals::received(), 0);

    for (const int number : {SIGHUP, SIGINT, SIGTERM}) {
        ASSERT_EQ(std::raise(number), 0);
        EXPECT_EQ(zel::EndSignals::received(), number);
    }
    ASSERT_EQ(std::raise(SIGPIPE), 0);
    EXPECT_EQ(zel::EndSignals::received(), SIGTERM);
}

// Started under nohup, or in the background of a shell, the program keeps
// ignoring what it was told to ignore.
TEST_F(EndSignalsTest, AnIgnoredSignalStaysIgnored)
{
    setDisposition(SIGTERM, SIG_DFL);
    setDisposition(SIGINT, SIG_IGN);
    setDisposition(SIGHUP, SIG_IGN);
    zel::EndSignals::catchAll();

    for (const int number : {SIGINT, SIGHUP}) {
        struct sigaction now = {};
        sigaction(number, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_IGN) << number;
        ASSERT_EQ(std::raise(number), 0);
    }
    EXPECT_EQ(zel::EndSignals::received(), 0);
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_EQ(zel::EndSignals::received(), SIGTERM);
}

} // namespace
