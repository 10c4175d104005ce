#include "foundation/DrawnText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* title;
    std::string text;
    std::string drawn;
};

// A name from the system shows the characters it stands for where the fonts
// draw them, and an escape for anything else: a character the fonts lack by
// its number, bytes that are no UTF-8 or that control, move or hide text one
// by one, as a log line shows them.
TEST(DrawnText, ASystemNameShowsItsCharactersOrTheirEscapes)
{
    const Case cases[] = {
        {"ASCII", "/home/pilot/.local/share/Vorn", "/home/pilot/.local/share/Vorn"},
        {"letters the fonts draw", "J\xC3\xBCrgen, H\xC3\xA9l\xC3\xA8ne", "J\xFCrgen, H\xE9l\xE8ne"},
        {"the first and last the fonts draw", "\xC2\xA0\xC3\xBF", "\xA0\xFF"},
        {"letters the code page lacks", "\xC5\x81\xC3\xB3" "d\xC5\xBA", "\\u0141\xF3" "d\\u017A"},
        {"a character of the code page the fonts lack", "\xE2\x82\xAC" "5", "\\u20AC5"},
        {"past U+FFFF", "\xF0\x9F\x98\x80", "\\U0001F600"},
        {"a terminal's control", "a\x1B[31mb\x7F", "a\\x1B[31mb\\x7F"},
        {"a line break and a zero byte", std::string("a\nb\0c", 5), "a\\x0Ab\\x00c"},
        {"a C1 control", "\xC2\x85", "\\xC2\\x85"},
        {"a direction override", "txt\xE2\x80\xAE" "exe", "txt\\xE2\\x80\\xAE" "exe"},
        {"a soft hyphen, which shows nothing", "a\xC2\xAD" "b", "a\\xC2\\xAD" "b"},
        {"no UTF-8", "\xFC" "ber \xC3", "\\xFC" "ber \\xC3"},
        {"an overlong form", "\xC0\xAF", "\\xC0\\xAF"},
        {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zel::DrawnText::ofSystemText(c.text), c.drawn) << c.title;
}

// A name in the code page shows as it is where the fonts draw it; the code
// page's characters the fonts lack by their numbers, and the bytes that stand
// for no character or that control or hide text one by one.
TEST(DrawnText, ACodePageNameShowsItsCharactersOrTheirEscapes)
{
    const Case cases[] = {
        {"letters the fonts draw", "J\xFCrgen Andr\xE9", "J\xFCrgen Andr\xE9"},
        {"characters the fonts lack", "\x80 \x8A\x92", "\\u20AC \\u0160\\u2019"},
        {"bytes the code page leaves undefined", "\x81\x8D\x8F\x90\x9D", "\\x81\\x8D\\x8F\\x90\\x9D"},
        {"controls", std::string("a\x1B[2J\0\x7F", 7), "a\\x1B[2J\\x00\\x7F"},
        {"a soft hyphen", "a\xAD" "b", "a\\xAD" "b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zel::DrawnText::ofCodePageText(c.text), c.drawn) << c.title;
}

// Every escape the names show is known whole from its backslash, so that a
// line is never broken inside one; nothing else is taken for one.
TEST(DrawnText, AnEscapeIsKnownWholeFromItsBackslash)
{
    struct LengthCase {
        std::string text;
        std::size_t length;
    };
    const LengthCase cases[] = {
        {zel::DrawnText::ofSystemText("\x01"), 4},
        {zel::DrawnText::ofSystemText("\xFF"), 4},
        {zel::DrawnText::ofSystemText("\xC5\x81"), 6},
        {zel::DrawnText::ofSystemText("\xE8\xA1\x8C"), 6},
        {zel::DrawnText::ofSystemText("\xF0\x9F\x98\x80"), 10},
        {zel::DrawnText::ofCodePageText("\x81"), 4},
        {zel::DrawnText::ofCodePageText("\x80"), 6},
        {"\\u884C\\u58EB", 6},
        {"\\x41bc", 4},
        {"\\u884c", 0},
        {"\\u88", 0},
        {"\\x4", 0},
        {"\\U0001F60", 0},
        {"\\Users", 0},
        {"\\\\u884C", 0},
        {"\\", 0},
        {"u884C", 0},
        {"", 0},
    };
    for (const LengthCase& c : cases)
        EXPECT_EQ(zel::DrawnText::escapeLength(c.text), c.length) << c.text;
}

// Whatever the bytes, what comes out is drawn by the fonts whole: every
// sequence of up to two bytes, and every lead of a longer character with
// every two continuations.
TEST(DrawnText, EveryByteShownIsOneTheFontsDraw)
{
    const auto allDrawn = [](const std::string& shown) {
        for (const char c : shown)
            if (!zel::DrawnText::drawn(static_cast<unsigned char>(c)))
                return false;
        return true;
    };
    for (int a = 0; a < 256; ++a) {
        const std::string one(1, static_cast<char>(a));
        ASSERT_TRUE(allDrawn(zel::DrawnText::ofCodePageText(one))) << a;
        ASSERT_TRUE(allDrawn(zel::DrawnText::ofSystemText(one))) << a;
        for (int b = 0; b < 256; ++b) {
            const std::string two = one + static_cast<char>(b);
            ASSERT_TRUE(allDrawn(zel::DrawnText::ofSystemText(two))) << a << " " << b;
            if (a < 0xE0 || b < 0x80 || b >= 0xC0)
                continue;
            for (int c = 0x80; c < 0xC0; ++c)
                ASSERT_TRUE(allDrawn(zel::DrawnText::ofSystemText(two + static_cast<char>(c) + "\x80")))
                    << a << " " << b << " " << c;
        }
    }
}

} // namespace
