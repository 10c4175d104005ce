// Fuzz target: the menu script reader with its includes, and running every
// block it finds through the interpreter's frame.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Log.h"
#include "foundation/String.h"
#include "menu/HandledMenu.h"
#include "menu/MenuConfigFile.h"
#include "platform/Preferences.h"
#include "support/ScopedWorkingFolder.h"
#include "support/ScratchFolder.h"

// Includes are opened relative to the working folder, so each input becomes
// "Menus/fz.ini" in a scratch folder that also holds a script including it
// back, for loops through two files. Entered only for one input, so the
// fuzzer's own relative paths stay valid.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const testsupport::ScratchFolder scratch("menuscriptfuzzXXXXXX");
    if (scratch.path.empty())
        std::abort();
    static const bool back =
        (scratch.write("Menus/back.ini", ".back:\ninclude Menus/fz.ini\nsetlayout back\n"), true);
    (void)back;
    // The interpreter's messages go to standard output: thousands per second.
    static const bool quiet = (zel::Log::disable(), std::freopen("/dev/null", "w", stdout) != nullptr);
    (void)quiet;
    // Sync lines reach the real handler, whose preferences stay in the scratch
    // folder and in memory: no sync server is set, so nothing is sent.
    static const bool ownPrefs = (::setenv("APPDATA", scratch.path.c_str(), 1) == 0);
    (void)ownPrefs;
    zel::Preferences::setSaveSuspended(true);
    static zel::HandledMenu menu("FuzzMenu", false);
    testsupport::ScopedWorkingFolder inside(scratch.path);
    if (!inside.entered())
        std::abort();
    scratch.write("Menus/fz.ini", std::string(reinterpret_cast<const char*>(data), size));

    zel::MenuConfigFile script;
    script.load("Menus/fz.ini");
    if (script.getLineCount() > 0) {
        (void)script.getLabel(script.getLineCount() - 1);
    }
    for (int block = 0; block < script.getBlockCount(); ++block) {
        if (script.getBlockStart(block) > script.getBlockEnd(block) + 1 ||
            script.getBlockEnd(block) >= script.getLineCount())
            __builtin_trap();
        const zel::String header = script.getBlockHeader(block);
        script.runEvent(header.substring(1, header.length() - 2), &menu);
    }
    return 0;
}
