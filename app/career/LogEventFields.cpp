#include "career/LogEventFields.h"

#include <algorithm>
#include <climits>

namespace {

bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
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

// zel::String::toInt on a slice of the parsed texts: the leading decimal
// number, saturated at the int limits; a zero byte ends the text as it does
// for the C string that toInt reads.
int LogEventFields::wholeNumber(std::string_view text)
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

