// A log line against the same line written plainly to the same stream: the
// log adds its marker, time and tag, a level check and one look at each byte
// of the message for what it must escape (the goal is a ratio of about 1.0
// to 1.1 for plain text, and at most 1.3 for a line of names in UTF-8).
#include "foundation/Log.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include <unistd.h>

#include "BenchStatistics.h"
#include "BenchSupport.h"
#include "foundation/String.h"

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
// medians of a thousand lines each and of their ratio.
template <class Sink>
void logLineAgainstPlainWrite(benchmark::State& state, Sink& sink, const std::string& message)
{
    const zel::String tag("SyncHandler");
    const zel::String text(message);
    const std::string line = "d  123456 [SyncHandler] " + message + "\n";
    zel::Log::setTagMaxLevel(tag, 5);
    benchsupport::PairedTimes times;
    for (auto _ : state) {
        sink.empty();
        times.run([&] { plainLines(line); }, [&] { logLines(tag, text); });
    }
    state.counters["plain_ms"] = times.first();
    state.counters["log_ms"] = times.second();
    state.counters["ratio"] = times.secondOverFirst();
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

} // namespace
