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
    if (!writeBinaryFile(joinPath(folder, baseName + ".fnt"), encodeBmFont(built.font), error))
        return false;
    const std::string description = descriptionFileText();
    if (!writeBinaryFile(joinPath(folder, baseName + ".cfg"),
                         std::vector<uint8_t>(description.begin(), description.end()), error))
        return false;
    for (size_t p = 0; p < built.pages.size(); ++p) {
        std::vector<uint8_t> png;
        if (!stbi_write_png_to_func(appendBytes, &png, built.pageWidth, built.pageHeight, 4, built.pages[p].data(),
                                    built.pageWidth * 4)) {
            error = built.font.pageNames[p] + ": PNG encoding failed";
            return false;
        }
        if (!writeBinaryFile(joinPath(folder, built.font.pageNames[p]), png, error))
            return false;
    }
    return true;
}

}  // namespace fontgen
