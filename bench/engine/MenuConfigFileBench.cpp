// Loading a 2,000-line menu script and running every one of its 100 blocks:
// time per line, for the load alone and for the load with every block run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "foundation/Log.h"
#include "menu/HandledMenu.h"
#include "menu/MenuConfigFile.h"

namespace {

const int scriptLines = 2000;
const int blockLines = 20;

// Lines of the kinds the program's scripts hold: definitions with several
// words, quoted texts, comments and a selector; every one well formed, so
// the run prints nothing.
const char* const bodies[] = {
    "layout.definewidget menuButton1 button",
    "layout.definewidgetposition 412 300",
    "layout.definewidgetsize 200 48",
    "layout.definewidgetimage \"button.png\" active over",
    "layout.definewidgettext \"New career\"",
    "# the button leads to the career hub",
    "theme.definewidgettextcolorargb menuButton1 FFFFFFFF over down",
    "setlocalflag intro on",
    "@ipad addwidget menuButton1 \"New career\" MenuNewCareer",
    "controller.addkey 32 cmbid_a",
};

std::string writeScript()
{
    char path[] = "/tmp/zelmenuscriptXXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0)
        std::abort();
    ::close(fd);
    std::string text;
    int line = 0;
    for (int block = 0; line < scriptLines; ++block) {
        text += ".block" + std::to_string(block) + ":\n";
        ++line;
        for (int i = 1; i < blockLines && line < scriptLines; ++i, ++line) {
            text += "  ";
            text += bodies[(block + i) % (sizeof bodies / sizeof bodies[0])];
            text += "\n";
        }
    }
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr || std::fwrite(text.data(), text.size(), 1, file) != 1)
        std::abort();
    std::fclose(file);
    return path;
}

void perLine(benchmark::State& state)
{
    state.counters["per_line"] =
        benchmark::Counter(scriptLines, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MenuScriptLoad(benchmark::State& state)
{
    zel::Log::disable();
    const std::string path = writeScript();
    for (auto _ : state) {
        zel::MenuConfigFile script;
        benchmark::DoNotOptimize(script.load(path.c_str()));
    }
    perLine(state);
    std::remove(path.c_str());
}
BENCHMARK(BM_MenuScriptLoad)->Unit(benchmark::kMicrosecond);

void BM_MenuScriptLoadAndRunEveryBlock(benchmark::State& state)
{
    zel::Log::disable();
    const std::string path = writeScript();
    zel::HandledMenu menu("BenchMenu", false);
    for (auto _ : state) {
        zel::MenuConfigFile script;
        script.load(path.c_str());
        for (int block = 0; block < script.getBlockCount(); ++block)
            benchmark::DoNotOptimize(script.runEvent(zel::String("block") + block, &menu));
    }
    perLine(state);
    std::remove(path.c_str());
}
BENCHMARK(BM_MenuScriptLoadAndRunEveryBlock)->Unit(benchmark::kMicrosecond);

} // namespace
