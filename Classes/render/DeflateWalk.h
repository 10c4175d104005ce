#pragma once

#include <cstddef>
#include <cstdint>

namespace zel {

// A deflate stream followed as the decoder (stb_image 2.27) inflates a PNG's
// image data, without writing what it inflates: its blocks, its codes built
// and refused as the decoder builds them, every code read as the decoder
// reads it, zeros past the end and all, up to where the decoder stops. Two
// things the decoder does that no file may bring about are told apart from
// its failures: a copy from distance code 30 or 31, which deflate never
// writes and the decoder takes as distance 0, copying bytes it never wrote
// onto themselves; and copies it repeats without end from the zeros it reads
// past the end of the data.
class DeflateWalk {
public:
    enum class End {
        finished,      // the last block ends
        failed,        // the decoder gives up, saying `failure`
        distanceZero,  // a copy from distance code 30 or 31 of bytes that are shown
        endlessCopies, // from here on the zeros past the end read as the same copies again and again
        harmless,      // the last block's own codes can bring about neither: not walked
    };
    // How far a walk goes: through every code, or only as far as either
    // thing can still come.
    enum class Reach { everyCode, faults };
    // Whether a second lane walks ahead where it may (DeflateRun): one lane
    // is the plain twin the second is judged against.
    enum class Lanes { one, two };
    struct Result {
        End end = End::failed;
        // The bytes the decoder has written when it stops or reaches the copy.
        std::uint64_t inflated = 0;
        // For a copy from distance 0, its length; for endless copies, what a
        // round of them adds (0: the decoder never stops).
        std::uint64_t copied = 0;
        // The decoder's words when it fails ("" where it gives none).
        const char* failure = "";
    };

    // A stretch of the stream: a PNG's image data chunks, one after another,
    // are walked where they lie.
    struct Piece {
        const unsigned char* data;
        std::size_t size;
    };

    // `zlibHeader`: the stream starts with the two bytes of a zlib header,
    // which the decoder checks. `capacity`: the most bytes the decoder's
    // block for the inflated data can grow to; it fails on more. `shown`:
    // how many of the inflated bytes are ever read; a copy from distance 0
    // that writes none of them (or nothing at all) shows no byte it never
    // wrote, and is followed as the decoder makes it.
    static Result walk(const Piece* pieces, std::size_t count, bool zlibHeader, std::uint64_t capacity,
                       Reach reach = Reach::everyCode, std::uint64_t shown = UINT64_MAX, Lanes lanes = Lanes::two);
    static Result walk(const unsigned char* data, std::size_t size, bool zlibHeader, std::uint64_t capacity,
                       Reach reach = Reach::everyCode, std::uint64_t shown = UINT64_MAX, Lanes lanes = Lanes::two);
};

} // namespace zel
