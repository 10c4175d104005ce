#include "foundation/TickSource.h"

#include <chrono>

namespace zel {
namespace {

std::uint32_t steadyTicks()
{
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point start = Clock::now();
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    return static_cast<std::uint32_t>(elapsed.count());
}

// A function-local static survives static initialisation order: the log may
// stamp a line from another file's initialiser.
TickSource::Function& current()
{
    static TickSource::Function source = &steadyTicks;
    return source;
}

} // namespace

std::uint32_t TickSource::get()
{
    return current()();
}

void TickSource::set(Function source)
{
    current() = source ? source : &steadyTicks;
}

} // namespace zel
