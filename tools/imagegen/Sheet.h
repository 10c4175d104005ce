#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Picture.h"

class OutputFiles;

namespace imagegen {

// One image file of the program data and its index: the picture, and the named
// rectangles that the index cuts from it.
class Sheet {
public:
    struct Entry {
        std::string name;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        // Frames side by side, the first at (x, y), each width further right.
        int frames = 1;
    };

    // fileName: base name of the file without extension, e.g. "Buttons";
    // channels 3 (opaque) or 4.
    Sheet(std::string fileName, int width, int height, int channels, Colour ground, float groundAlpha);

    Picture& getPicture() { return picture; }
    const Picture& getPicture() const { return picture; }
    const std::string& getFileName() const { return fileName; }
    int getChannels() const { return channels; }
    const std::vector<Entry>& getEntries() const { return entries; }

    void addImage(const std::string& name, int x, int y, int width, int height);
    void addAnimation(const std::string& name, int x, int y, int width, int height, int frames);

    // The index file's text. Its first "dims" line gives the image named after
    // the file the whole sheet; without it the registry would give that image
    // the empty frame (-1, -1, -1, -1) once the first "image" line is read.
    std::string indexText() const;
    std::vector<std::uint8_t> pngBytes() const;

    // Adds <folder>/<fileName>.png and .idx to the files to write; false,
    // with the reason, when the picture cannot be encoded.
    bool addFiles(const std::string& folder, OutputFiles& out, std::string& error) const;

private:
    std::string fileName;
    int channels;
    Picture picture;
    std::vector<Entry> entries;
};

} // namespace imagegen
