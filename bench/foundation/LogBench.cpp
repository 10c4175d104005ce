// A log line against the same line written plainly to the same stream: the
// log adds its marker, time and tag, a level check and one look at each byte
// of the message for what it must escape (the goal is a ratio of about 1.0
// to 1.1 for plain text, and at most 1.3 for a line of names in UTF-8, and
// for one of the program's own names converted from Windows-1252 on the way).
#include "foundation/Log.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include <unistd.h>

#include "BenchStatistics.h"
#include "BenchSupport.h"
#include "foundation/String.h"
#include "foundation/Windows1252.h"

namespace {

constexpr int linesPerStep = 1000;

// 300 characters of the kind a handler writes at level 5.
std::string plainMessage()
{
    std::string text = "Store answer key=installChk value=<13 bytes> ";
    while (text.size() < 300)
        text += "update(): wasAbleToConnect=1 isFinished=0 string=<343 bytes> ";
    text.resize(300);
    return text;
}

// 300 bytes of the program's names as the log shows them: 35 characters of
// two and three bytes among the ASCII, one in a word or two at a time.
std::string namesMessage()
{
    return "Pilot Friedrich-Karl von Sch\xC3\xB6nberg joins J\xC3\xA9r\xC3\xB4me Andr\xC3\xA9; G\xC3\xBCnther "
           "M\xC3\xBCller, Fran\xC3\xA7ois B\xC3\xA9gin and Ren\xC3\xA9 Fonck \xE2\x80\x93 SPA 103 \xE2\x80\x93 "
           "fly from Saint-\xC3\x89tienne; \xC3\x85ke \xC3\x98stergaard, Jos\xC3\xA9 N\xC3\xBA\xC3\xB1" "ez, "
           "K\xC3\xA4the D\xC3\xB6rfler, Zo\xC3\xAB \xC3\x96hl and \xC3\x89mile Th\xC3\xA9r\xC3\xA8se to Jasta "
           "11, Ro\xC3\xBC" "court \xE2\x80\x9Cnow\xE2\x80\x9D; L\xC3\xA9" "a J\xC3\xBCng, S\xC3\xB8r\xC3\xA9n "
           "\xC3\x86r\xC3\xB8, \xC3\x8D" "d\xC3\xA4!.";
}

// The same names in the program's own code page, as its name lists and
// career hold them: the text of namesMessage once converted.
std::string namesMessageInWindows1252()
{
    return "Pilot Friedrich-Karl von Sch\xF6nberg joins J\xE9r\xF4me Andr\xE9; G\xFCnther M\xFCller, "
           "Fran\xE7ois B\xE9gin and Ren\xE9 Fonck \x96 SPA 103 \x96 fly from Saint-\xC9tienne; \xC5ke "
           "\xD8stergaard, Jos\xE9 N\xFA\xF1" "ez, K\xE4the D\xF6rfler, Zo\xEB \xD6hl and \xC9mile "
           "Th\xE9r\xE8se to Jasta 11, Ro\xFC" "court \x93now\x94; L\xE9" "a J\xFCng, S\xF8r\xE9n "
           "\xC6r\xF8, \xCD" "d\xE4!.";
}

void plainLines(const std::string& line)
{
    for (int i = 0; i < linesPerStep; ++i) {
        std::cerr.write(line.data(), static_cast<std::streamsize>(line.size()));
        std::cerr.flush();
    }
}

void logLines(const zel::String& tag, const zel::String& text)
{
    for (int i = 0; i < linesPerStep; ++i)
        zel::Log::log(tag, text, 5);
}

// Each line's names converted as it is logged, as the program logs its own.
void logConvertedLines(const zel::String& tag, const std::string& windows1252)
{
    for (int i = 0; i < linesPerStep; ++i)
        zel::Log::log(tag, zel::Windows1252::toUtf8(windows1252), 5);
}

// Standard error goes to a file of its own while the object lives, as a log
// sent to a file does; emptied before each pair of steps, outside their times.
class StandardErrorToFile {
public:
    StandardErrorToFile() : saved(::dup(2))
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/logbench-XXXXXX";
        const int file = ::mkstemp(pattern.data());
        name = pattern;
        ::dup2(file, 2);
        ::close(file);
    }
    ~StandardErrorToFile()
    {
        ::dup2(saved, 2);
        ::close(saved);
        ::unlink(name.c_str());
    }
    StandardErrorToFile(const StandardErrorToFile&) = delete;
    StandardErrorToFile& operator=(const StandardErrorToFile&) = delete;

    void empty() const
    {
        if (::ftruncate(2, 0) != 0 || ::lseek(2, 0, SEEK_SET) != 0)
            std::abort();
    }

private:
    int saved;
    std::string name;
};

// Both in every iteration, so that a busy machine slows both alike: the
// medians of a thousand lines each and of their ratio. The plain line holds
// the message as the log shows it; logStep logs a thousand lines of it.
template <class Sink, class LogStep>
void againstPlainWrite(benchmark::State& state, Sink& sink, const std::string& shownMessage, LogStep logStep)
{
    const zel::String tag("SyncHandler");
    const std::string line = "d  123456 [SyncHandler] " + shownMessage + "\n";
    zel::Log::setTagMaxLevel(tag, 5);
    benchsupport::PairedTimes times;
    for (auto _ : state) {
        sink.empty();
        times.run([&] { plainLines(line); }, [&] { logStep(tag); });
    }
    state.counters["plain_ms"] = times.first();
    state.counters["log_ms"] = times.second();
    state.counters["ratio"] = times.secondOverFirst();
    state.counters["cpu_ratio"] = times.cpuSecondOverFirst();
}

template <class Sink>
void logLineAgainstPlainWrite(benchmark::State& state, Sink& sink, const std::string& message)
{
    const zel::String text(message);
    againstPlainWrite(state, sink, message, [&](const zel::String& tag) { logLines(tag, text); });
}

template <class Sink> void convertedLogLineAgainstPlainWrite(benchmark::State& state, Sink& sink)
{
    const std::string windows1252 = namesMessageInWindows1252();
    if (zel::Windows1252::toUtf8(windows1252) != namesMessage()) {
        state.SkipWithError("the Windows-1252 names are not those of the UTF-8 line");
        return;
    }
    againstPlainWrite(state, sink, namesMessage(),
                      [&](const zel::String& tag) { logConvertedLines(tag, windows1252); });
}

void BM_LogLineAgainstPlainWriteToAFile(benchmark::State& state)
{
    StandardErrorToFile file;
    logLineAgainstPlainWrite(state, file, plainMessage());
}
BENCHMARK(BM_LogLineAgainstPlainWriteToAFile)->Unit(benchmark::kMillisecond);

void BM_LogLineOfNamesAgainstPlainWriteToAFile(benchmark::State& state)
{
    StandardErrorToFile file;
    logLineAgainstPlainWrite(state, file, namesMessage());
}
BENCHMARK(BM_LogLineOfNamesAgainstPlainWriteToAFile)->Unit(benchmark::kMillisecond);

void BM_LogLineOfConvertedNamesAgainstPlainWriteToAFile(benchmark::State& state)
{
    StandardErrorToFile file;
    convertedLogLineAgainstPlainWrite(state, file);
}
BENCHMARK(BM_LogLineOfConvertedNamesAgainstPlainWriteToAFile)->Unit(benchmark::kMillisecond);

// Where a write costs least, the log's own work shows most.
struct NullSink {
    benchsupport::QuietStandardError quiet;
    void empty() const {}
};

void BM_LogLineAgainstPlainWriteToDevNull(benchmark::State& state)
{
    NullSink null;
    logLineAgainstPlainWrite(state, null, plainMessage());
}
BENCHMARK(BM_LogLineAgainstPlainWriteToDevNull)->Unit(benchmark::kMillisecond);

void BM_LogLineOfNamesAgainstPlainWriteToDevNull(benchmark::State& state)
{
    NullSink null;
    logLineAgainstPlainWrite(state, null, namesMessage());
}
BENCHMARK(BM_LogLineOfNamesAgainstPlainWriteToDevNull)->Unit(benchmark::kMillisecond);

void BM_LogLineOfConvertedNamesAgainstPlainWriteToDevNull(benchmark::State& state)
{
    NullSink null;
    convertedLogLineAgainstPlainWrite(state, null);
}
BENCHMARK(BM_LogLineOfConvertedNamesAgainstPlainWriteToDevNull)->Unit(benchmark::kMillisecond);

} // namespace
