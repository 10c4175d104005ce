#pragma once

#include <cstdint>
#include <string>

namespace testsupport {

// Little-endian fields appended to a file's bytes, as the binary formats under test store them.
inline void putU8(std::string& out, unsigned value)
{
    out.push_back(static_cast<char>(value & 0xFF));
}

inline void putU16(std::string& out, unsigned value)
{
    putU8(out, value);
    putU8(out, value >> 8);
}

inline void putU32(std::string& out, std::uint32_t value)
{
    putU16(out, value & 0xFFFF);
    putU16(out, value >> 16);
}

} // namespace testsupport
