// A frame of the main loop showing 50 labelled buttons (images from the
// registry, text in a program font, each updated and drawn as a menu does it)
// against the same frame with no widget, in one run on the same display.
#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "loop/State.h"
#include "platform/Window.h"
#include "render/Canvas.h"
#include "render/ImageHandler.h"
#include "widgets/FontHandler.h"
#include "widgets/Widget.h"

#include "BenchLoop.h"
#include "support/BmpWriter.h"
#include "support/ScratchFolder.h"

namespace {

// A 128 x 32 button bitmap (24-bit BMP, a lighter border) with its index.
std::string writeButtonBitmap()
{
    static std::string bitmap;
    if (!bitmap.empty())
        return bitmap;
    static const testsupport::ScratchFolder folder;
    if (folder.path.empty())
        std::abort();
    bitmap = folder / "button.bmp";
    testsupport::writeBmp24(bitmap, 128, 32, [](int column, int row) {
        const bool border = row < 2 || row >= 32 - 2 || column < 2 || column >= 128 - 2;
        return border ? testsupport::Bgr{220, 220, 220} : testsupport::Bgr{120, 80, 40};
    });
    std::FILE* out = std::fopen((folder / "button.idx").c_str(), "wb");
    std::fputs("image=benchButton\ndims=0 0 128 32\n", out);
    std::fclose(out);
    return bitmap;
}

// Fills the frame black, then updates and draws its widgets as a menu does.
class ButtonsState : public zel::State {
public:
    explicit ButtonsState(int count) : zel::State("Buttons", 0)
    {
        zel::ImageHandler::getInstance()->loadBitmap(writeButtonBitmap().c_str(), 2, 1, 1.0f);
        const std::string fontFile = benchsupport::sourceRoot() + "/data/Fonts/DejaVuSans-14.fnt";
        zel::Font* font = zel::FontHandler::getFont(fontFile.c_str());
        for (int i = 0; i < count; ++i) {
            auto widget = std::make_unique<zel::Widget>(20 + (i % 5) * 200, 20 + (i / 5) * 72, 128, 32, font,
                                                        zel::String("Button ") + i, 0xFFFFFFFFu, nullptr);
            widget->setName(zel::String("menuButton") + i);
            widget->setActiveImage("benchButton", -1, false);
            widget->setOverImage("benchButton", -1, false);
            widget->setOverImageColorARGB(0xFFFFD080u);
            widget->setOwnerState(this);
            widgets.push_back(std::move(widget));
        }
    }
    void render() override
    {
        benchsupport::BenchLoop::window()->getCanvas()->fillOpaque(0);
        for (auto& widget : widgets) {
            widget->update();
            widget->setAlpha(getAlpha255());
            widget->render();
        }
    }
    void update() override {}
    void reset() override {}
    void onFirstEnter() override {}
    void onEnter() override {}
    void onEntered() override {}
    void onLeaving() override {}
    void onLeave() override {}
    void onPause() override {}
    void onContinue() override {}
    void onEvent(zel::Widget*, int) override {}

private:
    std::vector<std::unique_ptr<zel::Widget>> widgets;
};

// Argument: the number of widgets; 0 is the empty frame.
void BM_FrameWithWidgets(benchmark::State& state)
{
    benchsupport::BenchLoop loop("Buttons");
    if (!loop.hasVideoMode()) {
        state.SkipWithError("no video mode");
        return;
    }
    ButtonsState buttons(static_cast<int>(state.range(0)));
    // Past the blank frames, the first state's start and the first uploads.
    loop.runFrames(30);
    for (auto _ : state)
        loop.get().runOneFrame();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameWithWidgets)->Arg(0)->Arg(50)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
