#pragma once

#include <optional>
#include <string>

#include "application/LoopApplication.h"
#include "application/ZelLoop.h"
#include "foundation/Log.h"
#include "platform/Window.h"

#include "BenchDisplay.h"

namespace benchsupport {

// The repository, from this file's own path.
inline std::string sourceRoot()
{
    const std::string path = __FILE__;
    return path.substr(0, path.rfind("/bench/"));
}

// The main loop of a benchmark, started as the program starts it: a 1024 x 768
// window on a display of our own, the log quiet, the given first state. All of
// it is gone again at the end of the scope, a skipped benchmark included.
class BenchLoop {
public:
    // startUp, when given, runs right after the window is made.
    explicit BenchLoop(const char* firstState, void (*startUp)() = nullptr)
    {
        Display::ensure();
        zel::Log::disable();
        settings() = Settings{firstState, startUp};
        zel::ZelLoop::setApplicationFactory(&makeApplication);
        loop.emplace();
    }
    ~BenchLoop()
    {
        loop.reset();
        delete window();
        window() = nullptr;
        zel::ZelLoop::resetForTests();
        zel::Log::enable();
    }
    BenchLoop(const BenchLoop&) = delete;
    BenchLoop& operator=(const BenchLoop&) = delete;

    static zel::Window*& window()
    {
        static zel::Window* current = nullptr;
        return current;
    }
    static bool hasVideoMode() { return window() != nullptr && window()->hasVideoMode(); }

    void runFrames(int count)
    {
        for (int frame = 0; frame < count; ++frame)
            loop->runOneFrame();
    }
    zel::ZelLoop& get() { return *loop; }

private:
    struct Settings {
        const char* firstState = nullptr;
        void (*startUp)() = nullptr;
    };
    static Settings& settings()
    {
        static Settings current;
        return current;
    }

    class Application : public zel::LoopApplication {
    public:
        void initialize() override
        {
            window() = new zel::Window(1024, 768, 32, false);
            window()->setSimulatedResolution(true, 1024, 768, true);
            if (settings().startUp != nullptr)
                settings().startUp();
        }
        zel::String getFirstState() const override { return settings().firstState; }
    };
    static zel::LoopApplication* makeApplication() { return new Application(); }

    std::optional<zel::ZelLoop> loop;
};

} // namespace benchsupport
