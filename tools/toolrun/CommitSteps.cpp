/*
 * Counts the steps the process reaches and stops it at the chosen one, before the hook hears of
 * that step.
 */
#include "toolrun/CommitSteps.h"

#include <csignal>
#include <cstdlib>

namespace {

CommitSteps::Hook hook = nullptr;

long stopAt()
{
    static const long step = [] {
        const char* text = std::getenv("TOOLRUN_STOP_AT_STEP");
        return text != nullptr ? std::strtol(text, nullptr, 10) : 0L;
    }();
    return step;
}

} // namespace

void CommitSteps::setHook(Hook newHook)
{
    hook = newHook;
}

void CommitSteps::reached(const char* step)
{
    static long count = 0;
    // The first count is 1, so the 0 of an unset variable stops nothing.
    if (++count == stopAt())
        std::raise(SIGSTOP);
    if (hook != nullptr)
        hook(step);
}
