#pragma once

#include <cstdint>

// The masks of LogByteScan::scanBlocks for the 128 bytes from a line's
// start, of as many as were scanned: the cutter finds a usual line's end
// from them and hands them on, so that its words are found without a
// second scan.
struct LogByteWindow {
    std::uint64_t blanks[2] = {0, 0};
    std::uint64_t colons[2] = {0, 0};
    std::uint64_t stops[2] = {0, 0};
};
