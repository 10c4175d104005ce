#include "platform/EndSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/prctl.h>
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

// What the rounds read as the main thread's work in the children that tell
// it round by round.
std::atomic<long long> toldWork{0};

long long readToldWork()
{
    return toldWork.load();
}

// Spends this much of the calling thread's own processor time, however long
// a loaded machine makes that take.
void work(long long nanoseconds)
{
    timespec used = {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    const long long until = used.tv_sec * 1'000'000'000LL + used.tv_nsec + nanoseconds;
    do
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    while (used.tv_sec * 1'000'000'000LL + used.tv_nsec < until);
}

constexpr long long ms = 1'000'000;

// A child that ends where the test wants it to: what it wrote into the pipe
// before it ended, and how it ended.
struct Ending {
    std::string said;
    int status = 0;
};

// Runs the body in a child; a body that returns was not ended by a signal.
Ending endingOf(const std::function<void(int said)>& body)
{
    Ending ending;
    int pipe[2];
    if (::pipe(pipe) != 0)
        return ending;
    const pid_t child = ::fork();
    if (child == 0) {
        // A child the rounds fail to end must not outlive a test run that is
        // stopped waiting for it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A run started where SIGTERM is ignored would leave it ignored in
        // the child, which then never ends by it.
        for (const int number : {SIGTERM, SIGINT, SIGHUP})
            ::signal(number, SIG_DFL);
        ::close(pipe[0]);
        body(pipe[1]);
        ::_exit(0);
    }
    ::close(pipe[1]);
    char got[64];
    for (;;) {
        const ssize_t n = ::read(pipe[0], got, sizeof got);
        if (n > 0)
            ending.said.append(got, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(pipe[0]);
    if (child < 0 || ::waitpid(child, &ending.status, 0) != child)
        ending.status = -1;
    return ending;
}

bool endedBy(int status, int number)
{
    return WIFSIGNALED(status) && WTERMSIG(status) == number;
}

void say(int said, char what)
{
    if (::write(said, &what, 1) != 1)
        ::_exit(2);
}

// After a signal, a main thread that worked through a round has the next one,
// up to the last; one that did next to no work in a round ends by the signal.
// The child tells the rounds its work and ends each round itself, so the rule
// is checked round by round whatever the machine's load; it says 'r' for each
// round it lives through.
TEST_F(EndSignalsTest, ARoundWithWorkHasAnotherUpToTheLastAndOneWithoutEnds)
{
    // Never the ones that end before the test ends them.
    constexpr unsigned roundSeconds = 3600;
    constexpr long long signalAgain = -1;
    // From here on the rounds end on a thread that holds SIGTERM blocked, as
    // threads a library starts may.
    constexpr long long blockTheSignal = -2;
    struct Case {
        const char* what;
        unsigned rounds;
        long long workBeforeTheSignal;
        // Each round's work; signalAgain raises the signal once more between
        // two, blockTheSignal blocks it.
        std::vector<long long> work;
        std::string livedThrough;
    };
    const Case cases[] = {
        {"only waits", 18, 0, {0}, ""},
        {"works a little under the least", 18, 0, {10 * ms - 1}, ""},
        {"works the least, then waits", 18, 0, {10 * ms, 0}, "r"},
        {"works two rounds, then waits", 18, 0, {50 * ms, 10 * ms, 0, 50 * ms}, "rr"},
        {"worked before the signal only", 18, 5000 * ms, {0}, ""},
        {"works once as much as a round could hold, then waits", 18, 0, {5000 * ms, 0}, "r"},
        {"works through every round", 3, 0, {20 * ms, 20 * ms, 20 * ms, 20 * ms}, "rr"},
        {"has a single round", 1, 0, {20 * ms, 20 * ms}, ""},
        {"is signalled again, which gives no rounds afresh", 2, 0, {20 * ms, signalAgain, 20 * ms, 20 * ms}, "r"},
        {"ends its rounds with the signal blocked", 18, 0, {20 * ms, blockTheSignal, 0}, "r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Ending ending = endingOf([&](int said) {
            zel::EndSignals::setWorkClock(&readToldWork);
            zel::EndSignals::setRounds(roundSeconds, c.rounds);
            zel::EndSignals::catchAll();
            toldWork += c.workBeforeTheSignal;
            std::raise(SIGTERM);
            for (const long long told : c.work) {
                if (told == signalAgain) {
                    std::raise(SIGTERM);
                    continue;
                }
                if (told == blockTheSignal) {
                    sigset_t end;
                    sigemptyset(&end);
                    sigaddset(&end, SIGTERM);
                    pthread_sigmask(SIG_BLOCK, &end, nullptr);
                    continue;
                }
                toldWork += told;
                std::raise(SIGALRM);
                say(said, 'r');
            }
        });
        EXPECT_EQ(ending.said, c.livedThrough);
        EXPECT_TRUE(endedBy(ending.status, SIGTERM)) << ending.status;
    }
}

// The work a round counts is the main thread's own processor time: another
// thread busy while the main thread waits for it (a driver's, a sound mixer's)
// keeps nothing running. The child works in earnest, to the work it measured,
// before it ends each of its rounds. A loaded machine may charge a thread that
// only woke for a moment milliseconds of processor time (a page touched for the
// first time since the fork, a processor taken away under it): that can only
// give a waiting round the look of work, so the waiting child's ways are
// trodden before the signal, and it must end within several rounds, not in
// the first.
TEST_F(EndSignalsTest, TheWorkOfARoundIsTheMainThreads)
{
    constexpr int rounds = 4;
    // Over the least a round needs, and no more: every millisecond of it is
    // a long wait for a child run at the lowest priority on a busy processor.
    constexpr long long roundWork = 15 * ms;
    struct Case {
        const char* what;
        bool onTheMainThread;
        bool livesThroughThem;
    };
    const Case cases[] = {
        {"the main thread works", true, true},
        {"another thread works while the main thread waits for it", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Ending ending = endingOf([&](int said) {
            int go[2];
            int done[2];
            if (::pipe(go) != 0 || ::pipe(done) != 0)
                ::_exit(2);
            std::thread([ask = go[0], answer = done[1]] {
                char got = 0;
                while (::read(ask, &got, 1) == 1) {
                    work(roundWork);
                    say(answer, 'd');
                }
            }).detach();
            const auto workARound = [&] {
                if (c.onTheMainThread) {
                    work(roundWork);
                    return;
                }
                char got = 0;
                say(go[1], 'g');
                if (::read(done[0], &got, 1) != 1)
                    ::_exit(2);
            };
            zel::EndSignals::setRounds(3600, 18);
            zel::EndSignals::catchAll();
            workARound();
            work(0);
            std::raise(SIGALRM);
            say(said, 'w');
            std::raise(SIGTERM);
            for (int round = 0; round < rounds; ++round) {
                workARound();
                std::raise(SIGALRM);
                say(said, 'r');
            }
        });
        if (c.livesThroughThem)
            EXPECT_TRUE(WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == 0) << ending.said;
        else
            EXPECT_TRUE(endedBy(ending.status, SIGTERM)) << ending.status << " " << ending.said;
    }
}

// The whole way, on the clock: a program asked to end that waits where it can
// never end in order ends by the signal once its round is over, or its last
// one where a loaded machine charged the waiting child a moment's work. It
// says 'c' once the signal is caught; the round's end is held off until then,
// so a child the machine is slow to run says it all the same.
TEST_F(EndSignalsTest, ACaughtSignalEndsAProgramThatOnlyWaitsOnceItsRoundIsOver)
{
    const Ending ending = endingOf([](int said) {
        sigset_t roundEnd;
        sigemptyset(&roundEnd);
        sigaddset(&roundEnd, SIGALRM);
        sigprocmask(SIG_BLOCK, &roundEnd, nullptr);
        zel::EndSignals::setRounds(1, 3);
        zel::EndSignals::catchAll();
        std::raise(SIGTERM);
        if (zel::EndSignals::received() == SIGTERM)
            say(said, 'c');
        sigset_t none;
        sigemptyset(&none);
        for (;;)
            sigsuspend(&none);
    });
    EXPECT_EQ(ending.said, "c");
    EXPECT_TRUE(endedBy(ending.status, SIGTERM)) << ending.status;
}

} // namespace
