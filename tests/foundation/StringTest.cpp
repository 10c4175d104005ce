/*
 * Checks how zel::String is built, compared, ordered, appended to and copied out, using literal
 * expected values or a standard library result as the reference. Most tests are tables: a row
 * holds the input and the expected bytes, and one loop runs the checks with the row's label as the
 * failure message. Two things are followed throughout, the text, which may contain zero bytes, and
 * the separator, a second string carried beside the text that getKey and getValue split on. The
 * tests share no state, and the one that changes the global locale puts it back before checking
 * its results.
 */
#include "foundation/String.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using zel::String;

namespace {

// Takes the size explicitly because a std::string built from a bare literal would end at the first
// zero byte: bytes("a\0b", 3) holds three bytes, while std::string("a\0b") holds one.
std::string bytes(const char* data, std::size_t size) { return std::string(data, size); }

// The String is built inside the table row, so the type of the argument written there picks the
// constructor under test. The expected text is a std::string so that it can contain zero bytes.
struct TextCase {
    const char* what;
    String made;
    std::string expected;
};

TEST(String, TextOfValues)
{
    // Typed null variables are used so that const char* and char* arguments are both covered; both
    // must give empty text rather than be dereferenced.
    const char* nullConst = nullptr;
    char* nullMutable = nullptr;
    char letters[] = "hello";
    // The cast to char* on letters matters: without it the argument would be a char[6] array, a
    // case that FixedWidthFieldsAreReadWithinTheirSize covers.
    const TextCase cases[] = {
        {"literal", String("abc"), "abc"},
        {"empty literal", String(""), ""},
        {"null const char*", String(nullConst), ""},
        {"null char*", String(nullMutable), ""},
        {"char*", String(static_cast<char*>(letters)), "hello"},
        {"std::string keeps zero bytes", String(bytes("a\0b", 3)), bytes("a\0b", 3)},
        {"true", String(true), "1"},
        {"false", String(false), "0"},
        {"char", String('x'), "x"},
        {"zero char", String('\0'), bytes("\0", 1)},
        {"int -1", String(-1), "-1"},
        {"int 0", String(0), "0"},
        {"int min", String(INT_MIN), "-2147483648"},
        {"int max", String(INT_MAX), "2147483647"},
        {"unsigned max", String(4294967295u), "4294967295"},
        {"long", String(-1234567890L), "-1234567890"},
        {"short", String(static_cast<short>(-7)), "-7"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(c.made.getText(), c.expected) << c.what;
        // A String made from a value has an empty separator, even when the value is an empty
        // literal or a null pointer. A default-constructed one starts with "=" instead, see
        // SeparatorOfMadeCopiedAndAssignedStrings.
        EXPECT_EQ(c.made.getSeparator(), "") << c.what;
    }
}

struct NumberCase {
    double value;
    const char* expected;
};

TEST(String, DoublesInGeneralFormatWithThreeDigitExponent)
{
    const NumberCase cases[] = {
        {100.0, "100"},
        {2.5, "2.5"},
        {3.14159265, "3.14159"},
        {123456.0, "123456"},
        {999999.6, "1e+006"},
        {999999.4, "999999"},
        {1000000.0, "1e+006"},
        {1234567.0, "1.23457e+006"},
        {-1234567.0, "-1.23457e+006"},
        {0.0001, "0.0001"},
        {0.00012345678, "0.000123457"},
        {0.00001, "1e-005"},
        {1.5e-7, "1.5e-007"},
        {1e300, "1e+300"},
        {1e-300, "1e-300"},
        {2.5e-310, "2.5e-310"},
        {0.0, "0"},
        {-0.0, "-0"},
        {-2.5, "-2.5"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(String(c.value), c.expected) << c.expected;
    }
}

// printf's %.6g in the "C" locale is the reference, with its exponent widened
// to three digits; values near rounding and notation boundaries are the point.
TEST(String, DoublesMatchPrintfGeneralFormat)
{
    // The fixed seed and the plain modulo arithmetic below give the same integers on every run and
    // platform; the standard distributions do not promise that.
    std::mt19937_64 generator(2024);
    // The hand-picked values sit at the switch to exponents near 1e-4 and 1e6, at rounding ties,
    // and at the smallest subnormal and the largest finite double.
    std::vector<double> values = {9.999995e-5, 9.9999949e-5, 999999.5, 999999.49999, 0.5, 1e6 - 0.5, 1e-5 * 9.999996,
                                  5e-324, 1.7976931348623157e308, 123456.5, 0.000123456789};
    for (int i = 0; i < 3000; ++i) {
        // The exponent runs from -20 to 19 and the mantissa from 0 to just under 10, so both plain
        // and exponent notation occur often.
        const int exponent = static_cast<int>(generator() % 40) - 20;
        const double mantissa = static_cast<double>(generator() % 100000000) / 1e7;
        values.push_back((i % 2 ? -1.0 : 1.0) * mantissa * std::pow(10.0, exponent));
    }
    for (double value : values) {
        char printed[64];
        std::snprintf(printed, sizeof(printed), "%.6g", value);
        std::string expected = printed;
        const std::size_t e = expected.find('e');
        // Skipping the 'e' and the sign leaves the exponent digits. For "1e+06", e is 1 and the
        // size is 5, so there are 2 digits and one zero goes in at index 3, giving "1e+006".
        // "1e+300" already has three and is left alone.
        if (e != std::string::npos && expected.size() - (e + 2) < 3) {
            expected.insert(e + 2, 3 - (expected.size() - (e + 2)), '0');
        }
        EXPECT_EQ(String(value).getText(), expected) << printed;
    }
}

// Widening 0.1f gives about 0.10000000149, but the error lies beyond the six digits kept, so the
// text is still "0.1". The expected strings would change if more digits were printed.
TEST(String, FloatsAreWidenedToDouble)
{
    const struct {
        float value;
        const char* expected;
    } cases[] = {
        {0.1f, "0.1"},
        {0.5f, "0.5"},
        {1.0f, "1"},
        {1080.0f, "1080"},
        {1234567.0f, "1.23457e+006"},
        {0.00001f, "1e-005"},
        {16777216.0f, "1.67772e+007"},
        {-std::numeric_limits<float>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(String(c.value), c.expected) << c.expected;
    }
}

TEST(String, PointerText)
{
    int object = 0;
    const String made(&object);
    const std::string& text = made.getText();
    // An ASSERT, because the checks below index and cut the text and need the prefix plus at least
    // one digit.
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(text.substr(0, 2), "0x");
    // The first digit after the prefix is not zero, so the address is not padded to a fixed width.
    EXPECT_NE(text[2], '0');
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef", 2), std::string::npos) << text;
    // Parsing the digits back must give the same address, which also catches dropped or swapped
    // digits that the checks on form would let through.
    EXPECT_EQ(std::strtoull(text.c_str() + 2, nullptr, 16), reinterpret_cast<std::uintptr_t>(&object));

    // A null object pointer gives "0" without the prefix, whereas a null char pointer counts as
    // empty text.
    int* none = nullptr;
    EXPECT_EQ(String(none), "0");
}

// A field of a fixed-width record need not end in a zero byte; reading stops at
// the end of the array (the sanitizer build catches a read beyond it).
TEST(String, FixedWidthFieldsAreReadWithinTheirSize)
{
    // The fields lie directly behind one another. A read of name that ran on to a zero byte would
    // continue into other and give "abcdXYZ" instead of "abcd".
    struct Record {
        char name[4];
        char other[4];
    };
    const Record full = {{'a', 'b', 'c', 'd'}, {'X', 'Y', 'Z', '\0'}};
    EXPECT_EQ(String(full.name), "abcd");
    EXPECT_EQ(String(full.name).length(), 4);
    // Equality, + and += take the array as it is too, so they have to respect its size just as the
    // constructor does.
    EXPECT_TRUE(String("abcd") == full.name);
    EXPECT_EQ(String("<") + full.name, "<abcd");
    String appended("<");
    appended += full.name;
    EXPECT_EQ(appended, "<abcd");

    // The size is an upper limit, not the length: reading ends at the first zero byte, so 5 of the
    // 64 bytes count.
    char pilot[64] = {};
    std::memcpy(pilot, "Smith", 5);
    EXPECT_EQ(String(pilot).length(), 5);
    EXPECT_TRUE(String("Smith") == pilot);
    EXPECT_EQ(String("Lt. ") + pilot, "Lt. Smith");

    // The bytes after a leading zero are ignored, so a cleared field with leftovers behind the
    // zero reads as empty.
    char startsWithZero[8] = {'\0', 'a', 'b'};
    EXPECT_TRUE(String(startsWithZero).isEmpty());
}

// Number text must not follow whatever locale a library made global.
TEST(String, NumbersIgnoreTheGlobalStreamLocale)
{
    // Under this facet an ordinary stream would write 2.5 as "2,5" and 1234567 as "1.234.567", so
    // use of the global locale shows up in the text.
    struct CommaPoint : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // The locale takes ownership of the facet, so the new has no matching delete here. The Strings
    // must be built while this locale is in force, because their text is produced on construction.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    const String fraction(2.5);
    const String big(1234567);
    const String wide(2.5L);
    const String unsignedBig(4000000000u);
    // Restored before the checks, so that neither the failure messages nor later tests run under
    // the altered locale.
    std::locale::global(previous);

    EXPECT_EQ(fraction, "2.5");
    EXPECT_EQ(big, "1234567");
    EXPECT_EQ(wide, "2.5");
    EXPECT_EQ(unsignedBig, "4000000000");
}

// The separator travels with assignment and copying: a String made from "x" has an empty one until
// a default String is assigned to it, after which it has "=". Self-assignment must keep both text
// and separator.
TEST(String, SeparatorOfMadeCopiedAndAssignedStrings)
{
    const String fresh;
    String assigned("x");
    assigned = fresh;
    String self;
    self.setSeparator("tx=");
    self += "abc";
    // Names the same object, so the next line assigns the String to itself.
    const String& alias = self;
    self = alias;
    String moved = String();
    String moveAssigned("y");
    moveAssigned = String();

    const struct {
        const char* what;
        // Temporaries such as String(5) may be bound here because brace initialisation of an
        // aggregate extends their life to that of the array. Giving the struct a constructor would
        // leave these references dangling.
        const String& value;
        const char* text;
        const char* separator;
    } cases[] = {
        {"default", fresh, "", "="},
        {"copy of default", String(fresh), "", "="},
        {"assigned from default", assigned, "", "="},
        {"self-assigned", self, "abc", "tx="},
        {"moved", moved, "", "="},
        {"move-assigned", moveAssigned, "", "="},
        {"empty literal", String(""), "", ""},
        {"taken over", String(std::string("a=b")), "a=b", ""},
        {"number", String(5), "5", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.getText(), c.text) << c.what;
        EXPECT_EQ(c.value.getSeparator(), c.separator) << c.what;
    }

    // A zero char is a real one-byte separator and must not be confused with an empty one.
    String zero;
    zero.setSeparator('\0');
    EXPECT_EQ(zero.getSeparator(), bytes("\0", 1));
}

// The size counts the whole destination, with room for the closing zero: size 4 copies three bytes
// of "abcdefghij" and then a zero. Shorter text is padded with zeros up to size, and bytes beyond
// it stay untouched. Sizes 2 and -5 write nothing at all, not even a terminator, while size 3
// already does.
TEST(String, CopyToBuffer)
{
    const struct {
        const char* what;
        std::string text;
        int size;
        std::string expected;
    } cases[] = {
        {"size 2 leaves the buffer", "abcdefghij", 2, "########"},
        {"negative size leaves the buffer", "abc", -5, "########"},
        {"cut to size - 1", "abcdefghij", 4, bytes("abc\0####", 8)},
        {"exact fit", "abcdefg", 8, bytes("abcdefg\0", 8)},
        {"zero bytes copied", bytes("a\0b", 3), 5, bytes("a\0b\0\0###", 8)},
        {"empty fills with zeros", "", 3, bytes("\0\0\0#####", 8)},
    };
    for (const auto& c : cases) {
        char buffer[8];
        // The filler shows which bytes were written; comparing all eight afterwards catches both a
        // missing zero and a write past the given size.
        std::memset(buffer, '#', sizeof(buffer));
        String(c.text).copyTo(buffer, c.size);
        EXPECT_EQ(std::string(buffer, sizeof(buffer)), c.expected) << c.what;
    }

    char field[64];
    std::memset(field, '#', sizeof(field));
    String("").copyTo(field, 64);
    EXPECT_EQ(std::string(field, 64), std::string(64, '\0'));
}

TEST(String, ToCStringCopiesEveryByte)
{
    // Empty text still yields a buffer, holding just the terminator. The caller owns the result
    // and has to release it with std::free, not delete.
    char* empty = String("").toCString();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], '\0');
    std::free(empty);

    char* inner = String(bytes("a\0b", 3)).toCString();
    ASSERT_NE(inner, nullptr);
    // Four bytes are compared: the three of the text, including the inner zero, and the terminator
    // after them.
    EXPECT_EQ(std::string(inner, 4), bytes("a\0b\0", 4));
    std::free(inner);
}

// Streaming shortens the text at the zero byte but leaves the stream usable, so "a" is followed by
// the remaining output. getText is the way to get at the full bytes.
TEST(String, StreamStopsAtFirstZeroByte)
{
    std::ostringstream out;
    out << String(bytes("a\0b", 3)) << '|' << String("whole") << '|' << String();
    EXPECT_EQ(out.str(), "a|whole|");
}

struct EqualityCase {
    const char* what;
    std::string text;
    // Lambdas without captures convert to this pointer, which lets each row compare with an
    // operand of a different type and so reach a different overload.
    bool (*check)(const String&);
    bool expected;
};

// A number is compared through its text, not by parsing the String: 5 stands for "5", so "05",
// "+5" and "5.0" are all unequal to it. Inner zero bytes count as well, so "a\0b" differs from "a"
// although a C string comparison would stop after the first byte.
TEST(String, EqualityWithValues)
{
    const EqualityCase cases[] = {
        {"same literal", "abc", [](const String& s) { return s == "abc"; }, true},
        {"case differs", "abc", [](const String& s) { return s == "ABC"; }, false},
        {"trailing blank", "abc", [](const String& s) { return s == "abc "; }, false},
        {"prefix of literal", "ab", [](const String& s) { return s == "abc"; }, false},
        {"empty equals empty literal", "", [](const String& s) { return s == ""; }, true},
        {"empty != empty literal", "", [](const String& s) { return s != ""; }, false},
        {"text != empty literal", "x", [](const String& s) { return s != ""; }, true},
        {"int", "5", [](const String& s) { return s == 5; }, true},
        {"leading zero", "05", [](const String& s) { return s == 5; }, false},
        {"plus sign", "+5", [](const String& s) { return s == 5; }, false},
        {"leading blank", " 5", [](const String& s) { return s == 5; }, false},
        {"fraction", "5.0", [](const String& s) { return s == 5; }, false},
        {"negative int", "-12", [](const String& s) { return s == -12; }, true},
        {"unsigned", "4294967295", [](const String& s) { return s == 4294967295u; }, true},
        {"char", "x", [](const String& s) { return s == 'x'; }, true},
        {"char vs two bytes", "xy", [](const String& s) { return s == 'x'; }, false},
        {"zero char", bytes("\0", 1), [](const String& s) { return s == '\0'; }, true},
        {"zero char vs empty", "", [](const String& s) { return s == '\0'; }, false},
        {"inner zero vs literal", bytes("a\0b", 3), [](const String& s) { return s == "a"; }, false},
        {"inner zero != literal", bytes("a\0b", 3), [](const String& s) { return s != "a"; }, true},
        {"std::string", bytes("a\0b", 3), [](const String& s) { return s == bytes("a\0b", 3); }, true},
        {"high byte", "\xe4", [](const String& s) { return s == "\xe4"; }, true},
    };
    for (const EqualityCase& c : cases) {
        EXPECT_EQ(c.check(String(c.text)), c.expected) << c.what;
    }
}

TEST(String, EqualityOfStringsComparesWholeTextNotSeparator)
{
    // One side has ":" and the temporaries have an empty separator, so these checks fail if the
    // separator takes part in the comparison.
    String withSeparator(bytes("a\0b", 3));
    withSeparator.setSeparator(":");
    EXPECT_TRUE(withSeparator == String(bytes("a\0b", 3)));
    EXPECT_FALSE(withSeparator != String(bytes("a\0b", 3)));
    EXPECT_FALSE(withSeparator == String(bytes("a\0c", 3)));
    EXPECT_FALSE(withSeparator == String("a"));
    EXPECT_TRUE(withSeparator != String("a"));
}

// The pairs "z" before 0xe4 and 0x7f before 0x80 fail if bytes are compared as signed char, where
// 0x80 and above are negative. A zero byte is an ordinary smallest byte, so "a\0" comes after "a"
// but before "a\x01".
TEST(String, OrderIsUnsignedBytesShorterFirst)
{
    const struct {
        std::string first;
        std::string second;
    } ordered[] = {
        {"", "a"},
        {"a", "ab"},
        {"ab", "b"},
        {"Z", "a"},
        {"9", "A"},
        {"z", "\xe4"},
        {"\x7f", "\x80"},
        {bytes("a\0", 2), "a\x01"},
        {"a", bytes("a\0", 2)},
        {"abc", "abd"},
    };
    for (const auto& c : ordered) {
        EXPECT_TRUE(String(c.first) < String(c.second)) << c.first << " < " << c.second;
        EXPECT_FALSE(String(c.second) < String(c.first)) << c.second << " < " << c.first;
    }

    // Strings that differ in separator alone are equivalent, matching operator==. An ordered
    // container therefore treats them as one key, and the second write below replaces the value
    // instead of adding an entry.
    String colon("key");
    colon.setSeparator(":");
    EXPECT_FALSE(colon < String("key"));
    EXPECT_FALSE(String("key") < colon);
    EXPECT_FALSE(String("key") < String("key"));

    std::map<String, int> table;
    table[String("key")] = 1;
    table[colon] = 2;
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(table["key"], 2);
}

// The standard string's order is the same total order; random byte strings with
// many shared prefixes exercise every branch.
TEST(String, OrderAgreesWithStandardStringOnRandomBytes)
{
    std::mt19937 generator(7);
    std::vector<std::string> texts;
    for (int i = 0; i < 400; ++i) {
        std::string text;
        // Lengths from 0 to 5 over an alphabet of four bytes, two of them above 0x7f and one zero,
        // make equal texts and shared prefixes frequent.
        const int length = static_cast<int>(generator() % 6);
        for (int j = 0; j < length; ++j) {
            const unsigned pick = generator() % 4;
            text.push_back(pick == 0 ? '\0' : pick == 1 ? '\xff' : pick == 2 ? 'a' : '\x80');
        }
        texts.push_back(text);
    }
    for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
        // Each text is compared with itself and up to 19 followers. The comparison with itself
        // checks that nothing is less than itself.
        for (std::size_t j = i; j < std::min(texts.size(), i + 20); ++j) {
            EXPECT_EQ(String(texts[i]) < String(texts[j]), texts[i] < texts[j]);
            EXPECT_EQ(String(texts[j]) < String(texts[i]), texts[j] < texts[i]);
        }
    }
}

// Copies must be independent even if they are taken while a reference to a byte is still held. If
// a copy shared its buffer with the original, the later write through that reference would change
// copiedAfterReference from "abc" to "aXc".
TEST(String, ByteWritesStayInThisString)
{
    String original("abc");
    const String copiedBefore(original);
    char& byte = original[1];
    const String copiedAfterReference(original);
    byte = 'X';
    const String copiedAfterWrite(original);
    original[0] = 'Y';

    EXPECT_EQ(original, "YXc");
    EXPECT_EQ(copiedBefore, "abc");
    EXPECT_EQ(copiedAfterReference, "abc");
    EXPECT_EQ(copiedAfterWrite, "aXc");
    // The const reference selects the read-only subscript operator.
    const String& view = original;
    EXPECT_EQ(view[2], 'c');
}

TEST(String, AppendInPlace)
{
    String zeroes(bytes("a\0b", 3));
    zeroes += String(bytes("\0c", 2));
    EXPECT_EQ(zeroes.getText(), bytes("a\0b\0c", 5));

    // All bytes stay when a value is appended after an inner zero byte.
    String withValue(bytes("a\0b", 3));
    withValue += "c";
    EXPECT_EQ(withValue.getText(), bytes("a\0bc", 4));

    String numbers("n");
    // Each value is appended as its own text without padding or a sign for positives: "n" becomes
    // "n-1", then "n-14294967295", then gains the 'x'.
    numbers += -1;
    numbers += 4294967295u;
    numbers += 'x';
    numbers += "";
    EXPECT_EQ(numbers, "n-14294967295x");

    String doubled("ab");
    // The argument is the target itself, so the append must cope with its source changing or
    // moving while the text grows.
    doubled += doubled;
    EXPECT_EQ(doubled, "abab");

    // Appending keeps the separator of the left side. A default String has "=", so a line built up
    // in place can be taken apart with getKey and getValue right away.
    String keyed;
    keyed += "speed";
    keyed += "=";
    keyed += 12;
    EXPECT_EQ(keyed.getSeparator(), "=");
    EXPECT_EQ(keyed.getKey(), "speed");
    EXPECT_EQ(keyed.getValue(), "12");

    String plain("v");
    plain += String("w");
    EXPECT_EQ(plain.getSeparator(), "");
}

// Unlike +=, the + operator gives a result with an empty separator whatever the operands carry,
// and leaves the operands unchanged.
TEST(String, ConcatenationKeepsOperandsAndHasNoSeparator)
{
    String base;
    base += "k";
    // Read as a char array this is empty text, since its first byte is zero; the 'y' must not
    // reach the result.
    const char zeroFirst[3] = {'\0', 'y', '\0'};
    String colon("x");
    colon.setSeparator(":");
    // The two rows built from 4294967295u show that signedness follows the operand's type:
    // unsigned it prints as 4294967295, cast to int it prints as -1.
    const struct {
        const char* what;
        String result;
        std::string expected;
    } cases[] = {
        {"abc + empty", String("abc") + String(""), "abc"},
        {"empty + abc", String("") + String("abc"), "abc"},
        {"empty + empty", String("") + String(""), ""},
        {"default + literal", base + "a=b", "ka=b"},
        {"separator dropped", colon + "y", "xy"},
        {"zero bytes on the right", String("x") + String(bytes("\0\0", 2)), bytes("x\0\0", 3)},
        {"zero bytes on the left", String(bytes("a\0b", 3)) + "c", bytes("a\0bc", 4)},
        {"array starting with zero", String("x") + zeroFirst, "x"},
        {"int", String("x") + 7, "x7"},
        {"negative int", String("x") + -12, "x-12"},
        {"zero int", String("x") + 0, "x0"},
        {"int min", String("x") + INT_MIN, "x-2147483648"},
        {"unsigned max", String("n=") + 4294967295u, "n=4294967295"},
        {"same bits as int", String("n=") + static_cast<int>(4294967295u), "n=-1"},
        {"chain", String("a") + "b" + 1 + String("c"), "ab1c"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.result.getText(), c.expected) << c.what;
        EXPECT_EQ(c.result.getSeparator(), "") << c.what;
    }
    EXPECT_EQ(colon, "x");
    EXPECT_EQ(colon.getSeparator(), ":");
    EXPECT_EQ(base, "k");
    EXPECT_EQ(base.getSeparator(), "=");

    // Because the sum has lost the "=" of the default String, the text is not split at its equals
    // sign: the key is empty and the value is the whole text.
    const String joined = String() + "a=b";
    EXPECT_EQ(joined.getKey(), "");
    EXPECT_EQ(joined.getValue(), "a=b");
}

} // namespace
