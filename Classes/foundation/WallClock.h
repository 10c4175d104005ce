#pragma once

#include <cstdint>
#include <ctime>

namespace zel {

// The date and time of day, in seconds since 1970, beside the tick count of
// zel::TickSource. Everything that writes a date or a time into a file or a
// request reads it here, so tests pin those bytes by installing a fixed source.
class WallClock {
public:
    using Function = std::int64_t (*)();

    static std::int64_t now();
    // now() broken down in the process's local time zone.
    static std::tm local();
    // nullptr restores the system clock.
    static void set(Function source);
};

} // namespace zel
