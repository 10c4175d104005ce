// Fuzz target: "Language/langcodes.dat", the table from the system's locale
// number to a language code, read for a few locales.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzFiles.h"
#include "foundation/String.h"
#include "platform/System.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzzfiles::ScratchFolder scratch("langcodesfuzz");
    fuzzfiles::Inside inside(scratch.path);
    fuzzfiles::write(scratch / "Language/langcodes.dat", fuzzfiles::bytesOf(data, size));
    for (const char* locale : {"C", "de_DE.UTF-8", "fr_CA", "en_NZ"}) {
        ::setenv("LC_ALL", locale, 1);
        if (zel::System::getLanguage().isEmpty())
            __builtin_trap();
    }
    return 0;
}
