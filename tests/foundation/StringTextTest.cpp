/*
 * Checks the operations of zel::String that search, change, cut and parse text, and the two
 * helpers that format numbers as durations or two digits. The tests pin down what happens at the
 * edges: positions out of range are clamped or answered with -1 or empty text, and numbers too
 * large either saturate or wrap, depending on the method. Zero bytes and bytes above 0x7f appear
 * as ordinary data in many rows. Tables drive most of the tests, and they are independent of one
 * another except that the locale test has to restore the process locale it switches.
 */
#include "foundation/String.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <string>
#include <vector>

using zel::String;

namespace {

std::string bytes(const char* data, std::size_t size) { return std::string(data, size); }

// Positions count from 0 and the search includes start itself. An empty pattern matches wherever
// start is valid, which includes the end: 3 in "abc" is found at 3, while 4 gives -1. A negative
// start gives -1 and is not clamped to 0.
TEST(StringText, Find)
{
    const struct {
        std::string text;
        std::string pattern;
        int start;
        int expected;
    } cases[] = {
        {"abc", "", 0, 0},
        {"abc", "", 3, 3},
        {"abc", "", 4, -1},
        {"abcbc", "bc", 0, 1},
        {"abcbc", "bc", 2, 3},
        {"abcbc", "bc", 4, -1},
        {"abc", "a", -1, -1},
        {"abc", "", -1, -1},
        {"ab", "abc", 0, -1},
        {bytes("a\0b\0c", 5), bytes("\0c", 2), 0, 3},
        {"", "x", 0, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(String(c.text).find(c.pattern, c.start), c.expected) << c.text << " / " << c.pattern;
    }
}

// The argument is a set, not a substring: "ES" does not occur in "SEND", yet the result is 1, the
// last position holding either letter.
TEST(StringText, FindLastOfIsASetOfBytes)
{
    const struct {
        std::string text;
        std::string set;
        int expected;
    } cases[] = {
        {"SEND", "END", 3},
        {"SEND", "ES", 1},
        {"", "abc", -1},
        {"abc", "", -1},
        {"abc", "xyz", -1},
        {bytes("a\0b", 3), bytes("\0", 1), 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(String(c.text).findLastOf(c.set), c.expected) << c.text << " / " << c.set;
    }
}

// Matches do not overlap, as the search goes on behind the previous one: "aaaa" holds "aa" at 0
// and 2, not at 1. An empty pattern yields no positions here, although find reports one.
TEST(StringText, FindAll)
{
    const struct {
        std::string text;
        std::string pattern;
        std::vector<int> expected;
    } cases[] = {
        {"aaaa", "aa", {0, 2}},
        {"aaa", "aa", {0}},
        {"", "x", {}},
        {"a,b,,c", ",", {1, 3, 4}},
        {"abc", "", {}},
        {"", "", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(String(c.text).findAll(c.pattern), c.expected) << c.text << " / " << c.pattern;
    }
}

TEST(StringText, IndexOfAndLastIndexOf)
{
    EXPECT_EQ(String("banana").indexOf('a'), 1);
    EXPECT_EQ(String("banana").lastIndexOf('a'), 5);
    EXPECT_EQ(String("").indexOf('a'), -1);
    EXPECT_EQ(String("").lastIndexOf('a'), -1);
    EXPECT_EQ(String("bnn").indexOf('a'), -1);
    EXPECT_EQ(String(bytes("a\0b\0", 4)).lastIndexOf('\0'), 3);
}

TEST(StringText, CaseMapsOnlyAsciiLetters)
{
    // '{' and '@' lie just outside the letter ranges, as do '[' and '`' below, and catch
    // comparisons that are off by one. The bytes 0xe4 and 0xc4 differ by 0x20 like an ASCII letter
    // pair, so mapping by that bit alone would change them.
    String colon("aBc\xe4\xc4z{@");
    colon.setSeparator(":");
    const String upper = colon.toUpperCase();
    EXPECT_EQ(upper, "ABC\xe4\xc4Z{@");
    // The result has the default "=", not the ":" set on the source, so code that splits the
    // upper-case text afterwards has to set its separator again.
    EXPECT_EQ(upper.getSeparator(), "=");

    const String lower = String("AbC\xc4\xd6\xdcZ[`").toLowerCase();
    EXPECT_EQ(lower, "abc\xc4\xd6\xdcz[`");
    EXPECT_EQ(lower.getSeparator(), "");

    EXPECT_EQ(String(bytes("A\0B", 3)).toLowerCase().getText(), bytes("a\0b", 3));
    EXPECT_EQ(String(bytes("a\0b", 3)).toUpperCase().getText(), bytes("A\0B", 3));
}

TEST(StringText, ReplacingAndDroppingBytes)
{
    // replaceUmlauts works byte for byte and keeps the length, so 0xdf becomes a single 's', and
    // 0xe9 passes through. The literal "Stra\xdf" "e" is split because a hex escape would
    // otherwise swallow the 'e'. removeNonAscii drops bytes from 0x80 up but keeps control bytes
    // and zero.
    const struct {
        const char* what;
        String result;
        std::string expected;
    } cases[] = {
        {"replace", String("a.b.c").replace('.', '/'), "a/b/c"},
        {"replace zero byte", String(bytes("a\0b", 3)).replace('\0', ' '), "a b"},
        {"umlauts", String("\xe4\xf6\xfc\xc4\xd6\xdc\xdf\xe9").replaceUmlauts(), "aouAOUs\xe9"},
        {"street", String("Stra\xdf" "e").replaceUmlauts(), "Strase"},
        {"non-ascii dropped", String(bytes("a\x80\0b\xff\x7f\x01", 7)).removeNonAscii(), bytes("a\0b\x7f\x01", 5)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result.getText(), c.expected) << c.what;
        EXPECT_EQ(c.result.getSeparator(), "") << c.what;
    }
}

// Trimming removes one given byte from both ends and knows no general white space: with a blank as
// argument, "\tx \t" stays whole because tabs stand at its ends.
TEST(StringText, Trim)
{
    const struct {
        std::string text;
        char c;
        std::string expected;
    } cases[] = {
        {"  a b  ", ' ', "a b"},
        {"    ", ' ', ""},
        {"", ' ', ""},
        {";;x;", ';', "x"},
        {"\tx \t", ' ', "\tx \t"},
        {"", '\0', ""},
        {bytes("\0a\0", 3), '\0', "a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(String(c.text).trim(c.c).getText(), c.expected) << "[" << c.text << "]";
    }
}

TEST(StringText, IsNumber)
{
    const struct {
        const char* text;
        bool expected;
    } cases[] = {
        {"", true}, {"12", true}, {"1.2.3", true}, {".", true}, {"-1", false}, {"1e5", false}, {" 1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(String(c.text).isNumber(), c.expected) << c.text;
    }
}

// Reading skips leading white space, takes at most one sign and stops at the first byte that is
// not a digit, so "0x10" gives 0 and "3.9" gives 3. Values out of range stop at INT_MIN or
// INT_MAX, where atoi's behaviour is undefined. Leading zeros must not count as overflow. The
// literal "1\0" "2" is split because "\02" would be read as one octal escape.
TEST(StringText, ToIntReadsLikeAtoiAndSaturates)
{
    const struct {
        std::string text;
        int expected;
    } cases[] = {
        {"  -12abc", -12},
        {"abc", 0},
        {"", 0},
        {"+5", 5},
        {"0x10", 0},
        {"3.9", 3},
        {"\t\n\v\f\r 7", 7},
        {"- 5", 0},
        {"+-5", 0},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", INT_MAX},
        {"-2147483649", INT_MIN},
        {"99999999999999999999999", INT_MAX},
        {"-99999999999999999999999", INT_MIN},
        {"000000000000000000042", 42},
        {bytes("1\0" "2", 3), 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(String(c.text).toInt(), c.expected) << c.text;
    }
}

// The longest valid start of the text counts: "1e" has no exponent digits and reads as 1, and
// "1,5" stops at the comma.
TEST(StringText, ToDoubleReadsLikeAtofInTheCLocale)
{
    const struct {
        std::string text;
        double expected;
    } cases[] = {
        {"2.5e2", 250.0},
        {"1,5", 1.0},
        {"", 0.0},
        {"abc", 0.0},
        {"  -3.25x", -3.25},
        {"+.5", 0.5},
        {"7.", 7.0},
        {"1e", 1.0},
        {"1E-2", 0.01},
        {bytes("4\0" "5", 3), 4.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(String(c.text).toDouble(), c.expected) << c.text;
    }
    // Exact comparison is intended: the result must be the same float as the literal, without an
    // error from an intermediate step.
    EXPECT_EQ(String("0.1").toFloat(), 0.1f);
    EXPECT_EQ(String("1080").toFloat(), 1080.0f);
    EXPECT_EQ(String("-2.5").toFloat(), -2.5f);
}

// Whatever C locale a library sets, "1.5" is one and a half.
TEST(StringText, NumberReadingIgnoresTheProcessLocale)
{
    // Copied into a std::string because the buffer returned by setlocale may be overwritten by the
    // next call.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    const char* switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (switched == nullptr) {
        switched = std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    }
    // Both values are read while the switched locale is active and checked after it is restored,
    // so the skip below cannot leave it in force. Without a locale that uses a decimal comma the
    // test could not tell the two behaviours apart, hence the skip.
    const double value = String("1.5").toDouble();
    const double comma = String("1,5").toDouble();
    std::setlocale(LC_ALL, previous.c_str());
    if (switched == nullptr) {
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    EXPECT_EQ(value, 1.5);
    EXPECT_EQ(comma, 1.0);
}

// Bytes that are not hex digits are skipped, not treated as the end: "0x1F" contributes 0, 1 and
// F, and "- 1 a" gives 0x1a, which is 26, with the minus ignored. Digits beyond eight push the
// oldest out at the top, so "100000000" becomes 0, and the remaining 32 bits are read as signed.
TEST(StringText, HexToIntWrapsIn32Bits)
{
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"ff", 255},
        {"FF", 255},
        {"0x1F", 31},
        {"#00FF00", 0xff00},
        {"g1", 1},
        {"100000000", 0},
        {"fffffffff", -1},
        {"ffffffff", -1},
        {"80000000", INT_MIN},
        {"7fffffff", INT_MAX},
        {"- 1 a", 26},
        {"", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(String(c.text).hexToInt(), c.expected) << c.text;
    }
}

TEST(StringText, Pieces)
{
    const String abc("abc");
    // The second argument of substring is a length: (1, 1) gives "b". A negative start moves to 0
    // without shortening the length, so (-2, 2) gives "ab", and the INT_MIN and INT_MAX rows need
    // arithmetic that does not overflow. The limit of shorten includes the suffix: 5 minus the
    // three dots keeps "ab". If the suffix alone exceeds the limit it is still returned whole, and
    // a negative limit changes nothing.
    const struct {
        const char* what;
        String result;
        std::string expected;
    } cases[] = {
        {"left(-1)", abc.left(-1), ""},
        {"left(0)", abc.left(0), ""},
        {"left(2)", abc.left(2), "ab"},
        {"left beyond", abc.left(10), "abc"},
        {"right(0)", abc.right(0), ""},
        {"right(-2)", abc.right(-2), ""},
        {"right(2)", abc.right(2), "bc"},
        {"right(3)", abc.right(3), "abc"},
        {"right beyond clamps", String("7").right(2), "7"},
        {"right far beyond", abc.right(INT_MAX), "abc"},
        {"substring(1,100)", abc.substring(1, 100), "bc"},
        {"substring(1,1)", abc.substring(1, 1), "b"},
        {"substring(3,1)", abc.substring(3, 1), ""},
        {"substring(5,-1)", abc.substring(5, -1), ""},
        {"substring start beyond clamps", abc.substring(5, 2), ""},
        {"substring negative start clamps", abc.substring(-2, 2), "ab"},
        {"substring int min start", abc.substring(INT_MIN, INT_MAX), "abc"},
        {"substring(1)", abc.substring(1), "bc"},
        {"substring(3)", abc.substring(3), ""},
        {"substring(7)", abc.substring(7), ""},
        {"substring(-1)", abc.substring(-1), "abc"},
        {"substring(INT_MIN)", abc.substring(INT_MIN), "abc"},
        {"zero bytes kept", String(bytes("a\0b\0", 4)).substring(1, 2), bytes("\0b", 2)},
        {"shorten", String("abcdefgh").shorten(5, "..."), "ab..."},
        {"shorten exact", String("abcde").shorten(5, "..."), "abcde"},
        {"shorten long suffix", String("abcdef").shorten(2, "..."), "..."},
        {"shorten negative", String("abcdef").shorten(-1, "..."), "abcdef"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result.getText(), c.expected) << c.what;
        EXPECT_EQ(c.result.getSeparator(), "") << c.what;
    }
}

// Hours have at least two digits and grow as needed instead of turning into days. A negative
// duration gets one sign in front of the whole text. INT_MIN needs care, as its positive
// counterpart does not fit in an int: it ends in :08 where INT_MAX ends in :07.
TEST(StringText, FormatDuration)
{
    const struct {
        int seconds;
        const char* expected;
    } cases[] = {
        {0, "00:00:00"},
        {59, "00:00:59"},
        {60, "00:01:00"},
        {3599, "00:59:59"},
        {3600, "01:00:00"},
        {86400, "24:00:00"},
        {360000, "100:00:00"},
        {-5, "-00:00:05"},
        {-3661, "-01:01:01"},
        {INT_MAX, "596523:14:07"},
        {INT_MIN, "-596523:14:08"},
    };
    for (const auto& c : cases) {
        const String text = String::formatDuration(c.seconds);
        EXPECT_EQ(text, c.expected) << c.seconds;
        EXPECT_EQ(text.getSeparator(), "");
    }
}

// Pads 0 to 9 with one zero. Larger and negative values keep their plain text, so the result can
// be longer than two characters.
TEST(StringText, TwoDigits)
{
    const struct {
        int value;
        const char* expected;
    } cases[] = {
        {0, "00"}, {7, "07"}, {9, "09"}, {10, "10"}, {99, "99"}, {100, "100"}, {-1, "-1"}, {INT_MIN, "-2147483648"},
    };
    for (const auto& c : cases) {
        const String text = zel::twoDigits(c.value);
        EXPECT_EQ(text, c.expected) << c.value;
        EXPECT_EQ(text.getSeparator(), "");
    }
}

} // namespace
