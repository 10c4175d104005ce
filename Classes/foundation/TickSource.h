#pragma once

#include <cstdint>

namespace zel {

// The millisecond tick count that the log stamps on its lines and that seeds
// unseeded random generators. The foundation cannot see SDL, so the platform
// layer installs SDL's counter here when it starts; until then the ticks count
// from the first call. Tests install a fixed source to get byte-exact log lines.
class TickSource {
public:
    using Function = std::uint32_t (*)();

    static std::uint32_t get();
    // nullptr restores the built-in steady clock.
    static void set(Function source);
};

} // namespace zel
