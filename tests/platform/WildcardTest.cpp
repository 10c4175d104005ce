#include "platform/Wildcard.h"

#include <gtest/gtest.h>

namespace {

struct MatchCase {
    const char* pattern;
    const char* name;
    bool matches;
};

TEST(Wildcard, MatchesAsWindowsFindsFiles)
{
    const MatchCase cases[] = {
        // The mission log pattern: brackets are literal.
        {"*[0]*.txt", "missionReport(2024-01-01_10-00-00)[0].txt", true},
        {"*[0]*.txt", "missionReport(2024-01-01_10-00-00)[1].txt", false},
        {"*[0]*.txt", "a0.txt", false},
        {"*[0]*.txt", "[0].txt", true},
        {"*[0]*.txt", "B[0].TXT", true},
        {"*[0]*.txt", "a[0].txt.bak", false},
        {"*[0]*.txt", "a[0]b[0].txt", true},
        {"*[0]*.txt", "a[0].tx", false},
        // "*.*" is every name, with or without a dot.
        {"*.*", "squadron", true},
        {"*.*", "Jasta 11.txt", true},
        {"*.*", ".hidden", true},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"*.txt", "notes.TXT", true},
        {"*.txt", "notes.txt2", false},
        {"?.txt", "a.txt", true},
        {"?.txt", ".txt", false},
        {"?.txt", "ab.txt", false},
        {"a*b*c", "aXXbYYbZc", true},
        {"a*b*c", "aXXbYYbZ", false},
        {"**x", "abx", true},
        {"x*", "X", true},
        // Only ASCII letters fold; other bytes are compared as they are.
        {"\xC4*", "\xE4rger", false},
        {"*.\xC4", "a.\xC4", true},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(zel::Wildcard::matches(c.pattern, c.name), c.matches)
            << "pattern \"" << c.pattern << "\", name \"" << c.name << "\"";
    }
}

TEST(Wildcard, ManyStarsStayFast)
{
    // A naive recursive matcher takes exponential time on this.
    const std::string pattern = "*a*a*a*a*a*a*a*a*a*a*a*a*b";
    const std::string name(5000, 'a');
    EXPECT_FALSE(zel::Wildcard::matches(pattern, name));
}

} // namespace
