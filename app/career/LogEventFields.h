#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// The values of the keys that the combat report's events read, of the line
// of a mission log split last: for each key the line's last value, when the
// line has the key. They point into the splitter's bytes and hold until the
// next line is split.
class LogEventFields {
public:
    // Every key that no event reads is other.
    enum Key : std::uint8_t { other, atype, pid, plid, id, name, type, country, aid, tid, dmg, botid, keyCount };

    // A text of at most seven bytes as one number: its bytes, first
    // lowest, and its length in the top byte, so that texts compare as
    // numbers. Longer texts give a code no short one has.
    static constexpr std::uint64_t textCode(std::string_view text)
    {
        if (text.size() > 7)
            return ~std::uint64_t(0);
        std::uint64_t code = static_cast<std::uint64_t>(text.size()) << 56;
        for (std::size_t i = 0; i < text.size(); ++i)
            code |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[i])) << (8 * i);
        return code;
    }

    // textCode of at most seven bytes at text, of which eight may be read.
    static std::uint64_t codeOfShort(const char* text, std::size_t size)
    {
        std::uint64_t bytes;
        std::memcpy(&bytes, text, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        bytes = __builtin_bswap64(bytes);
#endif
        static constexpr std::uint64_t kept[8] = {
            0, 0xFF, 0xFFFF, 0xFFFFFF, 0xFFFFFFFF, 0xFFFFFFFFFF, 0xFFFFFFFFFFFF, 0xFFFFFFFFFFFFFF,
        };
        return (bytes & kept[size]) | static_cast<std::uint64_t>(size) << 56;
    }

    // Which of the keys the lower-cased key is.
    static Key keyOf(std::string_view key);

    LogEventFields(const char* const* starts, const std::size_t* sizes, unsigned present)
        : starts(starts), sizes(sizes), present(present)
    {
    }

    bool has(Key key) const { return (present >> key & 1u) != 0; }
    std::string_view operator[](Key key) const
    {
        return has(key) ? std::string_view(starts[key], sizes[key]) : std::string_view();
    }
    // The leading decimal number, as zel::String::toInt reads it.
    int number(Key key) const;
    // textCode of the value; 0 when the line lacks the key.
    std::uint64_t code(Key key) const;

private:
    const char* const* starts;
    const std::size_t* sizes;
    unsigned present;
};
