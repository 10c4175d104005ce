// Fuzz target: Wine's registry file as the registry reader takes it: the
// program's own queries, and one for the first key and value the input names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzFiles.h"
#include "foundation/String.h"
#include "platform/Registry.h"

namespace {

// The text between the first pair of the delimiters at or after from, with
// doubled backslashes made single as the file escapes them; "" when none.
std::string between(std::string_view bytes, char open, char close, std::size_t& from)
{
    const std::size_t start = bytes.find(open, from);
    const std::size_t end = start == std::string_view::npos ? start : bytes.find(close, start + 1);
    if (end == std::string_view::npos)
        return std::string();
    from = end + 1;
    std::string text;
    for (std::size_t i = start + 1; i < end; ++i) {
        text += bytes[i];
        if (bytes[i] == '\\' && i + 1 < end && bytes[i + 1] == '\\')
            ++i;
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzzfiles::ScratchFolder prefix("registryfuzz");
    static const bool prepared = ::setenv("WINEPREFIX", prefix.path.c_str(), 1) == 0;
    (void)prepared;
    const std::string_view bytes = fuzzfiles::bytesOf(data, size);
    fuzzfiles::write(prefix / "system.reg", bytes);

    std::size_t at = 0;
    const std::string key = between(bytes, '[', ']', at);
    const std::string value = between(bytes, '"', '"', at);
    zel::Registry::getMachineString(zel::String(key), zel::String(value));
    zel::Registry::getMachineString(
        "SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
        "{1101370E-0BBC-4939-8037-2AED92A5C15C}_is1",
        "InstallLocation");
    zel::Registry::getMachineString("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "ProductId");
    zel::Registry::getMachineString(zel::String(key), zel::String(""));
    return 0;
}
