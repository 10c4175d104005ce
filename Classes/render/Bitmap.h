#pragma once

#include <cstdint>

#include "foundation/String.h"
#include "platform/Timer.h"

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
    // Bits per pixel: 24 or 32.
    int getDepth();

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

    // x and y count from the top-left pixel of the padded buffer; the
    // answer is packed ARGB, 0 outside the buffer or without pixel data.
    std::uint32_t getPixel(int x, int y);
    // This bitmap is the destination; pins it for good.
    void copyRect(Bitmap* source, int sourceX, int sourceY, int width, int height, int destinationX,
                  int destinationY, bool blend);
    // The whole padded buffer as an uncompressed BMP file.
    bool saveBMP(const String& fileName);
    void draw(int x, int y, int width, int height, float offsetX, float offsetY, float scaleX, float scaleY,
              int flags, std::uint32_t color, bool wrapX, bool wrapY, float z);
    void updateArrays();

    // 0 when there is none.
    unsigned int getTexture() const;
    // The name recorded after the last upload whose final error check passed.
    unsigned int getUploadedTexture() const;
    BitmapData* getPixelData() const;

    // Set and cleared by the bitmap loading queue, which owns the meaning.
    std::int32_t queued = 0;

private:
    bool readHeader();
    bool openFile();
    BitmapData* makeReader(bool headerOnly);
    void loadPixelData(int memory);
    int systemSize();
    int graphicsSize();
    unsigned int initializeGLTexture(const unsigned char* pixels, int width, int height, int depth, bool mipmaps);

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
    // Set when the upload refused the depth; later requests then fail at
    // once instead of making and dropping a texture name every frame.
    bool textureRefused = false;
    Timer uploadTimer;
    std::uint32_t uploadedTexture = 0;

    float* vertexArray = nullptr;
    std::uint8_t* colorArray = nullptr;
    float* texCoordArray = nullptr;
    int cachedSourceX = -1;
    int cachedSourceY = -1;
    int cachedWidth = -1;
    int cachedHeight = -1;
    float cachedOffsetX = 0.0f;
    float cachedOffsetY = 0.0f;
    float cachedScaleX = 0.0f;
    float cachedScaleY = 0.0f;
    std::uint32_t cachedColor = 0;
    float resolutionScaleX = 1.0f;
    float resolutionScaleY = 1.0f;
};

} // namespace zel
