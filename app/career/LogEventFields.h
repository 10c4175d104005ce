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
    // The leading decimal number, as zel::String::toInt reads it. This and
    // code are inline: the combat report asks them of nearly every line.
    int number(Key key) const { return logNumber((*this)[key]); }
    // textCode of the value; 0 when the line lacks the key.
    std::uint64_t code(Key key) const
    {
        const std::string_view value = (*this)[key];
        // One test for both ends: size 0 wraps round.
        if (value.size() - 1 >= 7)
            return value.empty() ? 0 : ~std::uint64_t(0);
        return codeOfShort(value.data(), value.size());
    }

private:
    static int wholeNumber(std::string_view text);
    static int logNumber(std::string_view text);

    const char* const* starts;
    const std::size_t* sizes;
    unsigned present;
};

// wholeNumber of a value in the log's bytes, which stay readable eight bytes
// past its start. A value of one to eight digits, every id of a log, is
// converted in one 64-bit word: the digits are padded in front with "0"s to
// eight, checked to be digits all at once, and summed in three multiplications
// that each join neighbouring groups (digits into pairs by 10, pairs into
// fours by 100, fours into the eight by 10000). Anything else takes the
// digit-by-digit way.
inline int LogEventFields::logNumber(std::string_view text)
{
    const std::size_t n = text.size();
    if (n == 0 || n > 8)
        return wholeNumber(text);
    std::uint64_t bytes;
    std::memcpy(&bytes, text.data(), 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    bytes = __builtin_bswap64(bytes);
#endif
    // The text's bytes last, "0"s before them: eight digits of the same value.
    const std::uint64_t zeros = 0x3030303030303030u;
    const std::uint64_t digits = bytes << (8 * (8 - n)) | (n == 8 ? 0 : zeros >> (8 * n));
    // A byte is a digit when its high half is 3 and adding 6 keeps it 3.
    const std::uint64_t high = 0xF0F0F0F0F0F0F0F0u;
    if ((digits & high) != zeros || ((digits + 0x0606060606060606u) & high) != zeros)
        return wholeNumber(text);
    std::uint64_t value = (digits & 0x0F0F0F0F0F0F0F0Fu) * 2561 >> 8;
    value = (value & 0x00FF00FF00FF00FFu) * 6553601 >> 16;
    return static_cast<int>((value & 0x0000FFFF0000FFFFu) * 42949672960001u >> 32);
}
