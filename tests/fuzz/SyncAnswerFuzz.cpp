// Fuzz target: the sync handler's answer reader, its field value decoding,
// and the form encoding of what would be sent back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/String.h"
#include "online/HTTPRequest.h"
#include "online/SyncHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const zel::String answer(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<std::pair<zel::String, zel::String>> pieces;
    if (!zel::SyncHandler::readAnswer(answer, pieces))
        return 0;
    if (pieces.empty() || pieces.front().first.left(10) != "SYNC_START")
        __builtin_trap();
    for (const auto& piece : pieces) {
        const zel::String& key = piece.first;
        if (key.left(2) != "FV")
            continue;
        const zel::String decoded = zel::SyncHandler::decodeFieldValue(0, piece.second);
        if (decoded.length() != (piece.second.length() + 1) / 2)
            __builtin_trap();
        const zel::String sent = zel::SyncHandler::encodeFieldValue(0, decoded);
        const zel::String form = zel::HTTPRequest::encodeFormText(key.substring(5));
        (void)sent;
        (void)form;
    }
    return 0;
}
