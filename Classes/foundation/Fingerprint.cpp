/*
 * Digests a byte stream that arrives in pieces, following the steps of XXH64 with seed 0. add()
 * hands each whole 32-byte stripe to consume(), which mixes it into four lanes, and leaves the
 * rest at the start of pending. getDigest() folds lanes, byte count and waiting tail into one
 * value without changing the object, so bytes may still be added afterwards. The remainder of size
 * by 32 is the number of bytes waiting.
 */
#include "foundation/Fingerprint.h"

#include <cstring>

namespace zel {

namespace {

// Odd constants with well-mixed bits; four lanes of 64-bit multiply and
// rotate keep the arithmetic units busy, a lane per word of a 32-byte stripe.
const std::uint64_t prime1 = 0x9E3779B185EBCA87ull;
const std::uint64_t prime2 = 0xC2B2AE3D27D4EB4Full;
const std::uint64_t prime3 = 0x165667B19E3779F9ull;
const std::uint64_t prime4 = 0x85EBCA77C2B2AE63ull;
const std::uint64_t prime5 = 0x27D4EB2F165667C5ull;

std::uint64_t rotate(std::uint64_t value, int bits)
{
    return (value << bits) | (value >> (64 - bits));
}

std::uint64_t word64(const unsigned char* bytes)
{
    // Copied rather than cast, as the bytes may lie at any alignment; the value follows the
    // machine's byte order.
    std::uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

std::uint32_t word32(const unsigned char* bytes)
{
    std::uint32_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

std::uint64_t mixed(std::uint64_t lane, std::uint64_t input)
{
    return rotate(lane + input * prime2, 31) * prime1;
}

std::uint64_t merged(std::uint64_t digest, std::uint64_t lane)
{
    return (digest ^ mixed(0, lane)) * prime1 + prime4;
}

} // namespace

Fingerprint::Fingerprint(const void* bytes, std::size_t size)
{
    add(bytes, size);
}

void Fingerprint::consume(const unsigned char* block)
{
    // No stripe has been digested yet, so the lanes get their seeds here. This works because add()
    // counts a stripe only after consume() has returned.
    if (size < stripe) {
        lanes[0] = prime1 + prime2;
        lanes[1] = prime2;
        lanes[2] = 0;
        lanes[3] = 0 - prime1;
    }
    for (int lane = 0; lane < 4; ++lane)
        lanes[lane] = mixed(lanes[lane], word64(block + 8 * lane));
}

void Fingerprint::add(const void* bytes, std::size_t count)
{
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    std::size_t held = static_cast<std::size_t>(size % stripe);
    // The lanes take whole stripes only: a piece that ends inside one waits
    // for the next, so the cuts between pieces never show in the digest.
    if (held > 0) {
        const std::size_t taken = count < stripe - held ? count : stripe - held;
        std::memcpy(pending + held, data, taken);
        data += taken;
        count -= taken;
        if (held + taken < stripe) {
            size += taken;
            return;
        }
        // The waiting bytes were counted when they came. With size 42 and 10 of them waiting, 42 -
        // 10 + 32 gives 64.
        size -= held;
        consume(pending);
        size += stripe;
    }
    while (count >= stripe) {
        consume(data);
        size += stripe;
        data += stripe;
        count -= stripe;
    }
    std::memcpy(pending, data, count);
    size += count;
}

std::uint64_t Fingerprint::getDigest() const
{
    std::uint64_t digest;
    // Below one stripe consume() has never run, so the lanes hold no seeds and are left out.
    if (size >= stripe) {
        digest = rotate(lanes[0], 1) + rotate(lanes[1], 7) + rotate(lanes[2], 12) + rotate(lanes[3], 18);
        for (std::uint64_t lane : lanes)
            digest = merged(digest, lane);
    } else {
        digest = prime5;
    }
    digest += size;
    // A tail of 15 bytes goes in as one 8-byte word, one 4-byte word and three single bytes.
    const unsigned char* tail = pending;
    std::size_t left = static_cast<std::size_t>(size % stripe);
    for (; left >= 8; tail += 8, left -= 8)
        digest = rotate(digest ^ mixed(0, word64(tail)), 27) * prime1 + prime4;
    if (left >= 4) {
        digest = rotate(digest ^ (word32(tail) * prime1), 23) * prime2 + prime3;
        tail += 4;
        left -= 4;
    }
    for (; left > 0; ++tail, --left)
        digest = rotate(digest ^ (*tail * prime5), 11) * prime1;
    // The last bits stirred into all others.
    digest ^= digest >> 33;
    digest *= prime2;
    digest ^= digest >> 29;
    digest *= prime3;
    digest ^= digest >> 32;
    return digest;
}

bool Fingerprint::operator==(const Fingerprint& other) const
{
    // Sizes come first, as a difference there settles it without computing two digests.
    return size == other.size && getDigest() == other.getDigest();
}

} // namespace zel
