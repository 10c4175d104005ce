// Fuzz target: "vornsettings.ini" as the program reads it at start-up, and the
// simulator folder it names. The same file read twice gives the same settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzFiles.h"
#include "career/Configuration.h"
#include "foundation/Log.h"
#include "foundation/String.h"

namespace {

// The key of the file's first line with "=", as the reader would find it.
std::string firstKey(std::string_view bytes)
{
    const std::size_t equals = bytes.find('=');
    if (equals == std::string_view::npos)
        return "rof.directory";
    const std::size_t start = bytes.find_last_of("\r\n", equals);
    return std::string(bytes.substr(start == std::string_view::npos ? 0 : start + 1,
                                    equals - (start == std::string_view::npos ? 0 : start + 1)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzzfiles::ScratchFolder scratch("settingsfuzz");
    // Windows paths of the settings map into a prefix of the scratch folder.
    static const bool prepared = (zel::Log::disable(), ::setenv("WINEPREFIX", (scratch / "wine").c_str(), 1) == 0);
    (void)prepared;
    fuzzfiles::Inside inside(scratch.path);
    const std::string_view bytes = fuzzfiles::bytesOf(data, size);
    fuzzfiles::write(scratch / "vornsettings.ini", bytes);
    const zel::String key(firstKey(bytes));

    zel::String read[2][2];
    for (zel::String(&values)[2] : read) {
        Configuration::reset();
        Configuration::load("vornsettings.ini");
        values[0] = Configuration::get(key, "-");
        values[1] = Configuration::getRofDirectory();
    }
    Configuration::reset();
    if (read[0][0] != read[1][0] || read[0][1] != read[1][1])
        __builtin_trap();
    return 0;
}
