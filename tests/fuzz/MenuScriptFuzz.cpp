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

namespace {

// Includes are opened relative to the working folder, so each input becomes
// "Menus/fz.ini" in a scratch folder that also holds a script including it
// back, for loops through two files. Entered only for one input, so the
// fuzzer's own relative paths stay valid.
class ScratchFolder {
public:
    ScratchFolder()
    {
        char start[4096];
        char pattern[] = "menuscriptfuzzXXXXXX";
        if (::getcwd(start, sizeof start) == nullptr || ::mkdtemp(pattern) == nullptr)
            std::abort();
        path = std::string(start) + "/" + pattern;
        if (::mkdir((path + "/Menus").c_str(), 0777) != 0)
            std::abort();
        write("Menus/back.ini", ".back:\ninclude Menus/fz.ini\nsetlayout back\n");
    }
    ~ScratchFolder()
    {
        std::remove((path + "/Menus/fz.ini").c_str());
        std::remove((path + "/Menus/back.ini").c_str());
        ::rmdir((path + "/Menus").c_str());
        ::rmdir((path + "/Vorn").c_str());
        ::rmdir(path.c_str());
    }

    void write(const std::string& name, const void* data = nullptr, std::size_t size = 0) const
    {
        std::FILE* file = std::fopen((path + "/" + name).c_str(), "wb");
        if (file == nullptr)
            std::abort();
        if (size > 0 && std::fwrite(data, size, 1, file) != 1)
            std::abort();
        std::fclose(file);
    }
    void write(const std::string& name, const char* text) const { write(name, text, std::string(text).size()); }

    const std::string& getPath() const { return path; }

private:
    std::string path;
};

class Inside {
public:
    explicit Inside(const std::string& folder)
    {
        char buffer[4096];
        if (::getcwd(buffer, sizeof buffer) == nullptr || ::chdir(folder.c_str()) != 0)
            std::abort();
        previous = buffer;
    }
    ~Inside()
    {
        if (::chdir(previous.c_str()) != 0)
            std::abort();
    }

private:
    std::string previous;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static ScratchFolder scratch;
    // The interpreter's messages go to standard output: thousands per second.
    static const bool quiet = (zel::Log::disable(), std::freopen("/dev/null", "w", stdout) != nullptr);
    (void)quiet;
    // Sync lines reach the real handler, whose preferences stay in the scratch
    // folder and in memory: no sync server is set, so nothing is sent.
    static const bool ownPrefs = (::setenv("APPDATA", scratch.getPath().c_str(), 1) == 0);
    (void)ownPrefs;
    zel::Preferences::setSaveSuspended(true);
    static zel::HandledMenu menu("FuzzMenu", false);
    Inside inside(scratch.getPath());
    scratch.write("Menus/fz.ini", data, size);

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
