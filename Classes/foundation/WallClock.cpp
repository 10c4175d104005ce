/*
 * Reads the time through one replaceable function pointer, so now() and local() both follow the
 * source that set() installed.
 */
#include "foundation/WallClock.h"

namespace zel {
namespace {

std::int64_t systemSeconds()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

WallClock::Function& current()
{
    // Initialised on first use, so initialisers in other files can call it.
    static WallClock::Function source = &systemSeconds;
    return source;
}

} // namespace

std::int64_t WallClock::now()
{
    return current()();
}

std::tm WallClock::local()
{
    const std::time_t seconds = static_cast<std::time_t>(now());
    std::tm broken{};
    ::localtime_r(&seconds, &broken);
    return broken;
}

void WallClock::set(Function source)
{
    current() = source ? source : &systemSeconds;
}

} // namespace zel
