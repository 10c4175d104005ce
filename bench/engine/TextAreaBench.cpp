// Laying out a 1,000-byte text in a text area with three fonts of the
// program (DejaVu Sans 32, 24 and 18): the first two are too tall for the
// area, so every layout wraps the text three times. For comparison, the same
// text when the first font already fits, and a single line built alone.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/Log.h"
#include "widgets/Font.h"
#include "widgets/FontHandler.h"
#include "widgets/Text.h"
#include "widgets/TextArea.h"

namespace {

std::string fontPath(const char* name)
{
    const std::string here = __FILE__;
    return here.substr(0, here.rfind("/bench/")) + "/data/Fonts/" + name + ".fnt";
}

// Words of squadron reports, repeated up to exactly 1,000 bytes.
std::string thousandBytes()
{
    const char* words[] = {"Lieutenant", "Dubois", "shot", "down", "an", "Albatros", "over", "Verdun", "on",
                           "the", "morning", "of", "12", "March", "1916,", "his", "fifth", "victory;",
                           "squadron", "moved", "to", "Cachy", "two", "days", "later."};
    std::string text;
    for (std::size_t i = 0; text.size() < 1000; ++i) {
        if (!text.empty())
            text += ' ';
        text += words[i % (sizeof words / sizeof words[0])];
    }
    text.resize(1000);
    return text;
}

void layOut(benchmark::State& state, int height, zel::Font* expected)
{
    zel::Log::disable();
    zel::Font* big = zel::FontHandler::getFont(zel::String(fontPath("DejaVuSans-32")));
    zel::Font* medium = zel::FontHandler::getFont(zel::String(fontPath("DejaVuSans-24")));
    zel::Font* small = zel::FontHandler::getFont(zel::String(fontPath("DejaVuSans-18")));
    const zel::String text(thousandBytes());

    zel::TextArea area(big, text);
    area.setFont(medium, 1);
    area.setFont(small, 2);
    area.setSize(600, height);
    for (auto _ : state) {
        area.setText(text);
        area.internalUpdate();
        benchmark::DoNotOptimize(area.getLines().data());
    }
    const zel::Font* want = expected ? expected : big;
    if (area.getCurrentFont() != want)
        state.SkipWithError("the area did not end with the expected font");
    state.counters["lines"] = static_cast<double>(area.getLines().size());
    zel::Log::enable();
}

void BM_TextAreaThreeFonts(benchmark::State& state)
{
    layOut(state, 400, zel::FontHandler::getFont(zel::String(fontPath("DejaVuSans-18"))));
}
BENCHMARK(BM_TextAreaThreeFonts)->Unit(benchmark::kMicrosecond);

void BM_TextAreaFirstFontFits(benchmark::State& state)
{
    layOut(state, 2000, nullptr);
}
BENCHMARK(BM_TextAreaFirstFontFits)->Unit(benchmark::kMicrosecond);

void BM_TextLineThousandBytes(benchmark::State& state)
{
    zel::Log::disable();
    zel::Font* font = zel::FontHandler::getFont(zel::String(fontPath("DejaVuSans-18")));
    const zel::String text(thousandBytes());
    zel::Text line(font, "");
    for (auto _ : state) {
        line.setText(text);
        benchmark::DoNotOptimize(line.getWidth());
    }
    zel::Log::enable();
}
BENCHMARK(BM_TextLineThousandBytes)->Unit(benchmark::kMicrosecond);

} // namespace
