#include "platform/EndSignals.h"

#include <atomic>
#include <csignal>
#include <initializer_list>

#include <pthread.h>
#include <unistd.h>

namespace zel {
namespace {

// Written by the handler, which may run on any thread: only a lock-free
// atomic is safe there and seen by the main thread.
std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch a lock-free atomic");

// How long the program has to end in order once asked to: a start can wait
// where no frame ever comes to read the note (a display that never answers,
// an output pipe nobody reads), and the signal must end it all the same.
constexpr unsigned orderlyEndSeconds = 10;

extern "C" void noteSignal(int number)
{
    if (caught.exchange(number) == 0)
        ::alarm(orderlyEndSeconds);
}

// The program did not end in order in time: it ends as the signal would have
// ended it uncaught.
extern "C" void endNow(int)
{
    const int number = caught.load();
    if (number == 0)
        return;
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

void EndSignals::clear()
{
    ::alarm(0);
    caught.store(0);
}

} // namespace zel
