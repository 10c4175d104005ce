// Fuzz target: the bitmap font reader and its spacing description file.
//
// An input is a font file and its description: two little-endian bytes give
// the length of the font part, the font bytes follow, and whatever remains is
// the description. Both are written into a scratch folder and read back by
// one font, whose answers are then checked against each other.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Log.h"
#include "foundation/String.h"
#include "support/ScratchFolder.h"
#include "widgets/Font.h"

namespace {

// A page may only be asked for inside the font's own folder. An empty page
// name names the folder itself, which no image reader opens.
bool staysInside(const std::string& path, const std::string& folder)
{
    if (path.compare(0, folder.size(), folder) != 0)
        return false;
    const std::string name = path.substr(folder.size());
    if (!name.empty() && (name[0] == '/' || name[0] == '\\'))
        return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const testsupport::ScratchFolder scratch("fontfuzzXXXXXX");
    static const bool quiet = (zel::Log::disable(), true);
    (void)quiet;
    if (size < 2)
        return 0;

    const std::size_t declared = data[0] | (static_cast<std::size_t>(data[1]) << 8);
    const std::size_t fontSize = declared < size - 2 ? declared : size - 2;
    if (scratch.path.empty())
        std::abort();
    const std::string folder = scratch.path + "/";
    const char* bytes = reinterpret_cast<const char*>(data);
    scratch.write("fz.fnt", std::string(bytes + 2, fontSize));
    scratch.write("fz.cfg", std::string(bytes + 2 + fontSize, size - 2 - fontSize));

    static int pagesAsked = 0;
    pagesAsked = 0;
    zel::Font::setPageLoader([&folder](const zel::String& path) -> zel::Bitmap* {
        if (!staysInside(path.getText(), folder))
            __builtin_trap();
        ++pagesAsked;
        return nullptr;
    });
    zel::Font font(zel::String(folder + "fz.fnt"));
    zel::Font::setPageLoader(nullptr);

    const int pages = font.getPageCount();
    const int chars = font.getCharCount();
    if (!font.isValid() && (pages != 0 || chars != 0 || pagesAsked != 0))
        __builtin_trap();
    if (font.isValid() && pagesAsked != pages)
        __builtin_trap();
    for (int i = 0; i < pages; ++i)
        font.getPage(static_cast<unsigned>(i));
    for (int i = 0; i < chars; ++i) {
        const zel::FontChar& record = font.getChar(i);
        if (record.page >= pages || record.id > zel::Font::maxCharId)
            __builtin_trap();
        const int index = font.getCharIndex(record.id);
        if (index < 0 || index >= chars || font.getChar(index).id != record.id)
            __builtin_trap();
    }
    // Read so that nothing is left out; the file's numbers may be any ints,
    // so they are summed as unsigned, which wraps.
    volatile unsigned sum = 0;
    for (int c = 0; c < 256; ++c) {
        const unsigned char code = static_cast<unsigned char>(c);
        const int index = font.getCharIndex(code);
        if (index < -1 || index >= chars)
            __builtin_trap();
        sum = sum + static_cast<unsigned>(font.getSingleCharOffset(code)) +
              static_cast<unsigned>(font.getSingleCharAdvance(code)) + static_cast<unsigned>(font.getWidthOfChar(code));
    }
    sum = sum + static_cast<unsigned>(font.getCharOffset()) + static_cast<unsigned>(font.getLineHeight());
    return 0;
}
