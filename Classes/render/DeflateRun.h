#pragma once

#include <cstddef>
#include <cstdint>

namespace zel {

class DeflateCode;

// The codes of one deflate block walked as fast as they can be looked up,
// where nothing but the codes needs a look: the decoder's count of bits in
// hand decides nothing there, and neither the end of the bytes at hand nor
// the most the decoder may inflate is near. Its lookups wait each on the
// last, so a second lane may go ahead, from the middle of what is left,
// while the first walks up to where it started: codes find their own
// boundaries again after a few symbols read from anywhere, so once the
// first lane starts a code where the second did, the second's way on is
// the first's. A lane ahead reads no code whose outcome hangs on what came
// before it; the walk with one lane is its plain twin.
class DeflateRun {
public:
    // Where a walk stands: the next byte to load, the bits loaded and not
    // read yet, lowest first, and how many bytes the decoder has inflated.
    struct Lane {
        const unsigned char* at;
        std::uint64_t bits;
        unsigned held;
        std::uint64_t inflated;
    };

    struct Bounds {
        // Loads stop before this, which lies at least 24 bytes before the
        // end of the bytes at hand.
        const unsigned char* roomyEnd;
        // The walk stops once the decoder has inflated this many, at least
        // 516 fewer than it may.
        std::uint64_t inflatedUpTo;
        // Bytes of the inflated data ever read (DeflateWalk::walk).
        std::uint64_t shown;
        // About how many bytes the block takes yet, 0 where unknown.
        std::size_t expected;
    };

    enum class Stop {
        bounds,      // at the next code, the bounds reached
        blockEnd,    // past the block's end code
        badCode,     // at bits that start no code
        badDistance, // at a copy from before the first byte
        fromNothing, // at a copy from distance code 30 or 31 of bytes shown
    };

    // Walks `lane` on; `copied` tells a copy from nothing's length.
    static Stop run(Lane& lane, const DeflateCode& lengths, const DeflateCode& distances, const Bounds& bounds,
                    bool ahead, unsigned& copied);
};

} // namespace zel
