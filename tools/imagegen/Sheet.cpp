/*
 * Joins one picture with the list of named rectangles cut from it, and turns both into file
 * contents. Callers draw through getPicture and record rectangles separately; nothing here checks
 * that these fit the picture or each other. PNG and index are produced from the current state on
 * request, so drawing and recording must be finished before addFiles is called.
 */
#include "Sheet.h"

#include <utility>

#include "PngWriter.h"
#include "toolrun/OutputFiles.h"

namespace imagegen {

// A channel count other than 4 becomes 3, and the ground is then made opaque, since no alpha will
// be written.
Sheet::Sheet(std::string fileName, int width, int height, int channels, Colour ground, float groundAlpha)
    : fileName(std::move(fileName)), channels(channels == 4 ? 4 : 3),
      picture(width, height, ground, channels == 4 ? groundAlpha : 1.0f)
{
}

void Sheet::addImage(const std::string& name, int x, int y, int width, int height)
{
    entries.push_back({name, x, y, width, height, 1});
}

void Sheet::addAnimation(const std::string& name, int x, int y, int width, int height, int frames)
{
    entries.push_back({name, x, y, width, height, frames});
}

// One "dims" line per frame follows each "image" line, in the order the entries were added.
std::string Sheet::indexText() const
{
    std::string text = "# Made by tools/imagegen: regenerate rather than edit\n";
    text += "dims=0 0 " + std::to_string(picture.getWidth()) + " " + std::to_string(picture.getHeight()) + "\n";
    for (const Entry& entry : entries) {
        text += "image=" + entry.name + "\n";
        for (int frame = 0; frame < entry.frames; ++frame)
            text += "dims=" + std::to_string(entry.x + frame * entry.width) + " " + std::to_string(entry.y) + " " +
                    std::to_string(entry.width) + " " + std::to_string(entry.height) + "\n";
    }
    return text;
}

std::vector<std::uint8_t> Sheet::pngBytes() const
{
    return PngWriter::encode(picture.getWidth(), picture.getHeight(), channels, picture.toBytes(channels));
}

bool Sheet::addFiles(const std::string& folder, OutputFiles& out, std::string& error) const
{
    // An empty folder leaves the bare file name, and "data" and "data/" both give "data/Buttons".
    const std::string base = folder.empty() || folder.back() == '/' ? folder + fileName : folder + "/" + fileName;
    // Encoded before anything is added, so a failure does not leave this sheet's index in the
    // output without its picture.
    const std::vector<std::uint8_t> png = pngBytes();
    if (png.empty()) {
        error = base + ".png: cannot be encoded";
        return false;
    }
    out.add(base + ".png", std::string(png.begin(), png.end()));
    out.add(base + ".idx", indexText());
    return true;
}

} // namespace imagegen
