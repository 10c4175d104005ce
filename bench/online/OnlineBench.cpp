// The online services: the longest frame each hostile peer can cause, against
// the request's own time-out and a 60 Hz frame; the memory a 1 MiB answer
// needs at its peak, against the answer's size; and the reading of a sync
// answer of 1,000 fields, against one write of the preference store it ends
// with.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "foundation/Log.h"
#include "online/AdHandler.h"
#include "online/HTTPRequest.h"
#include "online/SilentNameServer.h"
#include "online/SyncHandler.h"
#include "online/TestServer.h"
#include "platform/Preferences.h"
#include "support/Files.h"
#include "support/ScratchFolder.h"

// Every allocation of the program is counted, so a benchmark can read the
// peak of what one call held at once.
namespace {

std::atomic<std::size_t> heldBytes{0};
std::atomic<std::size_t> peakBytes{0};

// The size goes in front of the block, kept at the alignment new promises.
constexpr std::size_t header = alignof(std::max_align_t);

void* counted(std::size_t size)
{
    char* block = static_cast<char*>(std::malloc(size + header));
    if (block == nullptr)
        throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = size;
    const std::size_t now = heldBytes += size;
    std::size_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
    return block + header;
}

void uncounted(void* pointer)
{
    if (pointer == nullptr)
        return;
    char* block = static_cast<char*>(pointer) - header;
    heldBytes -= *reinterpret_cast<std::size_t*>(block);
    std::free(block);
}

} // namespace

void* operator new(std::size_t size)
{
    return counted(size);
}
void* operator new[](std::size_t size)
{
    return counted(size);
}
void operator delete(void* pointer) noexcept
{
    uncounted(pointer);
}
void operator delete[](void* pointer) noexcept
{
    uncounted(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept
{
    uncounted(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept
{
    uncounted(pointer);
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr int timeoutMs = 1000;
constexpr double frameMs = 1000.0 / 60.0;

double milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// A scratch folder for answer files and the preference store, made once.
const testsupport::ScratchFolder& scratch()
{
    static const testsupport::ScratchFolder folder("/tmp/zelbenchonlineXXXXXX");
    static const bool ownPrefs = !folder.path.empty() && ::setenv("APPDATA", folder.path.c_str(), 1) == 0;
    if (!ownPrefs)
        std::abort();
    return folder;
}

// One request against the peer, driven a frame at a time until it is done;
// the longest single update after the first. The first builds and signs the
// request, which is the request's own work: for the large body that makes a
// peer that never reads matter, it is reported apart.
double longestUpdate(const std::string& host, int port, bool bigPost, double& first)
{
    zel::HTTPRequest request;
    request.setServer(host.c_str(), port);
    request.setPath("/x.php");
    request.setConnectionTimeout(timeoutMs);
    request.setTotalTimeout(timeoutMs);
    if (bigPost) {
        request.setPost(true);
        request.addParameter("big", std::string(8u << 20, 'b'));
    }
    request.start();
    double longest = 0.0;
    for (bool firstUpdate = true; !request.isDone(); firstUpdate = false) {
        const auto start = Clock::now();
        request.update();
        const double took = milliseconds(Clock::now() - start);
        if (firstUpdate)
            first = std::max(first, took);
        else
            longest = std::max(longest, took);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return longest;
}

void report(benchmark::State& state, double longest, double first)
{
    state.counters["first_ms"] = first;
    state.counters["longest_ms"] = longest;
    state.counters["timeout_ms"] = timeoutMs;
    state.counters["longest_per_timeout"] = longest / timeoutMs;
    state.counters["longest_per_frame"] = longest / frameMs;
}

void longestFrame(benchmark::State& state, const char* mode, const std::string& response = std::string())
{
    zel::Log::disable();
    onlinetest::TestServer::Options options;
    options.mode = mode;
    if (!response.empty()) {
        options.answerFile = scratch() / (std::string("answer-") + mode);
        testsupport::writeFile(options.answerFile, response);
    }
    onlinetest::TestServer server(options);
    if (server.port() == 0) {
        state.SkipWithError("the test server did not start");
        return;
    }
    double longest = 0.0;
    double first = 0.0;
    for (auto _ : state)
        longest = std::max(longest, longestUpdate("127.0.0.1", server.port(), std::string(mode) == "noread", first));
    report(state, longest, first);
}

void BM_LongestFrameTrickle(benchmark::State& state)
{
    longestFrame(state, "trickle");
}
BENCHMARK(BM_LongestFrameTrickle)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LongestFrameSilent(benchmark::State& state)
{
    longestFrame(state, "silent");
}
BENCHMARK(BM_LongestFrameSilent)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LongestFrameNoRead(benchmark::State& state)
{
    longestFrame(state, "noread");
}
BENCHMARK(BM_LongestFrameNoRead)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LongestFrameReset(benchmark::State& state)
{
    longestFrame(state, "reset");
}
BENCHMARK(BM_LongestFrameReset)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LongestFrameShortBody(benchmark::State& state)
{
    longestFrame(state, "answer", "HTTP/1.0 200 OK\r\nContent-Length: 107520\r\n\r\n" + std::string(5120, 'x'));
}
BENCHMARK(BM_LongestFrameShortBody)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LongestFrameSilentNameServer(benchmark::State& state)
{
    zel::Log::disable();
    onlinetest::SilentNameServer names;
    double longest = 0.0;
    double first = 0.0;
    for (auto _ : state)
        longest = std::max(longest, longestUpdate("sync.invalid", 80, false, first));
    report(state, longest, first);
}
BENCHMARK(BM_LongestFrameSilentNameServer)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

constexpr std::size_t mebibyte = std::size_t(1) << 20;

// The peak of what the call held beyond what was held before it.
template <typename Call>
std::size_t peakOf(Call call)
{
    const std::size_t before = heldBytes.load();
    peakBytes = before;
    call();
    return peakBytes.load() - before;
}

void reportPeak(benchmark::State& state, std::size_t peak, std::size_t answerBytes, double longest)
{
    state.counters["answer_bytes"] = static_cast<double>(answerBytes);
    state.counters["peak_bytes"] = static_cast<double>(peak);
    state.counters["peak_per_answer"] = static_cast<double>(peak) / static_cast<double>(answerBytes);
    state.counters["frame_ms"] = longest;
}

// A sync answer of 1 MiB: "&" after "&" between the markers.
void BM_PeakOfSyncAnswerOfOneMiB(benchmark::State& state)
{
    scratch();
    zel::Log::disable();
    const std::string answer = "SYNC_START" + std::string(mebibyte - 18, '&') + "SYNC_END";
    zel::SyncHandler* handler = zel::SyncHandler::getInstance();
    std::size_t peak = 0;
    double longest = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        peak = std::max(peak, peakOf([handler, &answer] { handler->onAnswer(answer, "sync", true); }));
        longest = std::max(longest, milliseconds(Clock::now() - start));
    }
    reportPeak(state, peak, answer.size(), longest);
}
BENCHMARK(BM_PeakOfSyncAnswerOfOneMiB)->Iterations(3)->Unit(benchmark::kMillisecond);

// An advertising answer of 1 MiB: blank after blank after the marker.
void BM_PeakOfAdAnswerOfOneMiB(benchmark::State& state)
{
    scratch();
    zel::Log::disable();
    const zel::String answer(std::string("advanswer") + std::string(mebibyte - 9, ' '));
    std::size_t peak = 0;
    double longest = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        peak = std::max(peak, peakOf([&answer] { zel::AdHandler::parseAnswerText(answer); }));
        longest = std::max(longest, milliseconds(Clock::now() - start));
    }
    reportPeak(state, peak, static_cast<std::size_t>(answer.length()), longest);
}
BENCHMARK(BM_PeakOfAdAnswerOfOneMiB)->Iterations(3)->Unit(benchmark::kMillisecond);

std::string thousandFieldAnswer(int round)
{
    std::string answer = "HTTP/1.0 200 OK    SYNC_START";
    char piece[64];
    for (int i = 0; i < 1000; ++i) {
        std::snprintf(piece, sizeof piece, "&FVIH_field%04d=%d", i, round * 1000 + i);
        answer += piece;
    }
    return answer + "&SYNC_END";
}

zel::SyncHandler* handlerWithFields()
{
    scratch();
    zel::Log::disable();
    zel::SyncHandler* handler = zel::SyncHandler::getInstance();
    char id[32];
    for (int i = 0; i < 1000; ++i) {
        std::snprintf(id, sizeof id, "field%04d", i);
        zel::SyncHandler::registerField(id, 2, 1);
    }
    return handler;
}

void BM_SyncAnswer1000Fields(benchmark::State& state)
{
    zel::SyncHandler* handler = handlerWithFields();
    const std::string answers[2] = {thousandFieldAnswer(1), thousandFieldAnswer(2)};
    int round = 0;
    for (auto _ : state)
        handler->onAnswer(answers[round++ % 2], "sync", true);
    if (zel::SyncHandler::getField("field0999") != "1999" && zel::SyncHandler::getField("field0999") != "2999")
        state.SkipWithError("the answer was not applied");
}
BENCHMARK(BM_SyncAnswer1000Fields)->Unit(benchmark::kMicrosecond);

void BM_SyncAnswer1000FieldsParseOnly(benchmark::State& state)
{
    const std::string answer = thousandFieldAnswer(1);
    for (auto _ : state) {
        std::size_t pieces = 0;
        zel::SyncHandler::readAnswer(answer, [&pieces](std::string_view, std::string_view) { ++pieces; });
        benchmark::DoNotOptimize(pieces);
    }
}
BENCHMARK(BM_SyncAnswer1000FieldsParseOnly)->Unit(benchmark::kMicrosecond);

// The baseline: the one write of the same store that every answer ends with.
void BM_PreferenceWriteOfTheSameStore(benchmark::State& state)
{
    handlerWithFields()->onAnswer(thousandFieldAnswer(1), "sync", true);
    for (auto _ : state)
        zel::Preferences::flush();
}
BENCHMARK(BM_PreferenceWriteOfTheSameStore)->Unit(benchmark::kMicrosecond);

} // namespace
