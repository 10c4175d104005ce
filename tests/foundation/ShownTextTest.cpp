#include "foundation/ShownText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace {

std::string fast(const std::string& text)
{
    std::string out = "kept ";
    zel::ShownText::append(out, text);
    return out;
}

std::string plainly(const std::string& text)
{
    std::string out = "kept ";
    zel::ShownText::appendPlainly(out, text);
    return out;
}

// The bytes of the code point as UTF-8 writes it, surrogates included.
std::string encoded(std::uint32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Plain text around the piece, so that it stands at every place of the
// blocks of 32 and words of 8 bytes the fast path reads, across their edges,
// at a text's start and at its end.
constexpr std::size_t places = 41;

std::string placed(const std::string& piece, std::size_t where)
{
    const std::string plain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::size_t before = where % places;
    const std::size_t after = (where / 7) % 3 == 0 ? 0 : places - before;
    return plain.substr(0, before) + piece + plain.substr(0, after);
}

// The fast path gives what the plain rules give, for every code point, every
// pair of bytes and texts of bytes drawn at random, wherever they stand. The
// parts are tests of their own, so that a loaded machine runs them side by side.
TEST(ShownText, FastPathKeepsThePlainRulesForChosenTexts)
{
    struct Case {
        const char* title;
        std::string text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"plain words", "Pilot Schmidt moves to squadron 11"},
        {"names in UTF-8",
         "Sch\xC3\xB6nberg J\xC3\xA9r\xC3\xB4me \xE2\x80\x93 \xE2\x80\x9Cnow\xE2\x80\x9D \xCE\xB1\xD0\xB6\xD7\x90"},
        {"a zero byte", std::string("ab\0cd", 5)},
        {"a lead cut at the end", "abcdefgh\xC3"},
        {"a lead before plain text", "\xC3" "abcdefghijk"},
        {"continuation bytes alone", "\x80\xBF\x80"},
        {"two leads", "\xC3\xC3\xA9"},
        {"a soft hyphen and C1 controls", "a\xC2\xAD\xC2\x9B\xC2\x85z"},
        {"marks that move text", "\xE2\x80\xAE\xE2\x81\xA6\xD8\x9C\xCD\x8F\xDB\x9D\xDC\x8F"},
        {"DEL and controls between words", "abcdefg\x7F" "abcdefg\x1F" "abcdefg\x01"},
    };
    for (const Case& c : cases)
        for (std::size_t where = 0; where < places; ++where) {
            const std::string text = placed(c.text, where);
            ASSERT_EQ(fast(text), plainly(text)) << c.title << " at " << where;
        }
}

// Every code point, surrogates and the last plane included, in four ranges.
class ShownTextCodePoints : public testing::TestWithParam<std::uint32_t> {};

TEST_P(ShownTextCodePoints, FastPathKeepsThePlainRules)
{
    constexpr std::uint32_t range = 0x110000 / 4;
    for (std::uint32_t c = GetParam() * range; c < (GetParam() + 1) * range; ++c) {
        const std::string text = placed(encoded(c), c);
        ASSERT_EQ(fast(text), plainly(text)) << "U+" << std::hex << c;
    }
}

INSTANTIATE_TEST_SUITE_P(Ranges, ShownTextCodePoints, testing::Values(0u, 1u, 2u, 3u));

// The characters the fast path takes on its own, at every place of a block.
TEST(ShownText, FastPathKeepsThePlainRulesWhereverItsOwnCharactersStand)
{
    for (const std::uint32_t first : {0x80u, 0x2000u})
        for (std::uint32_t c = first; c < first + 0x1000u; ++c)
            for (std::size_t where = 0; where < places; ++where) {
                const std::string text = placed(encoded(c), where) + encoded(c);
                ASSERT_EQ(fast(text), plainly(text)) << "U+" << std::hex << c << " at " << std::dec << where;
            }
}

TEST(ShownText, FastPathKeepsThePlainRulesForEveryPairOfBytes)
{
    for (int first = 0; first < 256; ++first)
        for (int second = 0; second < 256; ++second) {
            const std::string text =
                placed(std::string{static_cast<char>(first), static_cast<char>(second)}, first + second);
            ASSERT_EQ(fast(text), plainly(text)) << first << " " << second;
        }
}

// Bytes that often make or break a character: leads, continuations, controls.
TEST(ShownText, FastPathKeepsThePlainRulesForBytesDrawnAtRandom)
{
    const unsigned char likely[] = {0x00, 0x0A, 0x1B, 0x20, 0x41, 0x7E, 0x7F, 0x80, 0x8F, 0x9F, 0xA0,
                                    0xBF, 0xC0, 0xC2, 0xC3, 0xCD, 0xD8, 0xDF, 0xE0, 0xE2, 0xED, 0xEF,
                                    0xF0, 0xF3, 0xF4, 0xF5, 0xFF};
    std::mt19937 random(1252);
    for (int draw = 0; draw < 200000; ++draw) {
        std::string text(random() % 100, ' ');
        for (char& byte : text)
            byte = static_cast<char>(random() % 2 == 0 ? likely[random() % sizeof likely] : random() % 256);
        ASSERT_EQ(fast(text), plainly(text)) << "draw " << draw;
    }
}

} // namespace
