#include "FontFiles.h"

#include <cstdio>

#include <stb/stb_image_write.h>

namespace fontgen {

namespace {

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

bool writeBinaryFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = path + ": cannot be opened for writing";
        return false;
    }
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = (std::fclose(file) == 0) && ok;
    if (!ok) {
        std::remove(path.c_str());
        error = path + ": write failed";
    }
    return ok;
}

std::string descriptionFileText() { return "charoffset 0\n"; }

bool writeFontFiles(const BuiltFont& built, const std::string& folder, const std::string& baseName,
                    std::string& error) {
    std::vector<std::string> written;
    auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = joinPath(folder, name);
        if (!writeBinaryFile(path, bytes, error))
            return false;
        written.push_back(path);
        return true;
    };
    // Pages and description first, the font file last: a reader never finds a font
    // whose pages are not there yet, and a failure takes the whole set away again.
    bool ok = true;
    for (size_t p = 0; ok && p < built.pages.size(); ++p) {
        std::vector<uint8_t> png;
        if (!stbi_write_png_to_func(appendBytes, &png, built.pageWidth, built.pageHeight, 4, built.pages[p].data(),
                                    built.pageWidth * 4)) {
            error = built.font.pageNames[p] + ": PNG encoding failed";
            ok = false;
        } else {
            ok = write(built.font.pageNames[p], png);
        }
    }
    const std::string description = descriptionFileText();
    ok = ok && write(baseName + ".cfg", std::vector<uint8_t>(description.begin(), description.end()));
    ok = ok && write(baseName + ".fnt", encodeBmFont(built.font));
    if (!ok)
        for (const std::string& path : written)
            std::remove(path.c_str());
    return ok;
}

}  // namespace fontgen
