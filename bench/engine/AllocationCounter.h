#pragma once

#include <cstdint>

namespace benchsupport {

// Heap allocations this benchmark program has made so far: every operator new
// of the program is counted (AllocationCounter.cpp replaces them).
std::uint64_t allocationCount();

} // namespace benchsupport
