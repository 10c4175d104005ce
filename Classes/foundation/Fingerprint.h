#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/MD5.h"

namespace zel {

// Bytes told from others by their count and MD5, so that a file's bytes are
// known again whatever its name or times. Two fingerprints are equal when the
// same bytes went into both in the same order, however they were cut into
// pieces.
class Fingerprint {
public:
    Fingerprint() = default;
    Fingerprint(const void* bytes, std::size_t size);

    // The bytes follow those added before.
    void add(const void* bytes, std::size_t size);
    std::uint64_t getSize() const { return size; }

    bool operator==(const Fingerprint& other) const;
    bool operator!=(const Fingerprint& other) const { return !(*this == other); }

private:
    MD5 md5;
    std::uint64_t size = 0;
};

} // namespace zel
