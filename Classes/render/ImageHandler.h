#pragma once

namespace zel {

class Bitmap;

// The engine's registry of bitmaps and named images; one instance, made on
// first use and kept until the process ends. For now it holds the memory
// totals that every bitmap keeps up to date as it loads and releases.
class ImageHandler {
public:
    ImageHandler();
    virtual ~ImageHandler();

    ImageHandler(const ImageHandler&) = delete;
    ImageHandler& operator=(const ImageHandler&) = delete;

    static ImageHandler* getInstance();

    int getSystemMemoryUsage() const;
    int getGraphicsMemoryUsage() const;

private:
    // Bitmaps add every change of their own memory directly.
    friend class Bitmap;

    static ImageHandler* instance;

    int graphicsMemoryUsage = 0;
    int systemMemoryUsage = 0;
};

} // namespace zel
