#include "foundation/Windows1252.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The C library's own table of the code page, a byte at a time: a byte it
// has no character for stays as it is.
class SystemsTable {
public:
    SystemsTable() : convert(iconv_open("UTF-8", "WINDOWS-1252")) {}
    ~SystemsTable()
    {
        if (isOpen())
            iconv_close(convert);
    }
    SystemsTable(const SystemsTable&) = delete;
    SystemsTable& operator=(const SystemsTable&) = delete;

    bool isOpen() const { return convert != reinterpret_cast<iconv_t>(-1); }

    std::string utf8Of(const std::string& text)
    {
        std::string utf8;
        for (const char byte : text) {
            char in[1] = {byte};
            char out[8];
            char* from = in;
            char* to = out;
            std::size_t left = 1;
            std::size_t room = sizeof out;
            const bool defined = iconv(convert, &from, &left, &to, &room) != static_cast<std::size_t>(-1);
            iconv(convert, nullptr, nullptr, nullptr, nullptr);
            utf8 += defined ? std::string(out, static_cast<std::size_t>(to - out)) : std::string(in, 1);
        }
        return utf8;
    }

private:
    iconv_t convert;
};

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
    SystemsTable table;
    ASSERT_TRUE(table.isOpen());
    for (int value = 0; value < 256; ++value) {
        const std::string byte(1, static_cast<char>(value));
        EXPECT_EQ(zel::Windows1252::toUtf8(byte), table.utf8Of(byte)) << "byte " << value;
    }
}

// Texts are taken in pieces of 512 bytes, looked at 64 bytes a word, their
// plain runs copied 16 bytes a step: a character of any length at every place
// of a step and of the last bytes short of one, at the seams of words and
// pieces, and texts of all kinds and lengths, come out as the system's table
// has them byte by byte, after what the line held already.
TEST(Windows1252, TextsOfEveryLengthAndPlaceAsTheSystemsTableHasThem)
{
    SystemsTable table;
    ASSERT_TRUE(table.isOpen());
    std::vector<std::string> texts;
    for (const char byte : {'\x80', '\x81', '\x83', '\xA0', '\xE9', '\xFF'}) {
        for (std::size_t length = 1; length <= 40; ++length) {
            for (std::size_t at = 0; at < length; ++at) {
                std::string text(length, 'a');
                text[at] = byte;
                texts.push_back(text);
            }
        }
        for (const std::size_t length : {63, 64, 65, 128, 511, 512, 513, 1100}) {
            for (const std::size_t at : {0, 15, 16, 17, 62, 63, 64, 65, 127, 128, 510, 511, 512, 513, 1023, 1024, 1099}) {
                std::string text(length, 'a');
                if (at < length)
                    text[at] = byte;
                texts.push_back(text);
            }
        }
    }
    // Every byte a high one, the most a piece becomes.
    texts.push_back(std::string(1100, '\x80'));
    texts.push_back(std::string(1100, '\xE9'));
    std::mt19937 random(7);
    for (int n = 0; n < 2000; ++n) {
        std::string text(random() % (n % 10 == 0 ? 1300 : 70), ' ');
        for (char& byte : text) {
            const unsigned kind = random() % 20;
            byte = static_cast<char>(kind < 11 ? 'a' + random() % 26 : kind < 16 ? 0xA0 + random() % 96
                                                                     : kind < 19 ? 0x80 + random() % 32
                                                                                 : random() % 32);
        }
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        std::string line = "Name: ";
        zel::Windows1252::appendUtf8(line, text);
        const std::string expected = "Name: " + table.utf8Of(text);
        ASSERT_EQ(line, expected) << testing::PrintToString(text);
        EXPECT_EQ(zel::Windows1252::toUtf8(text), table.utf8Of(text)) << testing::PrintToString(text);
    }
}

} // namespace
