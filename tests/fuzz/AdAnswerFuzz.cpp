// Fuzz target: the advertising handler's configuration answer reader, which
// stores what the answer carries in the preference store.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "foundation/Log.h"
#include "foundation/String.h"
#include "online/AdHandler.h"
#include "platform/Preferences.h"
#include "support/ScratchFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The store lives in a scratch folder; an answer names at most twenty
    // records and one interval, so it stays small however many inputs run.
    static const testsupport::ScratchFolder folder("/tmp/adanswerfuzzXXXXXX");
    static const bool ready = [] {
        if (folder.path.empty())
            std::abort();
        ::setenv("APPDATA", folder.path.c_str(), 1);
        zel::Log::disable();
        return true;
    }();
    (void)ready;
    zel::Preferences::setSaveSuspended(true);
    const zel::String answer(std::string(reinterpret_cast<const char*>(data), size));
    zel::AdHandler::parseAnswerText(answer);
    return 0;
}
