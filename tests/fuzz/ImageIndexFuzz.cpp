// Fuzz target: the image index file parser. Each input is the bytes of one
// index file, read into a registry of its own; what it declared must stay
// within the parser's bounds.
#include <cstddef>
#include <cstdint>

#include "foundation/Log.h"
#include "render/ImageHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        zel::Log::setTagMaxLevel("ImageHandler", 0);
        return true;
    }();
    (void)quiet;

    zel::ImageHandler handler;
    handler.parseIndexText(reinterpret_cast<const char*>(data), size);

    for (const auto& item : handler.getImages()) {
        if (!(item.first == item.second.name))
            __builtin_trap();
        if (item.second.frameTransforms.size() > static_cast<std::size_t>(zel::ImageHandler::maxAnimationFrames))
            __builtin_trap();
        // Every line adds at most one frame.
        if (item.second.frames.size() > size + 1)
            __builtin_trap();
    }
    for (const auto& item : handler.getImageGroups()) {
        if (item.first.isEmpty() || !(item.first == item.second.name))
            __builtin_trap();
        if (item.second.frameTransforms.size() > static_cast<std::size_t>(zel::ImageHandler::maxAnimationFrames))
            __builtin_trap();
    }
    return 0;
}
