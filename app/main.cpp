// The program's entry point. The career screens attach to the loop later;
// until then the start-up opens the letterboxed window, and the loop shows
// its blank frames and ends when the state machine finds no first state.
#include "foundation/Log.h"
#include "loop/LoopApplication.h"
#include "loop/State.h"
#include "loop/ZelLoop.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "render/ImageHandler.h"

namespace {

class StartUp : public zel::LoopApplication {
public:
    void initialize() override
    {
        zel::Log::setDefaultMaxLevel(7);
        zel::Log::setTagMaxLevel("Performance", 3);
        // Never deleted: the window lives until the process ends.
        zel::Window* window = new zel::Window(1024, 768, 32, false);
        window->setSimulatedResolution(true, 1024, 768, true);
        window->setCaption(zel::System::getAppName());
        zel::ImageHandler::setDefaultImageFlags(175);
        zel::State::setFadeSpeed(3.0f);
        zel::State::setScrollSpeed(5.0f);
    }
};

zel::LoopApplication* makeStartUp()
{
    return new StartUp();
}

} // namespace

int main(int, char**)
{
    zel::ZelLoop::setApplicationFactory(&makeStartUp);
    return zel::runMainLoop(0, 0);
}
