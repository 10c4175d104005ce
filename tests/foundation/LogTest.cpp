#include "foundation/Log.h"

#include "foundation/String.h"
#include "foundation/TickSource.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::uint32_t ticks = 0;

// Runs before main, possibly before the log's own file is initialised.
const bool tagSetBeforeMain = (zel::Log::setTagMaxLevel("BeforeMain", 9), true);

std::uint32_t fixedTicks() { return ticks; }

// Log settings are process-wide and tag entries cannot be removed: each test
// uses tags of its own and the fixture restores the switch and the default.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ticks = 815;
        zel::TickSource::set(&fixedTicks);
        zel::Log::enable();
        zel::Log::setDefaultMaxLevel(3);
        saved = std::cerr.rdbuf(captured.rdbuf());
    }

    void TearDown() override
    {
        std::cerr.rdbuf(saved);
        zel::TickSource::set(nullptr);
        zel::Log::enable();
        zel::Log::setDefaultMaxLevel(3);
    }

    // The bytes written since the last call.
    std::string output()
    {
        std::string text = captured.str();
        captured.str("");
        return text;
    }

    std::ostringstream captured;
    std::streambuf* saved = nullptr;
};

struct LevelCase {
    int defaultMax;
    int level;
    const char* line;  // nullptr: nothing is written
};

TEST_F(LogTest, LevelFilterAndMarkers)
{
    const LevelCase cases[] = {
        {3, 1, "!! 815 [Bitmap] msg\n"},
        {3, 2, "!! 815 [Bitmap] msg\n"},
        {3, 3, " w 815 [Bitmap] msg\n"},
        {3, 4, nullptr},
        {3, 5, nullptr},
        {3, 0, "   815 [Bitmap] msg\n"},
        {3, -1, "   815 [Bitmap] msg\n"},
        {3, INT_MIN, "   815 [Bitmap] msg\n"},
        {7, 4, "   815 [Bitmap] msg\n"},
        {7, 5, "d  815 [Bitmap] msg\n"},
        {7, 6, "   815 [Bitmap] msg\n"},
        {7, 7, "   815 [Bitmap] msg\n"},
        {7, 8, nullptr},
        {INT_MAX, INT_MAX, "   815 [Bitmap] msg\n"},
        {-3, -2, nullptr},
        {-3, -3, "   815 [Bitmap] msg\n"},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "default " << c.defaultMax << ", level " << c.level);
        zel::Log::setDefaultMaxLevel(c.defaultMax);
        EXPECT_EQ(zel::Log::isLogged("Bitmap", c.level), c.line != nullptr);
        zel::Log::log("Bitmap", "msg", c.level);
        EXPECT_EQ(output(), c.line ? c.line : "");
    }
}

TEST_F(LogTest, LineLayout)
{
    struct Case {
        std::uint32_t ticks;
        zel::String tag;
        zel::String message;
        int level;
        std::string line;
    };
    const Case cases[] = {
        {0, "Menu", "opened", 2, "!! 0 [Menu] opened\n"},
        {4294967295u, "Menu", "late", 3, " w 4294967295 [Menu] late\n"},
        {12, "", "no tag", 1, "!! 12 [] no tag\n"},
        {12, "Menu", "", 1, "!! 12 [Menu] \n"},
        {7, "Menu", zel::String("value ") + 42, 3, " w 7 [Menu] value 42\n"},
        // A zero byte shows as any control byte does, and what follows it stays.
        {7, zel::String(std::string("Me\0nu", 5)), zel::String(std::string("ab\0cd", 5)), 1,
         "!! 7 [Me\\x00nu] ab\\x00cd\n"},
        {7, "Bitmap", zel::String("Cannot decode (") + std::string("\0IHD PNG chunk not known", 24) + ")", 2,
         "!! 7 [Bitmap] Cannot decode (\\x00IHD PNG chunk not known)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ticks = c.ticks;
        zel::Log::log(c.tag, c.message, c.level);
        EXPECT_EQ(output(), c.line);
    }
}

TEST_F(LogTest, TagLimitOverridesDefaultInBothDirections)
{
    zel::Log::setDefaultMaxLevel(7);
    zel::Log::setTagMaxLevel("Performance", 3);
    zel::Log::setTagMaxLevel("Chatty", 9);

    struct Case {
        const char* tag;
        int level;
        bool written;
    };
    const Case cases[] = {
        {"Performance", 3, true},  {"Performance", 4, false}, {"Performance", 5, false},
        {"performance", 5, true},  {"PERFORMANCE", 7, true},  {"Other", 4, true},
        {"Other", 5, true},        {"Chatty", 9, true},       {"Chatty", 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.tag << " " << c.level);
        EXPECT_EQ(zel::Log::isLogged(c.tag, c.level), c.written);
        zel::Log::log(c.tag, "x", c.level);
        EXPECT_EQ(output().empty(), !c.written);
    }

    // The entry stays when the default moves.
    zel::Log::setDefaultMaxLevel(1);
    EXPECT_TRUE(zel::Log::isLogged("Chatty", 9));
    EXPECT_FALSE(zel::Log::isLogged("Other", 2));
}

TEST_F(LogTest, TagEntryIsReplacedAndMatchedByTextOnly)
{
    zel::Log::setTagMaxLevel("Replaced", 6);
    EXPECT_TRUE(zel::Log::isLogged("Replaced", 6));
    zel::Log::setTagMaxLevel("Replaced", 1);
    EXPECT_FALSE(zel::Log::isLogged("Replaced", 2));
    EXPECT_TRUE(zel::Log::isLogged("Replaced", 1));

    // A tag with its own separator is the same tag.
    zel::String separated("Replaced");
    separated.setSeparator(':');
    EXPECT_FALSE(zel::Log::isLogged(separated, 2));

    // A tag differing only in a trailing byte is another tag.
    EXPECT_TRUE(zel::Log::isLogged(zel::String(std::string("Replaced\0", 9)), 2));
}

TEST_F(LogTest, DisabledWritesNothingAndKeepsSettings)
{
    zel::Log::setTagMaxLevel("Quiet", 5);
    zel::Log::disable();
    const int levels[] = {INT_MIN, 0, 1, 3, 5};
    for (int level : levels) {
        EXPECT_FALSE(zel::Log::isLogged("Quiet", level));
        EXPECT_FALSE(zel::Log::isLogged("Other", level));
        zel::Log::log("Quiet", "x", level);
        zel::Log::log("Other", "x", level);
    }
    EXPECT_EQ(output(), "");

    zel::Log::enable();
    EXPECT_TRUE(zel::Log::isLogged("Quiet", 5));
    EXPECT_FALSE(zel::Log::isLogged("Other", 5));
    zel::Log::log("Quiet", "back", 5);
    EXPECT_EQ(output(), "d  815 [Quiet] back\n");
}

TEST_F(LogTest, NothingGoesToStandardOutput)
{
    testing::internal::CaptureStdout();
    zel::Log::log("Stream", "to stderr", 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(output(), "!! 815 [Stream] to stderr\n");
}

// Standard error as a file on a disk that fills and is freed again.
class FillingBuffer : public std::stringbuf {
public:
    bool full = false;

protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        return full ? 0 : std::stringbuf::xsputn(text, count);
    }
    int_type overflow(int_type c) override { return full ? traits_type::eof() : std::stringbuf::overflow(c); }
};

// A line the stream could not take is lost, and only that one: the stream
// failed then, and a failed stream takes nothing until it is cleared.
TEST_F(LogTest, ALineLostToAFullDiskLeavesTheNextOnesWritten)
{
    FillingBuffer disk;
    std::cerr.rdbuf(&disk);
    disk.full = true;
    zel::Log::log("Disk", "lost", 1);
    disk.full = false;
    zel::Log::log("Disk", "after", 1);
    zel::Log::say("said ", 2);
    std::cerr.rdbuf(captured.rdbuf());
    EXPECT_EQ(disk.str(), "!! 815 [Disk] after\nsaid 2\n");
}

// Names and texts from files, listings, peers and the system reach lines:
// none of their bytes may end a line, move the cursor or drive a terminal.
// Printable text, UTF-8 included, shows as it is; every other byte as \xHH,
// in a tag, a message, a diagnostic line and lines written together alike.
TEST_F(LogTest, EveryByteALineMayNotShowIsEscaped)
{
    struct Case {
        const char* title;
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"printable", "Data\\Missions ~ {}", "Data\\Missions ~ {}"},
        {"line ends and a terminal command", "\n\x1B[2J\r", "\\x0A\\x1B[2J\\x0D"},
        {"a tab and DEL", "a\tb\x7F", "a\\x09b\\x7F"},
        {"UTF-8 of two, three and four bytes", "Dr.I \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
         "Dr.I \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a C1 command start", "\xC2\x9B" "31m", "\\xC2\\x9B31m"},
        {"a direction override", "\xE2\x80\xAE" "gpj", "\\xE2\\x80\\xAEgpj"},
        {"a line separator", "a\xE2\x80\xA8" "b", "a\\xE2\\x80\\xA8b"},
        {"an invisible tag", "\xF3\xA0\x81\x81", "\\xF3\\xA0\\x81\\x81"},
        // Each shows as nothing, so "ad" + one + "mob" reads as "admob".
        {"a soft hyphen, a Hangul filler and a variation selector", "ad\xC2\xAD\xE3\x85\xA4\xEF\xB8\x8Fmob",
         "ad\\xC2\\xAD\\xE3\\x85\\xA4\\xEF\\xB8\\x8Fmob"},
        {"a mark that formats the number after it", "\xD8\x80" "12", "\\xD8\\x8012"},
        {"bytes that are no UTF-8", "\xFF\xFE\x80", "\\xFF\\xFE\\x80"},
        {"an overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
        {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"a cut character", "\xE2\x82" "A \xE2\x82", "\\xE2\\x82A \\xE2\\x82"},
        {"zero bytes", std::string("\0a\0\0b\0", 6), "\\x00a\\x00\\x00b\\x00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        zel::Log::log("Escape", zel::String(c.text), 1);
        EXPECT_EQ(output(), "!! 815 [Escape] " + c.shown + "\n");
        zel::Log::log(zel::String(c.text), "m", 1);
        EXPECT_EQ(output(), "!! 815 [" + c.shown + "] m\n");
        zel::Log::say("Cannot load ", c.text, '.');
        EXPECT_EQ(output(), "Cannot load " + c.shown + ".\n");
        zel::Log::say("Cannot load ", zel::String(c.text), '.');
        EXPECT_EQ(output(), "Cannot load " + c.shown + ".\n");
        EXPECT_EQ(zel::Log::shown(c.text), c.shown);
        // Lines written together: a line end a text carries starts none.
        zel::Log::Lines lines;
        lines.add(c.text);
        lines.add(c.text, c.text);
        lines.write();
        EXPECT_EQ(output(), c.shown + "\n" + c.shown + c.shown + "\n");
    }
}

// Every byte value at every place of a text longer than the log's words of
// eight bytes: printable ASCII stays, any other byte alone is escaped.
TEST_F(LogTest, EveryByteIsJudgedAlikeWhereverItStands)
{
    const std::string plain = "abcdefghijklmnopqrstuvwxyz";
    for (int value = 0; value < 256; ++value) {
        const char byte = static_cast<char>(value);
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(value));
        const std::string shown = value >= 0x20 && value < 0x7F ? std::string(1, byte) : std::string(hex);
        for (std::size_t at = 0; at < plain.size(); ++at) {
            std::string text = plain;
            text[at] = byte;
            zel::Log::say(text);
            std::string expected = plain;
            expected.replace(at, 1, shown);
            ASSERT_EQ(output(), expected + "\n") << "byte " << value << " at " << at;
        }
    }
}

// A buffer that keeps what it is given until it is flushed.
class FlushedLines : public std::stringbuf {
public:
    std::string flushed;

protected:
    int sync() override
    {
        flushed += str();
        str("");
        return 0;
    }
};

// Every line reaches the stream whole and flushed, whether the stream
// flushes each write itself, as standard error does, or was told not to.
TEST_F(LogTest, EveryLineIsFlushed)
{
    for (const bool unitBuffered : {true, false}) {
        SCOPED_TRACE(unitBuffered ? "unit-buffered" : "buffered");
        FlushedLines buffer;
        std::streambuf* const previous = std::cerr.rdbuf(&buffer);
        const std::ios_base::fmtflags flags = std::cerr.flags();
        if (!unitBuffered)
            std::cerr.unsetf(std::ios_base::unitbuf);
        zel::Log::log("Flush", "line", 1);
        zel::Log::say("said");
        std::cerr.flags(flags);
        std::cerr.rdbuf(previous);
        EXPECT_EQ(buffer.flushed, "!! 815 [Flush] line\nsaid\n");
    }
}

// A standard error that does not wait (a pipe whose reader empties it
// slowly, shared with a program that set it so) is waited on when full: no
// line is lost or cut. A write it refused once left the stream failed, and
// every later line of the run was dropped.
TEST_F(LogTest, AStandardErrorThatDoesNotWaitLosesNoLine)
{
    std::cerr.rdbuf(saved);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
    std::fflush(stderr);
    const int previous = ::dup(2);
    ASSERT_GE(::dup2(ends[1], 2), 0);
    ::close(ends[1]);
    // Full before the first line, and emptied a byte at a time after it.
    const std::string filler(65536, 'f');
    std::size_t filled = 0;
    for (ssize_t count; (count = ::write(2, filler.data(), filler.size())) > 0;)
        filled += static_cast<std::size_t>(count);
    std::string read;
    std::thread reader([&] {
        for (char byte; ::read(ends[0], &byte, 1) == 1;)
            read += byte;
    });
    const std::string words(3000, 'w');
    std::string expected(filled, 'f');
    for (int line = 0; line < 100; ++line) {
        zel::Log::log("Waits", zel::String(words + std::to_string(line)), 1);
        expected += "!! 815 [Waits] " + words + std::to_string(line) + "\n";
    }
    // The last write end goes, and the reader sees the end.
    ::dup2(previous, 2);
    ::close(previous);
    reader.join();
    ::close(ends[0]);
    std::cerr.clear();
    std::clearerr(stderr);
    EXPECT_TRUE(read == expected) << read.size() << " bytes read of " << expected.size();
}

TEST_F(LogTest, TagSetDuringStaticInitialisationHolds)
{
    ASSERT_TRUE(tagSetBeforeMain);
    EXPECT_TRUE(zel::Log::isLogged("BeforeMain", 9));
    EXPECT_FALSE(zel::Log::isLogged("BeforeMain", 10));
}

} // namespace
