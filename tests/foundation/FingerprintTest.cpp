#include "foundation/Fingerprint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

std::string bytesOf(std::size_t size)
{
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

zel::Fingerprint inPieces(const std::string& bytes, std::size_t piece)
{
    zel::Fingerprint print;
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        print.add(bytes.data() + at, std::min(piece, bytes.size() - at));
    return print;
}

// The same bytes give the same fingerprint however they were cut into
// pieces: a reader fingerprints a file in the pieces it reads.
TEST(Fingerprint, TheCutsBetweenPiecesNeverShow)
{
    for (std::size_t size : {0u, 1u, 7u, 31u, 32u, 33u, 64u, 100u, 4099u}) {
        const std::string bytes = bytesOf(size);
        const zel::Fingerprint whole(bytes.data(), bytes.size());
        EXPECT_EQ(whole.getSize(), size);
        for (std::size_t piece : {1u, 3u, 8u, 31u, 32u, 33u, 1000u})
            EXPECT_EQ(inPieces(bytes, piece), whole) << size << " in pieces of " << piece;
    }
}

// One bit changed anywhere, in any stripe or in the tail, or a zero byte more
// or less, gives another fingerprint.
TEST(Fingerprint, AnyChangedBitOrLengthTellsTheBytesApart)
{
    std::set<std::uint64_t> digests;
    int prints = 0;
    for (std::size_t size : {1u, 5u, 31u, 32u, 33u, 40u, 64u, 100u, 1000u}) {
        const std::string bytes = bytesOf(size);
        digests.insert(zel::Fingerprint(bytes.data(), bytes.size()).getDigest());
        ++prints;
        for (std::size_t at = 0; at < size; at += (size > 64 ? 13 : 1)) {
            for (int bit : {0, 7}) {
                std::string changed = bytes;
                changed[at] = static_cast<char>(changed[at] ^ (1 << bit));
                const zel::Fingerprint print(changed.data(), changed.size());
                EXPECT_NE(print, zel::Fingerprint(bytes.data(), bytes.size())) << size << " at " << at;
                digests.insert(print.getDigest());
                ++prints;
            }
        }
        const std::string longer = bytes + '\0';
        EXPECT_NE(zel::Fingerprint(longer.data(), longer.size()), zel::Fingerprint(bytes.data(), bytes.size()));
    }
    // Not even two of these share a digest.
    EXPECT_EQ(digests.size(), static_cast<std::size_t>(prints));
}

} // namespace
