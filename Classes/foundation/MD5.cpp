/*
 * Computes the MD5 digest of a byte stream and spells it as 32 lower-case hex digits. init() sets
 * the starting state, update() may run repeatedly and passes each full 64-byte block to
 * transform(), and finalize() pads the message, appends its length and stores the digest for
 * hexDigest(). The bytes of an unfinished block wait in buffer, and count gives both the message
 * length in bits and the fill of that buffer. The text constructor runs the whole sequence itself.
 */
#include "foundation/MD5.h"

#include <cstring>
#include <ostream>

namespace zel {
namespace {

// One set bit, then zeros. 64 bytes is the longest padding finalize() asks for, when 56 bytes are
// waiting.
const unsigned char padding[64] = {0x80};

inline std::uint32_t rotateLeft(std::uint32_t x, int n)
{
    // n has to lie in 1..31, as a shift by 32 is undefined; the steps below use 4 to 23.
    return (x << n) | (x >> (32 - n));
}

inline std::uint32_t loadWord(const unsigned char* p)
{
    // Low byte first whatever the machine's order: 01 02 03 04 gives 0x04030201.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void storeWord(unsigned char* p, std::uint32_t w)
{
    p[0] = static_cast<unsigned char>(w);
    p[1] = static_cast<unsigned char>(w >> 8);
    p[2] = static_cast<unsigned char>(w >> 16);
    p[3] = static_cast<unsigned char>(w >> 24);
}

// G is written as (x & z) | (y & ~z) with a plain add instead of the or:
// the two terms never share a bit, and the add lets the compiler schedule
// both halves in parallel.
#define ZEL_MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define ZEL_MD5_G(x, y, z) (((x) & (z)) + ((y) & ~(z)))
#define ZEL_MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define ZEL_MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Changes only a: the sum of a, the round function, a message word and the constant is rotated,
// then b is added. The calls shift the roles of the four registers by one per step, so four steps
// renew each of them once.
#define ZEL_MD5_STEP(f, a, b, c, d, x, s, ac)            \
    do {                                                 \
        (a) += f((b), (c), (d)) + (x) + (ac);            \
        (a) = rotateLeft((a), (s)) + (b);                \
    } while (0)

} // namespace

MD5::MD5()
    : finalized(false), buffer(), count(), state(), digest()
{
    init();
}

MD5::MD5(const std::string& text)
    : MD5()
{
    // Lengths above 4 GiB are fed in pieces: the count and update take 32 bits.
    const char* data = text.data();
    std::size_t remaining = text.size();
    while (remaining > 0) {
        // A full piece of 1 GiB is a multiple of 64 bytes, so nothing waits in buffer between
        // pieces. An empty text skips the loop and still gets a digest from the padding.
        std::uint32_t piece = remaining > 0x40000000u ? 0x40000000u : static_cast<std::uint32_t>(remaining);
        update(data, piece);
        data += piece;
        remaining -= piece;
    }
    finalize();
}

void MD5::init()
{
    // While this flag is set finalize() returns at once, so a reused object would keep its old
    // digest.
    finalized = false;
    count[0] = 0;
    count[1] = 0;
    state[0] = 0x67452301u;
    state[1] = 0xefcdab89u;
    state[2] = 0x98badcfeu;
    state[3] = 0x10325476u;
}

void MD5::update(const unsigned char* input, std::uint32_t length)
{
    // count is in bits: shifted by 3 it gives bytes, and the remainder is how many wait in buffer.
    std::uint32_t index = (count[0] >> 3) % blockSize;
    // The shift loses the top three bits of length, which go to the high word below: 0x20000000
    // bytes give bits 0 and add 1 to count[1].
    std::uint32_t bits = length << 3;
    count[0] += bits;
    // A sum smaller than what was added has wrapped, so one is carried.
    if (count[0] < bits)
        ++count[1];
    count[1] += length >> 29;

    std::uint32_t partLength = blockSize - index;
    std::uint32_t i = 0;
    if (length >= partLength) {
        std::memcpy(&buffer[index], input, partLength);
        transform(buffer);
        for (i = partLength; i + blockSize <= length; i += blockSize)
            transform(&input[i]);
        index = 0;
    }
    if (length > i)
        std::memcpy(&buffer[index], &input[i], length - i);
}

void MD5::update(const char* input, std::uint32_t length)
{
    update(reinterpret_cast<const unsigned char*>(input), length);
}

MD5& MD5::finalize()
{
    if (finalized)
        return *this;

    unsigned char bitCount[8];
    // Taken before the padding goes in, since update() counts those bytes too and the length must
    // be the message's own.
    encode(bitCount, count, 8);

    std::uint32_t index = (count[0] >> 3) % blockSize;
    // Pads to 56 bytes past a block boundary, which leaves room for the 8-byte length. With 3
    // bytes waiting it adds 53; with 60 it adds 60 and runs into a second block. At least one byte
    // is added.
    std::uint32_t padLength = index < 56 ? 56 - index : 120 - index;
    update(padding, padLength);
    // Fills the block exactly, so transform() runs once more and state is final for the encode
    // below.
    update(bitCount, 8);

    encode(digest, state, 16);

    std::memset(buffer, 0, sizeof buffer);
    count[0] = 0;
    count[1] = 0;
    finalized = true;
    return *this;
}

std::string MD5::hexDigest() const
{
    // An unfinished hash gives an empty string, so operator<< then prints no digits.
    if (!finalized)
        return std::string();
    static const char digits[] = "0123456789abcdef";
    std::string hex(32, '0');
    for (int i = 0; i < 16; ++i) {
        hex[2 * i] = digits[digest[i] >> 4];
        hex[2 * i + 1] = digits[digest[i] & 0x0f];
    }
    return hex;
}

void MD5::decode(std::uint32_t* output, const unsigned char* input, std::uint32_t length)
{
    for (std::uint32_t i = 0, j = 0; j < length; ++i, j += 4)
        output[i] = loadWord(&input[j]);
}

void MD5::encode(unsigned char* output, const std::uint32_t* input, std::uint32_t length)
{
    for (std::uint32_t i = 0, j = 0; j < length; ++i, j += 4)
        storeWord(&output[j], input[i]);
}

void MD5::transform(const unsigned char block[blockSize])
{
    std::uint32_t x[16];
    decode(x, block, blockSize);

    std::uint32_t a = state[0];
    std::uint32_t b = state[1];
    std::uint32_t c = state[2];
    std::uint32_t d = state[3];

    ZEL_MD5_STEP(ZEL_MD5_F, a, b, c, d, x[0], 7, 0xd76aa478u);
    ZEL_MD5_STEP(ZEL_MD5_F, d, a, b, c, x[1], 12, 0xe8c7b756u);
    ZEL_MD5_STEP(ZEL_MD5_F, c, d, a, b, x[2], 17, 0x242070dbu);
    ZEL_MD5_STEP(ZEL_MD5_F, b, c, d, a, x[3], 22, 0xc1bdceeeu);
    ZEL_MD5_STEP(ZEL_MD5_F, a, b, c, d, x[4], 7, 0xf57c0fafu);
    ZEL_MD5_STEP(ZEL_MD5_F, d, a, b, c, x[5], 12, 0x4787c62au);
    ZEL_MD5_STEP(ZEL_MD5_F, c, d, a, b, x[6], 17, 0xa8304613u);
    ZEL_MD5_STEP(ZEL_MD5_F, b, c, d, a, x[7], 22, 0xfd469501u);
    ZEL_MD5_STEP(ZEL_MD5_F, a, b, c, d, x[8], 7, 0x698098d8u);
    ZEL_MD5_STEP(ZEL_MD5_F, d, a, b, c, x[9], 12, 0x8b44f7afu);
    ZEL_MD5_STEP(ZEL_MD5_F, c, d, a, b, x[10], 17, 0xffff5bb1u);
    ZEL_MD5_STEP(ZEL_MD5_F, b, c, d, a, x[11], 22, 0x895cd7beu);
    ZEL_MD5_STEP(ZEL_MD5_F, a, b, c, d, x[12], 7, 0x6b901122u);
    ZEL_MD5_STEP(ZEL_MD5_F, d, a, b, c, x[13], 12, 0xfd987193u);
    ZEL_MD5_STEP(ZEL_MD5_F, c, d, a, b, x[14], 17, 0xa679438eu);
    ZEL_MD5_STEP(ZEL_MD5_F, b, c, d, a, x[15], 22, 0x49b40821u);

    // The later rounds take the message words in another order: at step i, counted from 0, word 5i
    // + 1 here, then 3i + 5, then 7i, each modulo 16.
    ZEL_MD5_STEP(ZEL_MD5_G, a, b, c, d, x[1], 5, 0xf61e2562u);
    ZEL_MD5_STEP(ZEL_MD5_G, d, a, b, c, x[6], 9, 0xc040b340u);
    ZEL_MD5_STEP(ZEL_MD5_G, c, d, a, b, x[11], 14, 0x265e5a51u);
    ZEL_MD5_STEP(ZEL_MD5_G, b, c, d, a, x[0], 20, 0xe9b6c7aau);
    ZEL_MD5_STEP(ZEL_MD5_G, a, b, c, d, x[5], 5, 0xd62f105du);
    ZEL_MD5_STEP(ZEL_MD5_G, d, a, b, c, x[10], 9, 0x02441453u);
    ZEL_MD5_STEP(ZEL_MD5_G, c, d, a, b, x[15], 14, 0xd8a1e681u);
    ZEL_MD5_STEP(ZEL_MD5_G, b, c, d, a, x[4], 20, 0xe7d3fbc8u);
    ZEL_MD5_STEP(ZEL_MD5_G, a, b, c, d, x[9], 5, 0x21e1cde6u);
    ZEL_MD5_STEP(ZEL_MD5_G, d, a, b, c, x[14], 9, 0xc33707d6u);
    ZEL_MD5_STEP(ZEL_MD5_G, c, d, a, b, x[3], 14, 0xf4d50d87u);
    ZEL_MD5_STEP(ZEL_MD5_G, b, c, d, a, x[8], 20, 0x455a14edu);
    ZEL_MD5_STEP(ZEL_MD5_G, a, b, c, d, x[13], 5, 0xa9e3e905u);
    ZEL_MD5_STEP(ZEL_MD5_G, d, a, b, c, x[2], 9, 0xfcefa3f8u);
    ZEL_MD5_STEP(ZEL_MD5_G, c, d, a, b, x[7], 14, 0x676f02d9u);
    ZEL_MD5_STEP(ZEL_MD5_G, b, c, d, a, x[12], 20, 0x8d2a4c8au);

    ZEL_MD5_STEP(ZEL_MD5_H, a, b, c, d, x[5], 4, 0xfffa3942u);
    ZEL_MD5_STEP(ZEL_MD5_H, d, a, b, c, x[8], 11, 0x8771f681u);
    ZEL_MD5_STEP(ZEL_MD5_H, c, d, a, b, x[11], 16, 0x6d9d6122u);
    ZEL_MD5_STEP(ZEL_MD5_H, b, c, d, a, x[14], 23, 0xfde5380cu);
    ZEL_MD5_STEP(ZEL_MD5_H, a, b, c, d, x[1], 4, 0xa4beea44u);
    ZEL_MD5_STEP(ZEL_MD5_H, d, a, b, c, x[4], 11, 0x4bdecfa9u);
    ZEL_MD5_STEP(ZEL_MD5_H, c, d, a, b, x[7], 16, 0xf6bb4b60u);
    ZEL_MD5_STEP(ZEL_MD5_H, b, c, d, a, x[10], 23, 0xbebfbc70u);
    ZEL_MD5_STEP(ZEL_MD5_H, a, b, c, d, x[13], 4, 0x289b7ec6u);
    ZEL_MD5_STEP(ZEL_MD5_H, d, a, b, c, x[0], 11, 0xeaa127fau);
    ZEL_MD5_STEP(ZEL_MD5_H, c, d, a, b, x[3], 16, 0xd4ef3085u);
    ZEL_MD5_STEP(ZEL_MD5_H, b, c, d, a, x[6], 23, 0x04881d05u);
    ZEL_MD5_STEP(ZEL_MD5_H, a, b, c, d, x[9], 4, 0xd9d4d039u);
    ZEL_MD5_STEP(ZEL_MD5_H, d, a, b, c, x[12], 11, 0xe6db99e5u);
    ZEL_MD5_STEP(ZEL_MD5_H, c, d, a, b, x[15], 16, 0x1fa27cf8u);
    ZEL_MD5_STEP(ZEL_MD5_H, b, c, d, a, x[2], 23, 0xc4ac5665u);

    ZEL_MD5_STEP(ZEL_MD5_I, a, b, c, d, x[0], 6, 0xf4292244u);
    ZEL_MD5_STEP(ZEL_MD5_I, d, a, b, c, x[7], 10, 0x432aff97u);
    ZEL_MD5_STEP(ZEL_MD5_I, c, d, a, b, x[14], 15, 0xab9423a7u);
    ZEL_MD5_STEP(ZEL_MD5_I, b, c, d, a, x[5], 21, 0xfc93a039u);
    ZEL_MD5_STEP(ZEL_MD5_I, a, b, c, d, x[12], 6, 0x655b59c3u);
    ZEL_MD5_STEP(ZEL_MD5_I, d, a, b, c, x[3], 10, 0x8f0ccc92u);
    ZEL_MD5_STEP(ZEL_MD5_I, c, d, a, b, x[10], 15, 0xffeff47du);
    ZEL_MD5_STEP(ZEL_MD5_I, b, c, d, a, x[1], 21, 0x85845dd1u);
    ZEL_MD5_STEP(ZEL_MD5_I, a, b, c, d, x[8], 6, 0x6fa87e4fu);
    ZEL_MD5_STEP(ZEL_MD5_I, d, a, b, c, x[15], 10, 0xfe2ce6e0u);
    ZEL_MD5_STEP(ZEL_MD5_I, c, d, a, b, x[6], 15, 0xa3014314u);
    ZEL_MD5_STEP(ZEL_MD5_I, b, c, d, a, x[13], 21, 0x4e0811a1u);
    ZEL_MD5_STEP(ZEL_MD5_I, a, b, c, d, x[4], 6, 0xf7537e82u);
    ZEL_MD5_STEP(ZEL_MD5_I, d, a, b, c, x[11], 10, 0xbd3af235u);
    ZEL_MD5_STEP(ZEL_MD5_I, c, d, a, b, x[2], 15, 0x2ad7d2bbu);
    ZEL_MD5_STEP(ZEL_MD5_I, b, c, d, a, x[9], 21, 0xeb86d391u);

    // The block's result is added to the state it started from, modulo 2^32, so each block's
    // outcome depends on those before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

#undef ZEL_MD5_STEP
#undef ZEL_MD5_I
#undef ZEL_MD5_H
#undef ZEL_MD5_G
#undef ZEL_MD5_F

std::ostream& operator<<(std::ostream& stream, MD5 md5)
{
    return stream << md5.hexDigest();
}

String md5Hex(const String& text)
{
    // The text constructor has already finalised, so hexDigest() returns all 32 digits.
    return String(MD5(text.getText()).hexDigest());
}

} // namespace zel
