#include "platform/EndSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/TestSupport.h"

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

// After a signal, the program has rounds of a second here to end in order: a
// main thread that works through one gets the next, one that only waits ends
// by the signal, and so does one that works through every round. Each case
// runs in a child, which the signal ends; it says through a pipe when its work
// is done and it only waits.
TEST_F(EndSignalsTest, AMainThreadAtWorkHasAnotherRoundAndOneThatWaitsEnds)
{
    struct Case {
        const char* what;
        unsigned rounds;
        double workSeconds;
        bool waitsAfterwards;
    };
    const Case cases[] = {
        {"works through two rounds, then waits", 100, 2.5, true},
        {"works through every round", 3, 1e9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int said[2];
        ASSERT_EQ(::pipe(said), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(said[0]);
            zel::EndSignals::setRounds(1, c.rounds);
            zel::EndSignals::catchAll();
            std::raise(SIGTERM);
            timespec used = {};
            do
                ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
            while (used.tv_sec + used.tv_nsec / 1e9 < c.workSeconds);
            if (::write(said[1], "w", 1) != 1)
                ::_exit(2);
            for (;;)
                ::pause();
        }
        ::close(said[1]);
        char got = 0;
        const bool workDone = ::read(said[0], &got, 1) == 1;
        ::close(said[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_EQ(workDone, c.waitsAfterwards);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    }
}

} // namespace
