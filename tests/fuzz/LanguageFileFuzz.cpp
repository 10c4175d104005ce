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
#include "support/ScopedWorkingFolder.h"
#include "support/ScratchFolder.h"

// The reader opens "Language/" + code + ".txt" relative to the working folder,
// so each input becomes that file in a scratch folder. The fuzzer keeps its
// own relative paths: enter the folder only for one input. A crash happens
// inside it, so its input is written there, and the folder lies in the
// starting folder where it can be found.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const testsupport::ScratchFolder scratch("languagefuzzXXXXXX");
    static const bool quiet = (zel::Log::disable(), true);
    (void)quiet;
    testsupport::ScopedWorkingFolder inside(scratch.path);
    if (scratch.path.empty() || !inside.entered())
        std::abort();
    scratch.write("Language/fz.txt", std::string(reinterpret_cast<const char*>(data), size));

    zel::Language::readLanguage("fz");

    // Numbers the input may well hold, with arguments that bring placeholders
    // of their own, so replaced text is searched again.
    const int numbers[] = {0, 1, 2, 9, 10, 99, 1000, -1};
    for (const int number : numbers) {
        zel::Language::getText(number, "$2", "$3$1", "$4", "", "$$5", "$8", "$7", "$6");
    }
    return 0;
}
