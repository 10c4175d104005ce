// Fuzz target: the HTTP client's answer collection (received bytes in
// chunks, the caps, the status and body found in the headers).
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/String.h"
#include "online/HTTPResponse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte sets the chunk size, as a socket would cut the stream.
    if (size == 0)
        return 0;
    const std::size_t chunk = data[0] % 64 + 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    std::size_t left = size - 1;
    zel::HTTPResponse response;
    std::size_t kept = 0;
    while (left > 0) {
        const std::size_t n = left < chunk ? left : chunk;
        if (response.append(bytes, n))
            kept += n;
        else if (kept + n <= zel::HTTPResponse::limit && size - 1 <= zel::HTTPResponse::headLimit)
            __builtin_trap();
        bytes += n;
        left -= n;
    }
    const zel::String& answer = response.getText();
    if (static_cast<std::size_t>(answer.length()) != kept)
        __builtin_trap();
    for (const char c : answer.getText())
        if (static_cast<signed char>(c) < 32)
            __builtin_trap();
    if (response.getBodyStart() + response.getBodyLength() > kept)
        __builtin_trap();
    std::string why;
    response.isCutShort(why);
    return 0;
}
