#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "foundation/String.h"

namespace zel {

// The MD5 digest of RFC 1321, fed incrementally. Used for the device
// identifier and request signatures, so results must match other MD5s byte
// for byte.
class MD5 {
public:
    MD5();
    // Digest of every byte of text, zero bytes included; finalised on return.
    explicit MD5(const std::string& text);

    void init();
    void update(const unsigned char* input, std::uint32_t length);
    void update(const char* input, std::uint32_t length);
    // Once finalised, further updates and finalisations leave the digest alone
    // until init() starts a new one.
    MD5& finalize();
    // 32 lower-case hex digits, or "" while not finalised.
    std::string hexDigest() const;

    static void decode(std::uint32_t* output, const unsigned char* input, std::uint32_t length);
    static void encode(unsigned char* output, const std::uint32_t* input, std::uint32_t length);

private:
    static constexpr std::uint32_t blockSize = 64;

    void transform(const unsigned char block[blockSize]);

    bool finalized;
    unsigned char buffer[blockSize];
    std::uint32_t count[2];
    std::uint32_t state[4];
    unsigned char digest[16];
};

std::ostream& operator<<(std::ostream& stream, MD5 md5);

// 32 lower-case hex digits over every byte of the text, zero bytes included.
String md5Hex(const String& text);

} // namespace zel
