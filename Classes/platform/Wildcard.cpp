/*
 * Matches a whole name against a pattern in one forward scan that returns to the latest star when
 * a character fails.
 */
#include "platform/Wildcard.h"

namespace zel {
namespace {

char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool Wildcard::matches(const std::string& pattern, const std::string& name)
{
    if (pattern == "*.*")
        return true;

    // Greedy with one backtrack point: linear in practice, never exponential.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t starPattern = std::string::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starName = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || lowerAscii(pattern[p]) == lowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starPattern != std::string::npos) {
            // Lets the star swallow one more character. "a*bc" on "abbc" fails at the second "b",
            // restarts with starName 2 and then matches.
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // The name is used up; stars left over match nothing.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace zel
