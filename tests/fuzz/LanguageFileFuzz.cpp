// Fuzz target: the language file reader and the filling of placeholders.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Log.h"
#include "foundation/String.h"
#include "layout/Language.h"

namespace {

// The reader opens "Language/" + code + ".txt" relative to the working folder,
// so each input becomes that file in a scratch folder. The fuzzer keeps its
// own relative paths: enter the folder only for one input. A crash happens
// inside it, so its input is written there, and the folder lies in the
// starting folder where it can be found.
class ScratchFolder {
public:
    ScratchFolder()
    {
        char start[4096];
        char pattern[] = "languagefuzzXXXXXX";
        if (::getcwd(start, sizeof start) == nullptr || ::mkdtemp(pattern) == nullptr)
            std::abort();
        path = std::string(start) + "/" + pattern;
        if (::mkdir((path + "/Language").c_str(), 0777) != 0)
            std::abort();
    }
    ~ScratchFolder()
    {
        std::remove((path + "/Language/fz.txt").c_str());
        ::rmdir((path + "/Language").c_str());
        ::rmdir(path.c_str());
    }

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
    static const bool quiet = (zel::Log::disable(), true);
    (void)quiet;
    Inside inside(scratch.getPath());

    std::FILE* file = std::fopen("Language/fz.txt", "wb");
    if (file == nullptr)
        std::abort();
    if (size > 0 && std::fwrite(data, size, 1, file) != 1)
        std::abort();
    std::fclose(file);

    zel::Language::readLanguage("fz");

    // Numbers the input may well hold, with arguments that bring placeholders
    // of their own, so replaced text is searched again.
    const int numbers[] = {0, 1, 2, 9, 10, 99, 1000, -1};
    for (const int number : numbers) {
        zel::Language::getText(number, "$2", "$3$1", "$4", "", "$$5", "$8", "$7", "$6");
    }
    return 0;
}
