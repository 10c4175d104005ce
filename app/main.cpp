// The program's entry point: the engine's main loop with the career program
// as its application. The command line is ignored.
#include "application/LoopApplication.h"
#include "application/ZelLoop.h"
#include "platform/System.h"
#include "screens/ZelApp.h"
#include "screens/StartupFiles.h"
#include "screens/ZelAppInfo.h"

namespace {

zel::LoopApplication* makeApp()
{
    return new ZelApp();
}

} // namespace

int main(int, char**)
{
    // The engine cannot ask the application itself: the user data folder
    // ("prefs.dat", the saves) is named after this.
    zel::System::setAppName(ZelAppInfo::getAppName());
    // Held for the whole run, before anything reads or writes the folder.
    StartupFiles::takeUserFolder();
    zel::ZelLoop::setApplicationFactory(&makeApp);
    ZelApp::installEngineServices();
    return zel::runMainLoop(0, 0);
}
