// imagegen --out FOLDER     draws the career menus' images into FOLDER
// imagegen --check FOLDER   fails when FOLDER's images differ from a fresh drawing
// imagegen --tiles --out FOLDER, --tiles --check FOLDER: the same for the
//                           level kit's placeholder tiles
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "ImageSet.h"
#include "TileSet.h"
#include "foundation/Log.h"

namespace {

std::string readFile(const std::string& path, bool& ok)
{
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Compares decoded pixels rather than file bytes, so another zlib version that
// packs the same picture differently still passes.
bool matches(const imagegen::Sheet& sheet, const std::string& folder)
{
    const std::string base = folder + "/" + sheet.getFileName();
    bool ok = false;
    const std::string png = readFile(base + ".png", ok);
    if (!ok) {
        zel::Log::say(base, ".png: missing");
        return false;
    }
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()),
                                                  static_cast<int>(png.size()), &width, &height, &channels, 0);
    if (!pixels) {
        // The decoder's reason may carry the file's own bytes (a chunk type).
        zel::Log::say(base, ".png: cannot be decoded: ", stbi_failure_reason());
        return false;
    }
    const imagegen::Picture& picture = sheet.getPicture();
    const std::vector<std::uint8_t> expected = picture.toBytes(sheet.getChannels());
    bool same = width == picture.getWidth() && height == picture.getHeight() && channels == sheet.getChannels() &&
                std::memcmp(pixels, expected.data(), expected.size()) == 0;
    stbi_image_free(pixels);
    if (!same)
        zel::Log::say(base, ".png: differs from the generator's drawing; run the \"images\" target");
    const std::string index = readFile(base + ".idx", ok);
    if (!ok || index != sheet.indexText()) {
        zel::Log::say(base, ".idx: ", ok ? "differs from the generator's index; run the \"images\" target" : "missing");
        same = false;
    }
    return same;
}

} // namespace

int main(int argc, char** argv)
{
    const bool tiles = argc == 4 && std::strcmp(argv[1], "--tiles") == 0;
    const int first = tiles ? 2 : 1;
    if (argc != first + 2 || (std::strcmp(argv[first], "--out") != 0 && std::strcmp(argv[first], "--check") != 0)) {
        std::fprintf(stderr, "usage: imagegen [--tiles] --out FOLDER | [--tiles] --check FOLDER\n");
        return 2;
    }
    const bool check = std::strcmp(argv[first], "--check") == 0;
    const std::string folder = argv[first + 1];
    const std::vector<imagegen::Sheet> sheets =
        tiles ? std::vector<imagegen::Sheet>{imagegen::TileSet::build()} : imagegen::ImageSet::build();
    bool allGood = true;
    for (const imagegen::Sheet& sheet : sheets) {
        if (check) {
            allGood = matches(sheet, folder) && allGood;
            continue;
        }
        std::string error;
        if (!sheet.write(folder, error)) {
            zel::Log::say(error);
            allGood = false;
        }
    }
    return allGood ? 0 : 1;
}
