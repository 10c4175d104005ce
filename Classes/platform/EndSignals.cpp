#include "platform/EndSignals.h"

#include <atomic>
#include <csignal>
#include <initializer_list>

#include <pthread.h>
#include <time.h>
#include <unistd.h>

namespace zel {
namespace {

// Written by the handler, which may run on any thread: only a lock-free
// atomic is safe there and seen by the main thread.
std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch a lock-free atomic");

// How long the program has to end in order once asked to: a start can wait
// where no frame ever comes to read the note (a display that never answers,
// an output pipe nobody reads), and the signal must end it all the same. A
// main thread that worked in a round has its next one, so that a start or an
// end slowed by a busy machine finishes in order, up to a last round.
std::atomic<unsigned> roundSeconds{10};
std::atomic<unsigned> lastRound{18};
// Less than this much of the main thread's processor time in a round is a
// wait: a thread blocked in a read or a poll uses next to none.
constexpr long long workInARoundNs = 10'000'000;

// The main thread's clock, taken before any handler can run.
clockid_t mainClock = CLOCK_PROCESS_CPUTIME_ID;
std::atomic<long long (*)()> workClock{nullptr};
static_assert(std::atomic<long long (*)()>::is_always_lock_free, "a signal handler may only touch a lock-free atomic");
std::atomic<long long> workSeen{0};
std::atomic<unsigned> roundsGone{0};
static_assert(std::atomic<long long>::is_always_lock_free, "a signal handler may only touch a lock-free atomic");

long long mainThreadWork()
{
    if (long long (*const clock)() = workClock.load())
        return clock();
    timespec now = {};
    if (::clock_gettime(mainClock, &now) != 0)
        return 0;
    return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

extern "C" void noteSignal(int number)
{
    if (caught.exchange(number) == 0) {
        workSeen.store(mainThreadWork());
        roundsGone.store(0);
        ::alarm(roundSeconds.load());
    }
}

// A round ended: the program ends as the signal would have ended it uncaught,
// unless its main thread is still at work and rounds are left.
extern "C" void endNow(int)
{
    const int number = caught.load();
    if (number == 0)
        return;
    const long long work = mainThreadWork();
    if (work - workSeen.load() >= workInARoundNs && roundsGone.fetch_add(1) + 1 < lastRound.load()) {
        workSeen.store(work);
        ::alarm(roundSeconds.load());
        return;
    }
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(number, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(number);
}

} // namespace

void EndSignals::catchAll()
{
    clockid_t clock;
    if (pthread_getcpuclockid(pthread_self(), &clock) == 0)
        mainClock = clock;
    struct sigaction action = {};
    action.sa_handler = &noteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        // An ignored signal stays ignored: nohup and a shell's background job
        // start the program so that a closing terminal or its Ctrl+C leave it running.
        struct sigaction before = {};
        if (sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        sigaction(number, &action, nullptr);
    }
    struct sigaction deadline = {};
    deadline.sa_handler = &endNow;
    sigemptyset(&deadline.sa_mask);
    sigaction(SIGALRM, &deadline, nullptr);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

int EndSignals::received()
{
    return caught.load();
}

const char* EndSignals::name(int number)
{
    switch (number) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "another signal";
    }
}

void EndSignals::setRounds(unsigned seconds, unsigned rounds)
{
    roundSeconds.store(seconds);
    lastRound.store(rounds);
}

void EndSignals::setWorkClock(long long (*nanoseconds)())
{
    workClock.store(nanoseconds);
}

void EndSignals::clear()
{
    ::alarm(0);
    caught.store(0);
}

} // namespace zel
