// Fuzz target: the sync handler's answer reader, its field value decoding,
// and the form encoding of what would be sent back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/String.h"
#include "online/HTTPRequest.h"
#include "online/SyncHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    bool first = true;
    const bool read = zel::SyncHandler::readAnswer(body, [&first, body](std::string_view key, std::string_view value) {
        // Every piece lies inside the body, the first at its start marker.
        if (key.data() < body.data() || value.data() + value.size() > body.data() + body.size())
            __builtin_trap();
        if (first && key.substr(0, 10) != "SYNC_START")
            __builtin_trap();
        first = false;
        if (key.substr(0, 2) != "FV")
            return;
        const zel::String raw{std::string(value)};
        const zel::String decoded = zel::SyncHandler::decodeFieldValue(0, raw);
        if (decoded.length() != (raw.length() + 1) / 2)
            __builtin_trap();
        const zel::String sent = zel::SyncHandler::encodeFieldValue(0, decoded);
        const zel::String form =
            zel::HTTPRequest::encodeFormText(zel::String(std::string(key.size() > 5 ? key.substr(5) : "")));
        (void)sent;
        (void)form;
    });
    if (read && first)
        __builtin_trap();
    return 0;
}
