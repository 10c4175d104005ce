#include "foundation/Windows1252.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

namespace {

TEST(Windows1252, TextsOfTheProgramBecomeTheirCharacters)
{
    struct Case {
        std::string text;
        std::string utf8;
    };
    const Case cases[] = {
        {"", ""},
        {"Friedrich-Karl von Sch\xF6nberg", "Friedrich-Karl von Sch\xC3\xB6nberg"},
        {"J\xE9r\xF4me \xC9mile, Fran\xE7ois", "J\xC3\xA9r\xC3\xB4me \xC3\x89mile, Fran\xC3\xA7ois"},
        {"Stra\xDF" "e\xA0" "11 \xFF", "Stra\xC3\x9F" "e\xC2\xA0" "11 \xC3\xBF"},
        {"\x80 \x85 \x96 \x9F", "\xE2\x82\xAC \xE2\x80\xA6 \xE2\x80\x93 \xC5\xB8"},
        // Undefined in the code page: the bytes, for a line to escape.
        {"a\x81\x8D\x8F\x90\x9Dz", "a\x81\x8D\x8F\x90\x9Dz"},
        // Control bytes are characters too, and a line escapes them.
        {std::string("a\0\n\x1B[2J", 7), std::string("a\0\n\x1B[2J", 7)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zel::Windows1252::toUtf8(c.text), c.utf8) << c.text;
}

// Every byte as the C library's own table of the code page reads it.
TEST(Windows1252, EveryByteAsTheSystemsTableHasIt)
{
    const iconv_t convert = iconv_open("UTF-8", "WINDOWS-1252");
    ASSERT_NE(convert, reinterpret_cast<iconv_t>(-1));
    for (int value = 0; value < 256; ++value) {
        char in[1] = {static_cast<char>(value)};
        char out[8];
        char* from = in;
        char* to = out;
        std::size_t left = 1;
        std::size_t room = sizeof out;
        const bool defined = iconv(convert, &from, &left, &to, &room) != static_cast<std::size_t>(-1);
        iconv(convert, nullptr, nullptr, nullptr, nullptr);
        const std::string expected = defined ? std::string(out, static_cast<std::size_t>(to - out)) : std::string(in, 1);
        EXPECT_EQ(zel::Windows1252::toUtf8(std::string(in, 1)), expected) << "byte " << value;
    }
    iconv_close(convert);
}

} // namespace
