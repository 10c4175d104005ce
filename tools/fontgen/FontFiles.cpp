#include "FontFiles.h"

#include <stb/stb_image_write.h>

#include "toolrun/OutputFiles.h"

namespace fontgen {

namespace {

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::string*>(context);
    out->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

}  // namespace

std::string descriptionFileText() { return "charoffset 0\n"; }

bool addFontFiles(const BuiltFont& built, const std::string& folder, const std::string& baseName, OutputFiles& out,
                  std::string& error) {
    // Pages and description first, the font file last: where the names are taken one
    // after the other, a reader never finds a font whose pages are not there yet.
    for (size_t p = 0; p < built.pages.size(); ++p) {
        std::string png;
        if (!stbi_write_png_to_func(appendBytes, &png, built.pageWidth, built.pageHeight, 4, built.pages[p].data(),
                                    built.pageWidth * 4)) {
            error = built.font.pageNames[p] + ": PNG encoding failed";
            return false;
        }
        out.add(joinPath(folder, built.font.pageNames[p]), std::move(png));
    }
    out.add(joinPath(folder, baseName + ".cfg"), descriptionFileText());
    const std::vector<uint8_t> font = encodeBmFont(built.font);
    out.add(joinPath(folder, baseName + ".fnt"), std::string(font.begin(), font.end()));
    return true;
}

}  // namespace fontgen
