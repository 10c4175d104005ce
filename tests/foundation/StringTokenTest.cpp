/*
 * Checks the ways zel::String takes a line apart: into key and value at its separator, into tokens
 * by index, into pieces at a delimiter, and into words with quoting. The methods differ in which
 * bytes separate, what quotes mean and whether empty pieces survive, and the tables set these
 * rules down. They also check the separator of what comes back, since it decides whether a piece
 * can be split again with getKey and getValue.
 */
#include "foundation/String.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zel::String;

namespace {

// Turns the pieces into plain strings so that whole vectors can be compared, and on the way checks
// that the pieces have an empty separator. split and splitQuoted are tested through it, so that
// check applies to both.
std::vector<std::string> texts(const std::vector<String>& pieces) {
    std::vector<std::string> out;
    for (const String& piece : pieces) {
        out.push_back(piece.getText());
        EXPECT_EQ(piece.getSeparator(), "") << piece.getText();
    }
    return out;
}

String withSeparator(const std::string& text, const std::string& separator) {
    String made(text);
    made.setSeparator(separator);
    return made;
}

// The split is at the first full match of the separator. If there is none, the key is the whole
// String with its separator kept and the value is empty. An empty separator does the reverse:
// empty key, whole text as value.
TEST(StringToken, KeyAndValue)
{
    const struct {
        const char* what;
        String line;
        std::string key;
        std::string keySeparator;
        std::string value;
    } cases[] = {
        {"empty separator", String("a=b"), "", "", "a=b"},
        {"not found keeps own separator", withSeparator("abc", "="), "abc", "=", ""},
        {"simple", withSeparator("speed=12", "="), "speed", "", "12"},
        {"leading separator", withSeparator("=rest", "="), "", "", "rest"},
        {"trailing separator", withSeparator("key=", "="), "key", "", ""},
        {"first occurrence only", withSeparator("a=b=c", "="), "a", "", "b=c"},
        {"several bytes", withSeparator("atx=btx=c", "tx="), "a", "", "btx=c"},
        {"partial separator is no match", withSeparator("atx b", "tx="), "atx b", "tx=", ""},
        {"blanks kept", withSeparator(" k = v ", "="), " k ", "", " v "},
        {"default String", String(), "", "=", ""},
    };
    for (const auto& c : cases) {
        const String key = c.line.getKey();
        const String value = c.line.getValue();
        EXPECT_EQ(key.getText(), c.key) << c.what;
        EXPECT_EQ(key.getSeparator(), c.keySeparator) << c.what;
        EXPECT_EQ(value.getText(), c.value) << c.what;
        EXPECT_EQ(value.getSeparator(), "") << c.what;
    }
    // As the separator survives a failed split, asking the result for its key again gives the same
    // text. With an empty separator the second call would return nothing.
    const String whole = withSeparator("abc", "=").getKey();
    EXPECT_EQ(whole.getKey(), "abc");
}

// Blanks and tabs separate tokens, and either kind of quote protects them until the same kind
// closes it. Blanks are dropped as long as the token has no bytes yet, even inside quotes, so "  x
// y" in quotes gives "x y". Quotes do not end a token: a'b c'd is the single token "ab cd".
TEST(StringToken, Tokens)
{
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"empty", "", {}},
        {"blanks and tabs only", " \t  \t", {}},
        {"words", "  one two\tthree  ", {"one", "two", "three"}},
        {"empty quotes make no token", "a \"\" b", {"a", "b"}},
        {"leading blanks in quotes lost", "\"  x y\"", {"x y"}},
        {"blanks kept once begun", "ab\" c\"", {"ab c"}},
        {"single quote inside double", "\"it's\" x", {"it's", "x"}},
        {"double quote inside single", "'say \"hi\"'", {"say \"hi\""}},
        {"quoted and unquoted touch", "a'b c'd e", {"ab cd", "e"}},
        {"unclosed quote runs to the end", "a \"b c\td ", {"a", "b c\td "}},
        {"key and value", "k=v x", {"k=v", "x"}},
    };
    for (const auto& c : cases) {
        const String line(c.text);
        // An ASSERT, because the loop below asks for tokens by index up to the expected count.
        ASSERT_EQ(line.getTokenCount(), static_cast<int>(c.tokens.size())) << c.what;
        // Index -1 asks for the number of tokens as text. That answer, like the one for an index
        // past the end, has an empty separator, while real tokens have "=" and can go straight to
        // getKey and getValue.
        EXPECT_EQ(line.getToken(-1), std::to_string(c.tokens.size())) << c.what;
        for (std::size_t i = 0; i < c.tokens.size(); ++i) {
            const String token = line.getToken(static_cast<int>(i));
            EXPECT_EQ(token.getText(), c.tokens[i]) << c.what << " #" << i;
            EXPECT_EQ(token.getSeparator(), "=") << c.what << " #" << i;
        }
        const String beyond = line.getToken(static_cast<int>(c.tokens.size()));
        EXPECT_TRUE(beyond.isEmpty()) << c.what;
        EXPECT_EQ(beyond.getSeparator(), "") << c.what;
        EXPECT_EQ(line.getToken(-1).getSeparator(), "") << c.what;
    }
    EXPECT_EQ(String("k=v x").getToken(0).getKey(), "k");
    EXPECT_EQ(String("k=v x").getToken(0).getValue(), "v");
}

// Empty pieces are kept, so n matches give n + 1 pieces and even empty text gives one. Matches do
// not overlap: "aaa" at "aa" leaves "" and "a". An empty delimiter returns the whole text as one
// piece.
TEST(StringToken, Split)
{
    const struct {
        std::string text;
        std::string delimiter;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a,,b", ",", {"a", "", "b"}},
        {"a,b,", ",", {"a", "b", ""}},
        {",a", ",", {"", "a"}},
        {"", ",", {""}},
        {"abc", ",", {"abc"}},
        {"aaa", "aa", {"", "a"}},
        {"k=v&x=&=y", "&", {"k=v", "x=", "=y"}},
        {"a--b--c", "--", {"a", "b", "c"}},
        {std::string("a\0b\0c", 5), std::string("\0", 1), {"a", "b", "c"}},
        {"abc", "", {"abc"}},
        {"", "", {""}},
    };
    for (const auto& c : cases) {
        String line(c.text);
        // Gives the source a separator so that texts() can show the pieces do not inherit it.
        line.setSeparator("=");
        EXPECT_EQ(texts(line.split(c.delimiter)), c.pieces) << c.text << " / " << c.delimiter;
    }
}

// Unlike getToken, a blank is the separator here but a tab is not, single quotes are plain text,
// and a double quote has meaning at the start of a word alone: ab"c d"e stays one word with its
// quotes. Empty words are dropped, quoted or not, except that a trailing blank or empty text
// leaves one empty word at the end.
TEST(StringToken, SplitQuoted)
{
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> words;
    } cases[] = {
        {"two blanks", "set  value", {"set", "value"}},
        {"trailing blank", "set value ", {"set", "value", ""}},
        {"empty quoted last word", "set \"\"", {"set"}},
        {"empty quoted middle word", "a \"\" b", {"a", "b"}},
        {"quoted blanks", "text \"hello big world\" end", {"text", "hello big world", "end"}},
        {"quote in the middle stays", "ab\"c d\"e", {"ab\"c d\"e"}},
        {"empty text", "", {""}},
        {"tab is no separator", "a\tb c", {"a\tb", "c"}},
        {"single quotes mean nothing", "'a b'", {"'a", "b'"}},
        {"lone quote", "\"", {}},
        {"leading blank", " a", {"a"}},
        {"quote then blank", "a\" b", {"a\" b"}},
        {"quoted word then text", "\"a\" b", {"a", "b"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(texts(String(c.text).splitQuoted()), c.words) << c.what;
    }
}

} // namespace
