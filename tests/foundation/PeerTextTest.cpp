#include "foundation/PeerText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Only a plain decimal number too short to hold an identifier shows as it
// is: anything else a peer sends, however much it looks like one, and every
// longer number show as their size.
TEST(PeerText, OnlyAShortPlainNumberShowsAsItIs)
{
    struct Case {
        std::string text;
        const char* shown;
    };
    const Case cases[] = {
        {"3", "3"},
        {"007", "007"},
        {"100", "100"},
        {"-12", "-12"},
        {"0.5", "0.5"},
        {"-100", "<4 bytes>"},
        {"4821", "<4 bytes>"},
        {"30.5", "<4 bytes>"},
        {"48217390561234", "<14 bytes>"},
        {"12345678901234567", "<17 bytes>"},
        {"", "<0 bytes>"},
        {"-", "<1 byte>"},
        {"1.", "<2 bytes>"},
        {".5", "<2 bytes>"},
        {"1.2.3", "<5 bytes>"},
        {"+3", "<2 bytes>"},
        {" 3", "<2 bytes>"},
        {"3 ", "<2 bytes>"},
        {"1e5", "<3 bytes>"},
        {"0x1f", "<4 bytes>"},
        {"3abc", "<4 bytes>"},
        {std::string("3\0" "4", 3), "<3 bytes>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zel::PeerText::number(c.text), c.shown) << c.text;
        EXPECT_EQ(zel::PeerText::showsWhole(c.text), c.text == c.shown) << c.text;
    }
}

// A number read from a peer's text shows only where it is short, and a
// longer one not even by its size: read from "4821ZqLd27Kx", "<4 bytes>"
// would tell that the text starts with four digits.
TEST(PeerText, ANumberReadFromAPeerShowsOnlyWhenShort)
{
    struct Case {
        long long value;
        const char* shown;
    };
    const Case cases[] = {
        {0, "0"},
        {100, "100"},
        {-99, "-99"},
        {4821, "<long number>"},
        {-100, "<long number>"},
        {2147483647, "<long number>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zel::PeerText::number(c.value), c.shown) << c.value;
}

} // namespace
