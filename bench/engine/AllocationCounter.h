#pragma once

#include <cstdint>

namespace benchsupport {

// Every heap allocation of the engine benchmark program so far, counted by
// its replaced operator new; benchmarks read the difference around their
// timed loops.
std::uint64_t allocationCount();

} // namespace benchsupport
