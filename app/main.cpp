// The program's entry point: the engine's main loop with the career program
// as its application. The command line is ignored.
#include <string>

#include "application/LoopApplication.h"
#include "application/ZelLoop.h"
#include "foundation/AddressSanitizer.h"
#include "foundation/Log.h"
#include "platform/EndSignals.h"
#include "platform/FolderLock.h"
#include "platform/Path.h"
#include "platform/StandardStreams.h"
#include "platform/System.h"
#include "platform/Window.h"
#include "screens/ProgramData.h"
#include "screens/StartupFiles.h"
#include "screens/ZelApp.h"
#include "screens/ZelAppInfo.h"


#ifdef ZEL_ADDRESS_SANITIZER
#include <dlfcn.h>
#include <link.h>
#include <sanitizer/lsan_interface.h>
#include <vector>
#endif

namespace {

zel::LoopApplication* makeApp()
{
    return new ZelApp();
}

// The pages run without the user folder, but nothing of the run (settings, a
// career) can be kept: said once here, and each failed save says so again
// where the player sees it.
void sayUnmadeUserFolder()
{
    const std::string folder = zel::Path::toNative(zel::System::getDataFolder());
    std::string reason;
    if (zel::FolderLock::createFolders(folder, &reason))
        return;
    zel::Log::log("Vorn",
                  zel::String("The user folder ") + folder + " cannot be made (" +
                      (reason.empty() ? std::string("something that is not a folder stands in the way") : reason) +
                      "): no setting or career of this run can be kept. Set APPDATA or XDG_DATA_HOME to a "
                      "folder you can write in",
                  2);
}

// Run before any library's initialisers, among them SDL 1.2's, which loads
// SDL 2 and takes a while: a signal that comes meanwhile is noted, and ends
// the program once it can end in order; nothing they open takes the number
// of a closed standard stream.
void prepareProcessFirst(int, char**, char**)
{
    zel::StandardStreams::keepOpen();
    zel::EndSignals::catchAll();
}

__attribute__((section(".preinit_array"), used)) void (*const prepareProcess)(int, char**, char**) =
    &prepareProcessFirst;

#ifdef ZEL_ADDRESS_SANITIZER
// The leak check at exit tells a library's leaks by the library's name, and
// the suppressions leave out the GL and X libraries' own. A library SDL unloads
// on its way out (the GL driver) would take its name, and the globals that
// still hold its blocks, with it: in this build every library loaded now stays
// loaded until the process ends.
void keepLibrariesLoaded()
{
    std::vector<std::string> names;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* list) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                static_cast<std::vector<std::string>*>(list)->push_back(info->dlpi_name);
            return 0;
        },
        &names);
    for (const std::string& name : names)
        dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}
#endif

} // namespace

int main(int, char**)
{
    // Before anything is opened, taken or written: started elsewhere there is
    // nothing to show.
    if (!ProgramData::isInWorkingFolder())
        return 1;
    // The engine cannot ask the application itself: the user data folder
    // ("prefs.dat", the saves) is named after this.
    zel::System::setAppName(ZelAppInfo::getAppName());
    sayUnmadeUserFolder();
    // Held for the whole run, before anything reads or writes the folder.
    StartupFiles::takeUserFolder();
    zel::ZelLoop::setApplicationFactory(&makeApp);
    ZelApp::installEngineServices();
    // Not 0 when no window opened: the loop then ran no frame.
    const int code = zel::runMainLoop(0, 0);
    // Everything SDL and the GL driver started ends here, on this thread.
    // Left to exit, their threads ran on while the libraries' destructors
    // unloaded their code: SDL 1.2's unloads SDL 2, and ALSA with it, under
    // SDL's sound device watcher, which crashed the program now and then.
#ifdef ZEL_ADDRESS_SANITIZER
    keepLibrariesLoaded();
#endif
    zel::Window::closeAll();
#ifdef ZEL_ADDRESS_SANITIZER
    // The leak check stops every thread while it reads the memory, the main
    // thread doing none of that work: on a loaded machine it outlasted a
    // round of a signal's deadline, and a run that had ended in order was
    // ended by the signal. The end is in order by now: the check runs here,
    // with the deadline forgotten, instead of at exit.
    zel::EndSignals::clear();
    __lsan_do_leak_check();
#endif
    return code;
}
