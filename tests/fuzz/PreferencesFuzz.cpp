// Fuzz target: "prefs.dat" as the preference store decodes it. Whatever table
// the bytes give encodes to bytes that decode to the same table and encode
// alike again.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "foundation/String.h"
#include "platform/Preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::map<zel::String, zel::String> table;
    zel::Preferences::decode(bytes, table);
    const std::string encoded = zel::Preferences::encode(table);
    if (encoded.size() > bytes.size() + 2 * table.size())
        __builtin_trap();
    std::map<zel::String, zel::String> again;
    zel::Preferences::decode(encoded, again);
    if (again != table || zel::Preferences::encode(again) != encoded)
        __builtin_trap();
    return 0;
}
