// imagegen --out FOLDER     draws the career menus' images into FOLDER
// imagegen --check FOLDER   fails when FOLDER's images differ from a fresh drawing
// imagegen --tiles --out FOLDER, --tiles --check FOLDER: the same for the
//                           level kit's placeholder tiles
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "ImageSet.h"
#include "TileSet.h"
#include "foundation/Log.h"
#include "platform/WholeFile.h"
#include "toolrun/OutputFiles.h"
#include "toolrun/ToolRun.h"

namespace {

// The decoder's reason for a PNG it refused, every byte of it. The one
// reason made of the file's own bytes, an unknown chunk's "XXXX PNG chunk not
// known", may hold a zero byte among the four of its type, which would end it
// there; every other reason it gives a PNG is longer than four bytes (only
// its GIF reader leaves an empty one).
std::string decoderReason()
{
    const char* reason = stbi_failure_reason();
    if (reason == nullptr)
        return std::string();
    const std::size_t length = std::strlen(reason);
    return length < 4 ? std::string(reason, std::strlen("XXXX PNG chunk not known")) : std::string(reason, length);
}

// Compares decoded pixels rather than file bytes, so another zlib version that
// packs the same picture differently still passes.
bool matches(const imagegen::Sheet& sheet, const std::string& folder)
{
    const std::string base = folder + "/" + sheet.getFileName();
    std::string png;
    std::string reason;
    // As the program reads a sheet: only a regular file, up to the largest it
    // reads, so that a pipe cannot hold the check nor a device feed it.
    if (!zel::WholeFile::read(base + ".png", zel::WholeFile::assetLimit, png, &reason)) {
        zel::Log::say(base, ".png: cannot be read: ", reason);
        return false;
    }
    if (png.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0) {
        zel::Log::say(base, ".png: not a PNG file");
        return false;
    }
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()),
                                                  static_cast<int>(png.size()), &width, &height, &channels, 0);
    if (!pixels) {
        zel::Log::say(base, ".png: cannot be decoded: ", decoderReason());
        return false;
    }
    const imagegen::Picture& picture = sheet.getPicture();
    const std::vector<std::uint8_t> expected = picture.toBytes(sheet.getChannels());
    bool same = width == picture.getWidth() && height == picture.getHeight() && channels == sheet.getChannels() &&
                std::memcmp(pixels, expected.data(), expected.size()) == 0;
    stbi_image_free(pixels);
    if (!same)
        zel::Log::say(base, ".png: differs from the generator's drawing; run the \"images\" target");
    std::string index;
    if (!zel::WholeFile::read(base + ".idx", zel::WholeFile::assetLimit, index, &reason)) {
        zel::Log::say(base, ".idx: cannot be read: ", reason);
        same = false;
    } else if (index != sheet.indexText()) {
        zel::Log::say(base, ".idx: differs from the generator's index; run the \"images\" target");
        same = false;
    }
    return same;
}

} // namespace

int main(int argc, char** argv)
{
    return ToolRun::run("imagegen", [&] {
        const bool tiles = argc == 4 && std::strcmp(argv[1], "--tiles") == 0;
        const int first = tiles ? 2 : 1;
        if (argc != first + 2 ||
            (std::strcmp(argv[first], "--out") != 0 && std::strcmp(argv[first], "--check") != 0)) {
            ToolRun::sayUsage(argc, argv, "imagegen", "[--tiles] --out FOLDER | [--tiles] --check FOLDER");
            return 2;
        }
        const bool check = std::strcmp(argv[first], "--check") == 0;
        const std::string folder = argv[first + 1];
        const std::vector<imagegen::Sheet> sheets =
            tiles ? std::vector<imagegen::Sheet>{imagegen::TileSet::build()} : imagegen::ImageSet::build();
        if (check) {
            bool allGood = true;
            for (const imagegen::Sheet& sheet : sheets)
                allGood = matches(sheet, folder) && allGood;
            return allGood ? 0 : 1;
        }
        // Every sheet and index of the set, or none: a picture with another's
        // index would cut the wrong rectangles.
        OutputFiles out;
        std::string error;
        for (const imagegen::Sheet& sheet : sheets)
            if (!sheet.addFiles(folder, out, error)) {
                zel::Log::say("imagegen: ", error);
                return 1;
            }
        if (!out.commit(error)) {
            zel::Log::say("imagegen: ", error);
            return 1;
        }
        return 0;
    });
}
