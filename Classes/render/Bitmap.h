#pragma once

#include <cstdint>

#include "foundation/String.h"

namespace zel {

class BitmapData;
class File;

// One image file of the program data. Its pixels can be held as pixel data in
// system memory (the reader that decoded them) and as a texture, each loaded
// and released on its own through setLoaded, which keeps the image registry's
// memory totals and logs every change. The size is probed from the file
// header at construction, before any pixel is loaded.
class Bitmap {
public:
    // format: 0 engine bitmap, 1 any format of the image decoder, 2 Windows
    // BMP; other values read as the engine format.
    Bitmap(const String& fileName, int format);
    virtual ~Bitmap();

    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    // memory 0: pixel data, 1: texture. The answer is whether that kind of
    // memory is held afterwards. While queued only forced requests run.
    bool setLoaded(int memory, bool load, bool force);
    bool isLoaded(int memory);
    void reloadTexture();

    // Each probes the header again while its value is still unknown (-1).
    int getWidth();
    int getHeight();
    int getTextureWidth();
    int getTextureHeight();

    bool hasError() const;
    String getError() const;
    String getFileName() const;

    void setUsed();
    bool isUsed() const;
    void clearUsed();
    void setHadPixelDataBeforePause(bool had);
    bool hadPixelDataBeforePause() const;
    void setPinned(bool pinned);
    bool isPinned() const;

    static int nextPowerOfTwo(int n);

    // Set and cleared by the bitmap loading queue, which owns the meaning.
    std::int32_t queued = 0;

private:
    bool readHeader();
    bool openFile();
    BitmapData* makeReader(bool headerOnly);
    void loadPixelData(int memory);
    int systemSize();
    int graphicsSize();

    String fileName;
    int format;
    File* openedFile = nullptr;
    bool failed = false;
    BitmapData* pixelData = nullptr;
    std::uint32_t texture = 0;
    int width = -1;
    int height = -1;
    int depth = -1;
    int textureWidth = -1;
    int textureHeight = -1;
    String error;
    bool used = false;
    bool hadPixelData = false;
    bool pinned = false;
};

} // namespace zel
