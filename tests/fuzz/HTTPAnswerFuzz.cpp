// Fuzz target: the HTTP client's answer collection (received bytes in
// chunks, the answer cap) and the log text made from an answer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/String.h"
#include "online/HTTPRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte sets the chunk size, as a socket would cut the stream.
    if (size == 0)
        return 0;
    const std::size_t chunk = data[0] % 64 + 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    std::size_t left = size - 1;
    zel::String answer;
    while (left > 0) {
        const std::size_t n = left < chunk ? left : chunk;
        if (!zel::HTTPRequest::appendAnswer(answer, bytes, n))
            __builtin_trap();
        bytes += n;
        left -= n;
    }
    if (static_cast<std::size_t>(answer.length()) != size - 1)
        __builtin_trap();
    for (const char c : answer.getText())
        if (static_cast<signed char>(c) < 32)
            __builtin_trap();
    static const std::vector<zel::String> secrets = {"installChk", "k"};
    const zel::String shown = zel::HTTPRequest::logText(answer, secrets);
    if (shown.length() > 203)
        __builtin_trap();
    return 0;
}
