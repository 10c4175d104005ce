#pragma once

#include <cstdint>
#include <string>

namespace testsupport {

// Appends the value's low `bytes` bytes, little end first.
inline void putLE(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A PCM WAV file of the given samples (already in the file's sample format).
inline std::string wavBytes(int frequency, int bits, int channels, const std::string& samples)
{
    const int blockAlign = channels * bits / 8;
    std::string out = "RIFF";
    putLE(out, static_cast<std::uint32_t>(36 + samples.size()), 4);
    out += "WAVEfmt ";
    putLE(out, 16, 4);
    putLE(out, 1, 2);
    putLE(out, static_cast<std::uint32_t>(channels), 2);
    putLE(out, static_cast<std::uint32_t>(frequency), 4);
    putLE(out, static_cast<std::uint32_t>(frequency * blockAlign), 4);
    putLE(out, static_cast<std::uint32_t>(blockAlign), 2);
    putLE(out, static_cast<std::uint32_t>(bits), 2);
    out += "data";
    putLE(out, static_cast<std::uint32_t>(samples.size()), 4);
    return out + samples;
}

} // namespace testsupport
