#include "platform/EndSignals.h"

#include <atomic>
#include <csignal>
#include <initializer_list>

namespace zel {
namespace {

// Written by the handler, which may run on any thread: only a lock-free
// atomic is safe there and seen by the main thread.
std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch a lock-free atomic");

extern "C" void noteSignal(int number)
{
    caught.store(number);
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
    caught.store(0);
}

} // namespace zel
