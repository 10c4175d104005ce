#pragma once

#include <cstddef>
#include <cstdint>

namespace zel {

// Bytes told from others by their count and a 64-bit digest, so that a file's
// bytes are known again whatever its name or times. Two fingerprints are equal
// when the same bytes went into both in the same order, however they were cut
// into pieces.
//
// The digest is for identity, not for secrecy: it runs at memory speed, and
// two different files of one size share one with a chance of 2^-64. Nothing
// keeps it beyond the run, so it may change between versions.
class Fingerprint {
public:
    Fingerprint() = default;
    Fingerprint(const void* bytes, std::size_t size);

    // The bytes follow those added before.
    void add(const void* bytes, std::size_t size);
    std::uint64_t getSize() const { return size; }
    // The digest of every byte added so far.
    std::uint64_t getDigest() const;

    bool operator==(const Fingerprint& other) const;
    bool operator!=(const Fingerprint& other) const { return !(*this == other); }

private:
    static constexpr std::size_t stripe = 32;

    void consume(const unsigned char* block);

    std::uint64_t lanes[4] = {};
    unsigned char pending[stripe] = {};
    std::uint64_t size = 0;
};

} // namespace zel
