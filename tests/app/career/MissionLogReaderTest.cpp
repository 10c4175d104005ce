#include "career/MissionLogReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "MissionLogSplit.h"
#include "WorkingFolderFixture.h"
#include "career/MissionLogFiles.h"
#include "platform/HostileFiles.h"
#include "platform/TestSupport.h"
#include "support/LogCapture.h"

namespace {

using logsplit::FieldRecorder;
using logsplit::Split;
using logsplit::splitOf;

// The real log of the simulator.
const char* const realLog = ZEL_EXTERNAL_TESTDATA "/rof-log/missionReport(2017-03-10_23-26-10)[0].txt";

class ScanMode {
public:
    explicit ScanMode(bool fast) : saved(MissionLogReader::fastScan) { MissionLogReader::fastScan = fast; }
    ~ScanMode() { MissionLogReader::fastScan = saved; }

private:
    bool saved;
};

// Reads the log, splits its lines again and splits each of them once more on
// its own: all three must agree within one mode before the modes are compared.
Split readWith(bool fast, const std::string& base)
{
    ScanMode mode(fast);
    MissionLogReader reader;
    FieldRecorder recorder;
    EXPECT_TRUE(reader.read(base, recorder)) << base;
    const Split read = splitOf(reader, recorder);
    reader.splitAgain(recorder);
    EXPECT_EQ(splitOf(reader, recorder).pairs, read.pairs) << "split again, fast " << fast;
    EXPECT_EQ(recorder.lines, read.fields) << "split again, fast " << fast;

    MissionLogReader alone;
    for (const std::string& line : read.lines)
        alone.tokenizeLine(line);
    EXPECT_EQ(splitOf(alone, recorder).pairs, read.pairs) << "line by line, fast " << fast;
    return read;
}

// Lines of the usual words with now and then a byte that takes them another
// way (tab, quote, "(", zero byte, a run of blanks), of every length around
// the 16-, 64- and 128-byte steps of the scanners, with mixed line ends.
std::string randomLog(unsigned seed)
{
    std::mt19937 random(seed);
    const char* const keys[] = {"T",    "AType", "PID", "PLID", "ID",  "NAME", "TYPE", "COUNTRY", "aid",
                                "TID",  "DMG",   "BOTID", "POS", "Bul", "LONGERKEYNAME"};
    const char* const values[] = {"12", "3", "-1", "0.25", "62463", "00000050", "123456789", "Sopwith Camel",
                                  "O'Connor", "(1.0,2.0,3.0)", "POS(4,5)", "", "x"};
    const char rare[] = {'\t', '(', ')', '\'', '"', '#', '!', '\0', '\xC3', ' ', ':'};
    const char* const ends[] = {"\n", "\r\n", "\r", "\n\n", "\r\n\r\n"};
    std::string log;
    for (int l = 0; l < 4000; ++l) {
        const std::size_t length = random() % 3 == 0 ? 1 + random() % 260 : 56 + random() % 80;
        std::string line = random() % 12 == 0 ? " " : "";
        while (line.size() < length) {
            if (random() % 4 != 0)
                line += std::string(keys[random() % std::size(keys)]) + ":" + values[random() % std::size(values)];
            else
                line += "word" + std::to_string(random() % 100);
            if (random() % 20 == 0)
                line.insert(line.size() - random() % 3, 1, rare[random() % std::size(rare)]);
            line += random() % 15 == 0 ? "  " : (random() % 25 == 0 ? "\t" : " ");
        }
        line.resize(length);
        log += line + ends[random() % std::size(ends)];
    }
    return log;
}

// Waits until a change made now to a file in the folder takes a later change
// time than any the stamp saw.
bool changesShowAfter(const MissionLogFiles::Stamp& stamp, const std::string& folder)
{
    timespec latest{0, 0};
    for (const MissionLogFiles::FileStamp& file : stamp)
        if (std::make_pair(file.changeSeconds, file.changeNanoseconds) >
            std::make_pair(std::int64_t(latest.tv_sec), std::int64_t(latest.tv_nsec)))
            latest = {static_cast<time_t>(file.changeSeconds), static_cast<long>(file.changeNanoseconds)};
    return platformtest::changeTimePasses(folder, latest);
}

class MissionLogReaderTest : public WorkingFolderFixture {
protected:
    // The bytes as a log of three files, cut at two places inside it.
    std::string writeLog(const std::string& name, const std::string& bytes) const
    {
        const std::size_t cuts[] = {0, bytes.size() / 3 + 7, 2 * bytes.size() / 3 + 1, bytes.size()};
        for (int n = 0; n < 3; ++n)
            write(name + "[" + std::to_string(n) + "].txt", bytes.substr(cuts[n], cuts[n + 1] - cuts[n]));
        return folder + "/" + name + "[0].txt";
    }
};

// The block scans and bit masks against the plain splitter, as the simulator's
// wide scan is held to its portable one. On a build without the fast paths
// both reads take the plain splitter.
TEST_F(MissionLogReaderTest, FastAndPlainSplittersAgree)
{
    struct Case { const char* name; std::string base; std::size_t leastLines; };
    const Case cases[] = {
        {"real log", realLog, 350},
        {"random lines", writeLog("random", randomLog(1)), 4000},
        {"other random lines", writeLog("other", randomLog(2)), 4000},
    };
    for (const Case& c : cases) {
        const Split fast = readWith(true, c.base);
        const Split plain = readWith(false, c.base);
        ASSERT_GE(fast.lines.size(), c.leastLines) << c.name;
        ASSERT_EQ(plain.lines, fast.lines) << c.name;
        ASSERT_EQ(plain.pairs.size(), fast.pairs.size()) << c.name;
        ASSERT_EQ(plain.fields.size(), fast.fields.size()) << c.name;
        for (std::size_t i = 0; i < fast.lines.size(); ++i) {
            EXPECT_EQ(plain.pairs[i], fast.pairs[i]) << c.name << " [" << fast.lines[i] << "]";
            EXPECT_EQ(plain.fields[i], fast.fields[i]) << c.name << " [" << fast.lines[i] << "]";
        }
    }
}

// A base file that is no regular file, or a log past the bound, is not read:
// the reader says so at once and the listener hears nothing.
TEST_F(MissionLogReaderTest, HostileBaseFilesAreRefusedPromptly)
{
    const std::string base = folder + "/missionReport(x)[0].txt";
    hostile::expectRefusedPromptly(base, MissionLogReader::sizeLimit, [&] {
        MissionLogReader reader;
        FieldRecorder recorder;
        recorder.lines = {"untouched"};
        return !reader.read(base, recorder) && recorder.lines == std::vector<std::string>{"untouched"};
    });
}

// A continuation that is no regular file ends the log where the files before
// it end; one that takes the whole log past the bound refuses the log, which
// is never booked cut short.
TEST_F(MissionLogReaderTest, HostileContinuationsEndOrRefuseTheLog)
{
    const std::string first = "T:1 AType:12 ID:7 PID:-1\n";
    write("log[0].txt", first);
    write("log[2].txt", "T:3 AType:12 ID:9 PID:-1\n");
    const std::string base = folder + "/log[0].txt";
    const std::string second = folder + "/log[1].txt";
    for (const hostile::Kind& kind : {hostile::fifo, hostile::deviceLink, hostile::folder}) {
        ASSERT_TRUE(hostile::plant(kind, second, 0)) << kind.name;
        std::vector<std::string> lines;
        ASSERT_TRUE(hostile::returnsPromptly(
            [&] {
                MissionLogReader reader;
                FieldRecorder recorder;
                EXPECT_TRUE(reader.read(base, recorder)) << kind.name;
                lines = splitOf(reader, recorder).lines;
            },
            second))
            << kind.name;
        EXPECT_EQ(lines, std::vector<std::string>{"T:1 AType:12 ID:7 PID:-1"}) << kind.name;
    }
    // Together with the base file, one byte too many.
    ::unlink((folder + "/log[2].txt").c_str());
    ASSERT_TRUE(hostile::plant(hostile::overBound, second, MissionLogReader::sizeLimit - first.size()));
    MissionLogReader reader;
    FieldRecorder recorder;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(reader.read(base, recorder));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Mission log " + base + " not read: its files hold " +
                       std::to_string(MissionLogReader::sizeLimit + 1) + " bytes"),
              std::string::npos)
        << log;
    EXPECT_TRUE(recorder.lines.empty());
}

// A log read from a stamp is the files the stamp saw, at the paths it found
// them and as far as it saw them. A file whose bytes may have changed since
// the look refuses the log, promptly and said, rather than booking it cut
// short or mixed, whatever inode number the file system handed out; a file
// that only grew, as the simulator's log grows, is read as it was seen. A
// link put in a file's place is not followed, so whatever it names is never
// opened. Each change but one comes once the file system's clock has moved
// past the look, as it has between a look and a later change on a clock of
// fine ticks; on a clock of coarse ticks a change within the tick of the look
// could leave the times as seen.
TEST_F(MissionLogReaderTest, ALogIsReadAsItsStampSawIt)
{
    const std::string first = "T:1 AType:12 ID:7 PID:-1\n";
    const std::string base = folder + "/seen[0].txt";
    const std::string second = folder + "/seen[1].txt";
    const std::string kept = folder + "/seen[1].kept";
    const std::vector<std::string> both = {"T:1 AType:12 ID:7 PID:-1", "T:2 AType:12 ID:8 PID:-1"};
    const auto append = [](const std::string& path, const std::string& bytes) {
        const int file = ::open(path.c_str(), O_WRONLY | O_APPEND);
        const bool appended = file >= 0 && ::write(file, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        return ::close(file) == 0 && appended;
    };
    // In place, so the file keeps its inode whatever the file system does.
    const auto rewrite = [](const std::string& path, const std::string& bytes) {
        const int file = ::open(path.c_str(), O_WRONLY);
        const bool written = file >= 0 && ::pwrite(file, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size());
        return ::close(file) == 0 && written;
    };
    // Another file of the same size renamed over the second.
    const auto replace = [&] {
        write("other", "T:5 AType:12 ID:5 PID:-1\n");
        return ::rename((folder + "/other").c_str(), second.c_str()) == 0;
    };

    // A FIFO behind a link: opening it would show in its watch.
    const std::string watched = folder + "/watched";
    ASSERT_EQ(::mkfifo(watched.c_str(), 0600), 0);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, watched.c_str(), IN_OPEN), 0);
    const std::string changedSince = "its file " + second + ": it changed since the log was looked at";
    const std::string changedWhileRead = "its file " + base + " changed while the log was read";
    struct Change {
        const char* what;
        std::function<bool()> make;
        // What the log is read as, or what its refusal says after "not read: ".
        bool read;
        std::string said;
        // Once the base file is open.
        std::function<void()> during = nullptr;
        bool afterTheLook = true;
    };
    const Change changes[] = {
        {"a continuation appeared", [&] { write("seen[2].txt", "T:3 AType:12 ID:9 PID:-1\n"); return true; }, true, ""},
        {"grown", [&] { return append(second, "T:3 AType:12 ID:9 PID:-1\n"); }, true, ""},
        {"grown past what the log has left",
         [&] { return ::truncate(second.c_str(), MissionLogReader::sizeLimit - first.size() + 1) == 0; }, true, ""},
        {"the base file grown while it is read", [] { return true; }, true, "",
         [&] { ASSERT_TRUE(append(base, "T:3 AType:12 ID:9 PID:-1\n")); }},
        {hostile::fifo.name, [&] { return hostile::plant(hostile::fifo, second, 0); }, false,
         "its file " + second + ": " + hostile::fifo.reason},
        {hostile::deviceLink.name, [&] { return hostile::plant(hostile::deviceLink, second, 0); }, false,
         "its file " + second + ": " + hostile::deviceLink.reason},
        {hostile::folder.name, [&] { return hostile::plant(hostile::folder, second, 0); }, false,
         "its file " + second + ": " + hostile::folder.reason},
        // Its old inode kept, so that the file system cannot hand its number
        // out again: a larger file of that number could not be told from the
        // file grown.
        {"replaced by a larger file",
         [&] {
             return ::link(second.c_str(), kept.c_str()) == 0 &&
                    hostile::plant(hostile::overBound, second, MissionLogReader::sizeLimit - first.size());
         },
         false, changedSince},
        {"removed", [&] { return ::unlink(second.c_str()) == 0; }, false, "its file " + second + ": "},
        {"emptied", [&] { return ::truncate(second.c_str(), 0) == 0; }, false, "its file " + second + ": it is empty"},
        {"cut short", [&] { return ::truncate(second.c_str(), 10) == 0; }, false, changedSince},
        {"replaced by another file of its size, which may take its inode number", replace, false, changedSince},
        // At once after the look, with its old inode kept: its times may be
        // the ones seen on a clock of coarse ticks, its inode number is not.
        {"replaced at once by another file of its size",
         [&] { return ::link(second.c_str(), kept.c_str()) == 0 && replace(); }, false, changedSince, nullptr, false},
        {"rewritten in place at its size", [&] { return rewrite(second, "T:6 AType:12 ID:6 PID:-1\n"); }, false,
         changedSince},
        {"touched", [&] { return ::utimensat(AT_FDCWD, second.c_str(), nullptr, 0) == 0; }, false, changedSince},
        {"given other rights", [&] { return ::chmod(second.c_str(), 0640) == 0; }, false, changedSince},
        {"moved away and back",
         [&] {
             return ::rename(second.c_str(), kept.c_str()) == 0 && ::rename(kept.c_str(), second.c_str()) == 0;
         },
         false, changedSince},
        {"the base file cut short while it is read", [] { return true; }, false, changedWhileRead,
         [&] { ASSERT_EQ(::truncate(base.c_str(), 10), 0); }},
        {"the base file rewritten at its size while it is read", [] { return true; }, false, changedWhileRead,
         [&] { ASSERT_TRUE(rewrite(base, "T:9 AType:12 ID:9 PID:-1\n")); }},
        {"a link to a watched FIFO",
         [&] { return ::unlink(second.c_str()) == 0 && ::symlink(watched.c_str(), second.c_str()) == 0; }, false,
         "its file " + second + ": " + hostile::fifo.reason},
    };
    struct ChangingRecorder : FieldRecorder {
        std::function<void()> during;
        void beginLines() override
        {
            FieldRecorder::beginLines();
            if (during)
                during();
        }
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        for (const std::string& path : {second, kept, folder + "/seen[2].txt"}) {
            ::unlink(path.c_str());
            ::rmdir(path.c_str());
        }
        write("seen[0].txt", first);
        write("seen[1].txt", both[1] + "\n");
        const MissionLogFiles::Stamp stamp = MissionLogFiles::stampOf(base);
        ASSERT_EQ(stamp.size(), 3u);
        if (change.afterTheLook) {
            ASSERT_TRUE(changesShowAfter(stamp, folder));
        }
        ASSERT_TRUE(change.make());
        bool read = !change.read;
        std::vector<std::string> lines;
        testing::internal::CaptureStderr();
        const bool prompt = hostile::returnsPromptly(
            [&] {
                MissionLogReader reader;
                ChangingRecorder recorder;
                recorder.during = change.during;
                read = reader.read(base, stamp, recorder);
                lines = splitOf(reader, recorder).lines;
            },
            second);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(prompt);
        EXPECT_EQ(read, change.read) << log;
        if (change.read)
            EXPECT_EQ(lines, both);
        else
            EXPECT_NE(log.find("Mission log " + base + " not read: " + change.said), std::string::npos) << log;
    }
    char events[4096];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "the FIFO behind the link was opened";
    ::close(watch);
}

// Its progress lines carry the combat report's tag, which they always had,
// and the file lines name each file looked for, the one after the log's last
// too, which is not there; a name's bytes show escaped, as in every line.
TEST_F(MissionLogReaderTest, ProgressLinesCarryTheirTagsAndNameEachFileLookedFor)
{
    write("tag\x1Bged[0].txt", "T:1 AType:12 ID:7 PID:-1\n");
    write("tag\x1Bged[1].txt", "T:2 AType:12 ID:8 PID:-1\n");
    const std::string base = folder + "/tag\x1Bged[0].txt";
    const std::string shown = folder + "/tag\\x1Bged";
    zel::Log::setTagMaxLevel("CombatReport", 4);
    zel::Log::setTagMaxLevel("EntireFile", 4);
    MissionLogReader reader;
    FieldRecorder recorder;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(reader.read(base, recorder));
    const std::string log = testing::internal::GetCapturedStderr();
    zel::Log::setTagMaxLevel("CombatReport", 3);
    zel::Log::setTagMaxLevel("EntireFile", 3);
    const std::vector<std::string> progress = {"Base Filename: " + shown, "Appendix Filename: .txt",
                                               "Total Lines Read: 2"};
    EXPECT_EQ(testsupport::messagesOf(log, "CombatReport"), progress) << log;
    const std::vector<std::string> files = {"loadFile " + shown + "[0].txt", "appendFile " + shown + "[1].txt",
                                            "appendFile " + shown + "[2].txt"};
    EXPECT_EQ(testsupport::messagesOf(log, "EntireFile"), files) << log;
}

// The stamp changes with any file of the log, a continuation that appears
// among them, and only then. Each change comes once the file system's clock
// has moved past the last look: within its tick a change of rights or a move
// away and back leaves nothing a look can tell.
TEST_F(MissionLogReaderTest, StampFollowsEveryFileOfTheLog)
{
    const std::string base = writeLog("stamped", randomLog(3));
    const MissionLogFiles::Stamp first = MissionLogFiles::stampOf(base);
    ASSERT_EQ(first.size(), 4u) << "three files and the missing fourth";
    EXPECT_TRUE(MissionLogFiles::stampOf(base) == first);

    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"a continuation appears", [&] { write("stamped[3].txt", "T:9 AType:16\n"); }},
        {"the last one grows", [&] { write("stamped[3].txt", "T:9 AType:16\nT:10 AType:16\n"); }},
        {"a middle one is rewritten at its size",
         [&] {
             timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
             ::utimensat(AT_FDCWD, (folder + "/stamped[1].txt").c_str(), times, 0);
         }},
        {"a continuation is given other rights", [&] { ::chmod((folder + "/stamped[1].txt").c_str(), 0); }},
        {"a continuation is moved away and back",
         [&] {
             const std::string moved = folder + "/stamped[1].txt";
             ::rename(moved.c_str(), (moved + ".away").c_str());
             ::rename((moved + ".away").c_str(), moved.c_str());
         }},
        {"the base is replaced by a folder",
         [&] {
             ::unlink(base.c_str());
             ::mkdir(base.c_str(), 0700);
         }},
    };
    MissionLogFiles::Stamp before = first;
    for (const Change& change : changes) {
        ASSERT_TRUE(changesShowAfter(before, folder)) << change.what;
        change.make();
        const MissionLogFiles::Stamp now = MissionLogFiles::stampOf(base);
        EXPECT_FALSE(now == before) << change.what;
        before = now;
    }
}

} // namespace
