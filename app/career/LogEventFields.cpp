#include "career/LogEventFields.h"

#include <algorithm>
#include <climits>

namespace {

bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// zel::String::toInt on a slice of the parsed texts: the leading decimal
// number, saturated at the int limits; a zero byte ends the text as it does
// for the C string that toInt reads.
int wholeNumber(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && isCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long value = 0;
    // Nine digits stay below either limit.
    for (const std::size_t safe = std::min(n, i + 9); i < safe && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + (text[i] - '0');
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value >= limit)
            value = limit;
    }
    return static_cast<int>(negative ? -value : value);
}

// wholeNumber of a value in the log's bytes, which stay readable eight bytes
// past its start. A value of one to eight digits, every id of a log, is
// converted in one 64-bit word: the digits are padded in front with "0"s to
// eight, checked to be digits all at once, and summed in three multiplications
// that each join neighbouring groups (digits into pairs by 10, pairs into
// fours by 100, fours into the eight by 10000). Anything else takes the
// digit-by-digit way.
int logNumber(std::string_view text)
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

// textCode of size bytes at text, of which eight may be read when size is
// not 0.
std::uint64_t shortCode(const char* text, std::size_t size)
{
    // One test for both ends: size 0 wraps round.
    if (size - 1 >= 7)
        return size == 0 ? 0 : ~std::uint64_t(0);
    return LogEventFields::codeOfShort(text, size);
}

} // namespace

LogEventFields::Key LogEventFields::keyOf(std::string_view key)
{
    switch (textCode(key)) {
    case textCode("atype"):
        return atype;
    case textCode("pid"):
        return pid;
    case textCode("plid"):
        return plid;
    case textCode("id"):
        return id;
    case textCode("name"):
        return name;
    case textCode("type"):
        return type;
    case textCode("country"):
        return country;
    case textCode("aid"):
        return aid;
    case textCode("tid"):
        return tid;
    case textCode("dmg"):
        return dmg;
    case textCode("botid"):
        return botid;
    default:
        return other;
    }
}

int LogEventFields::number(Key key) const
{
    return logNumber((*this)[key]);
}

std::uint64_t LogEventFields::code(Key key) const
{
    const std::string_view value = (*this)[key];
    return shortCode(value.data(), value.size());
}
