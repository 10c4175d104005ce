// The online services: the longest frame a hostile server can cause, against
// the request's own time-out, and the reading of a sync answer of 1,000
// fields, against one write of the preference store it ends with.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/Log.h"
#include "online/HTTPRequest.h"
#include "online/SyncHandler.h"
#include "online/TestServer.h"
#include "platform/Preferences.h"
#include "support/ScratchFolder.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int timeoutMs = 1000;

double milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The longest single update of one request against the server's mode.
void longestFrame(benchmark::State& state, const char* mode)
{
    onlinetest::TestServer::Options options;
    options.mode = mode;
    onlinetest::TestServer server(options);
    if (server.port() == 0) {
        state.SkipWithError("the test server did not start");
        return;
    }
    double longest = 0.0;
    for (auto _ : state) {
        zel::HTTPRequest request;
        request.setServer("127.0.0.1", server.port());
        request.setPath("/x.php");
        request.setConnectionTimeout(timeoutMs);
        request.setTotalTimeout(3 * timeoutMs);
        request.start();
        while (!request.isDone()) {
            const auto start = Clock::now();
            request.update();
            longest = std::max(longest, milliseconds(Clock::now() - start));
        }
    }
    state.counters["longest_ms"] = longest;
    state.counters["timeout_ms"] = timeoutMs;
    state.counters["longest_per_timeout"] = longest / timeoutMs;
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

// A scratch user data folder for the preference store, made once.
const std::string& scratch()
{
    static const testsupport::ScratchFolder folder("/tmp/zelbenchsyncXXXXXX");
    static const bool ownPrefs = !folder.path.empty() && ::setenv("APPDATA", folder.path.c_str(), 1) == 0;
    if (!ownPrefs)
        std::abort();
    return folder.path;
}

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
    const zel::String answer(thousandFieldAnswer(1));
    std::vector<std::pair<zel::String, zel::String>> pieces;
    for (auto _ : state) {
        zel::SyncHandler::readAnswer(answer, pieces);
        benchmark::DoNotOptimize(pieces.data());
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
