#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "foundation/String.h"

namespace zel {

class Bitmap;
class Image;
class ImageGroup;

// The engine's registry of bitmaps and of the named images cut from them; one
// instance, made on first use and kept until the process ends. loadBitmap
// makes the one bitmap of a file and reads its ".idx" index file, whose lines
// name images (rectangles with placement defaults), image groups and
// animations; getImage then makes drawable images by name. The registry also
// decides which bitmaps keep their textures and pixel data, and holds the
// memory totals that every bitmap keeps up to date as it loads and releases.
class ImageHandler {
public:
    enum Lifetime { LIFETIME_SHORT = 0, LIFETIME_LONG = 1, LIFETIME_PERSISTENT = 2 };

    struct Frame {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
    };

    struct FrameTransform {
        bool hasTransform = false;
        float tx = 0.0f;
        float ty = 0.0f;
        float a = 1.0f;
        float b = 0.0f;
        float c = 0.0f;
        float d = 1.0f;
    };

    struct Animation {
        String name;
        std::int32_t first = 0;
        std::int32_t second = 0;
        float value = 0.0f;
    };

    struct BitmapEntry {
        String name;
        String group;
        std::int32_t lifetime = LIFETIME_SHORT;
        Bitmap* bitmap = nullptr;
    };

    struct ImageEntry {
        String name;
        std::vector<Frame> frames;
        std::vector<FrameTransform> frameTransforms;
        Bitmap* bitmap = nullptr;
        float positionX = 0.0f;
        float positionY = 0.0f;
        float scaleX = 1.0f;
        float scaleY = 1.0f;
        float rotation = 0.0f;
        float handleX = 0.0f;
        float handleY = 0.0f;
        float resolutionScale = 1.0f;
    };

    struct ImageGroupEntry {
        String name;
        std::vector<String> imageNames;
        std::vector<Animation> animations;
        std::vector<FrameTransform> frameTransforms;
    };

    // Frame numbers of "animframe" lines at or above this are ignored, as are
    // negative ones: the transform list grows to the number given, so a
    // stray large number would allocate without end.
    static constexpr int maxAnimationFrames = 4096;
    // Larger index files are ignored before anything is allocated for them.
    static constexpr int maxIndexFileSize = 16 * 1024 * 1024;

    ImageHandler();
    virtual ~ImageHandler();

    ImageHandler(const ImageHandler&) = delete;
    ImageHandler& operator=(const ImageHandler&) = delete;

    static ImageHandler* getInstance();
    // The instance when one exists; never creates it.
    static ImageHandler* peekInstance();

    static void setDefaultImageFlags(std::uint32_t flags);
    static void addDefaultImageFlags(std::uint32_t bits);
    static void removeDefaultImageFlags(std::uint32_t bits);
    static std::uint32_t getDefaultImageFlags();

    // format: 0 engine bitmap, 1 any format of the image decoder, 2 Windows
    // BMP. lifetime: LIFETIME_*. Never null; the registry owns the bitmap.
    Bitmap* loadBitmap(String name, int format, int lifetime, float resolutionScale);
    Bitmap* findBitmap(String name);
    // Applies one index line to the state of the file being read.
    void parseIndexFile(String line);
    // Splits index text into lines and applies each, storing the current
    // image after every line end, as loadBitmap does with a file's bytes.
    void parseIndexText(const char* text, std::size_t size);
    // The index file of a bitmap file: the name up to its first "." + ".idx".
    static String indexFileName(const String& bitmapName);

    // New objects owned by the caller. getImage never answers null;
    // getImageGroup answers null for a group no index declared.
    Image* getImage(const String& name);
    ImageGroup* getImageGroup(const String& name);

    void unloadUnusedTextures();
    void unloadAllBitmaps();
    void restoreBitmaps();
    // selector: 0 short only, 1 long only, 3 short and long, anything else
    // every lifetime. An empty group selects every group.
    void setBitmapsLoaded(int memory, bool load, const String& group, int selector);
    void unloadAll();

    int getSystemMemoryUsage() const;
    int getGraphicsMemoryUsage() const;

    // Read access for tools and tests that check what the index files declared.
    const std::map<String, ImageEntry>& getImages() const { return images; }
    const std::map<String, ImageGroupEntry>& getImageGroups() const { return imageGroups; }
    const std::map<String, BitmapEntry>& getBitmaps() const { return bitmaps; }

    static bool selects(int selector, int lifetime);

private:
    // Bitmaps add every change of their own memory directly.
    friend class Bitmap;

    void resetIndexState();
    void storeCurrentImage();
    void storeCurrentGroup();
    void startImage(const String& name, Bitmap* bitmap, float resolutionScale);
    void appendFrame(long long x, long long y, long long width, long long height);
    void applyDims(const String& value);
    void applyRdims(const String& value);
    void applyAnimframe(const String& value);
    void applyImageGroup(const String& value);
    void applyAnimation(const String& value);
    void applyRaster(const String& value);
    long long scaled(long long value) const;

    static ImageHandler* instance;
    static std::uint32_t defaultImageFlags;

    float indexResolutionScale = 1.0f;
    std::int32_t framesSinceImage = 0;
    String prefix;
    BitmapEntry currentBitmap;
    ImageEntry currentImage;
    ImageGroupEntry currentGroup;
    bool groupMode = false;
    std::int32_t rasterStep[4] = {1, 1, 1, 1};
    std::map<String, ImageEntry> images;
    std::map<String, ImageGroupEntry> imageGroups;
    std::map<String, BitmapEntry> bitmaps;
    std::int32_t graphicsMemoryUsage = 0;
    std::int32_t systemMemoryUsage = 0;
};

} // namespace zel
