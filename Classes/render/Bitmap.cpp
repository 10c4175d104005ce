#include "render/Bitmap.h"

#include "foundation/Log.h"
#include "platform/File.h"
#include "render/BitmapData.h"
#include "render/FormatANY.h"
#include "render/FormatBMP.h"
#include "render/FormatZEL.h"
#include "render/ImageHandler.h"

namespace zel {

Bitmap::Bitmap(const String& fileName, int format)
    : fileName(fileName), format(format), error("")
{
    readHeader();
}

Bitmap::~Bitmap()
{
    // Unforced releases are refused while queued; a bitmap going away must
    // still give back its texture, its pixels and its share of the totals.
    queued = 0;
    setLoaded(1, false, false);
    setLoaded(0, false, false);
    delete openedFile;
}

BitmapData* Bitmap::makeReader(bool headerOnly)
{
    switch (format) {
    case 1:
        return new FormatANY(openedFile, true, headerOnly);
    case 2:
        return new FormatBMP(openedFile, true, headerOnly);
    default:
        return new FormatZEL(openedFile, true, headerOnly);
    }
}

bool Bitmap::openFile()
{
    if (openedFile != nullptr)
        return true;
    openedFile = new File(fileName, 0);
    if (openedFile->hasError()) {
        delete openedFile;
        openedFile = nullptr;
        error = String("File ") + fileName + " does not exist";
        Log::log("Bitmap", String("Cannot open file ") + fileName, 3);
        return false;
    }
    return true;
}

bool Bitmap::readHeader()
{
    if (failed)
        return false;
    if (!openFile()) {
        failed = true;
        return false;
    }
    BitmapData* reader = makeReader(true);
    if (reader->hasError()) {
        error = reader->getError();
        Log::log("Bitmap", String("Error for ") + fileName + ": " + error, 2);
        failed = true;
    } else {
        width = reader->getWidth();
        height = reader->getHeight();
        depth = reader->getDepth();
        textureWidth = nextPowerOfTwo(width);
        textureHeight = nextPowerOfTwo(height);
        Log::log("Bitmap", String("Header of ") + fileName + " detected as " + width + "x" + height, 5);
    }
    openedFile->close();
    delete openedFile;
    openedFile = nullptr;
    delete reader;
    return !failed;
}

void Bitmap::loadPixelData(int memory)
{
    if (!openFile()) {
        Log::log("Bitmap", String("Cannot open file ") + fileName, 3);
        failed = true;
        return;
    }
    pixelData = makeReader(false);
    if (pixelData->hasError()) {
        error = pixelData->getError();
        Log::log("Bitmap", String("Read error for ") + fileName + ": " + error, 2);
        failed = true;
        // A texture request keeps the failed reader as its pixel data (its
        // buffer is counted) until the next release of the pixel data.
        if (memory == 0) {
            delete pixelData;
            pixelData = nullptr;
        }
    } else {
        width = pixelData->getWidth();
        height = pixelData->getHeight();
        depth = pixelData->getDepth();
        textureWidth = pixelData->getTextureWidth();
        textureHeight = pixelData->getTextureHeight();
    }
    openedFile->close();
    delete openedFile;
    openedFile = nullptr;
}

int Bitmap::systemSize()
{
    if (pixelData == nullptr)
        return 0;
    const long long bits = static_cast<long long>(pixelData->getTextureWidth()) * pixelData->getTextureHeight() *
                           pixelData->getDepth();
    return static_cast<int>(bits / 8);
}

int Bitmap::graphicsSize()
{
    if (texture == 0)
        return 0;
    const long long bits = static_cast<long long>(FormatBMP::nextPowerOfTwo(getWidth())) *
                           FormatBMP::nextPowerOfTwo(getHeight()) * depth;
    return static_cast<int>(bits / 8);
}

bool Bitmap::setLoaded(int memory, bool load, bool force)
{
    if (queued != 0 && !force)
        return false;
    if (load) {
        if (memory == 1) {
            used = true;
            if (texture != 0)
                return true;
        }
        if (failed)
            return false;
    }

    const int oldSystem = systemSize();
    const int oldGraphics = graphicsSize();

    if (load && memory == 0) {
        if (pixelData == nullptr)
            loadPixelData(0);
    } else if (load && memory == 1) {
        if (pixelData == nullptr)
            loadPixelData(1);
        // The upload waits for the texture entry points of the OpenGL
        // dispatch layer; until then a texture request only brings the
        // pixel data in.
    } else if (!load && memory == 0) {
        delete pixelData;
        pixelData = nullptr;
    }

    const int newSystem = systemSize();
    const int newGraphics = graphicsSize();

    ImageHandler* registry = ImageHandler::getInstance();
    if (newSystem != oldSystem) {
        const int difference = newSystem - oldSystem;
        registry->systemMemoryUsage += difference;
        Log::log("System", String(difference > 0 ? "Loaded " : "Unloaded ") + fileName, 5);
        Log::log("SysMem",
                 String("System memory usage changed by ") + difference + " (Total usage: " +
                     registry->systemMemoryUsage + ")",
                 4);
    }
    if (newGraphics != oldGraphics) {
        const int difference = newGraphics - oldGraphics;
        registry->graphicsMemoryUsage += difference;
        if (difference > 0)
            Log::log("System", String("Loaded ") + fileName + " (depth: " + depth + ")", 5);
        else
            Log::log("System", String("Unloaded ") + fileName, 5);
        Log::log("GfxMem",
                 String("Graphics memory usage changed by ") + difference + " (Total usage: " +
                     registry->graphicsMemoryUsage + ")",
                 4);
    }
    return isLoaded(memory);
}

bool Bitmap::isLoaded(int memory)
{
    if (memory == 0)
        return pixelData != nullptr;
    if (memory == 1)
        return texture != 0;
    return false;
}

void Bitmap::reloadTexture()
{
    setLoaded(1, false, false);
    setLoaded(1, true, false);
}

int Bitmap::getWidth()
{
    if (width < 0)
        readHeader();
    return width;
}

int Bitmap::getHeight()
{
    if (height < 0)
        readHeader();
    return height;
}

int Bitmap::getTextureWidth()
{
    if (textureWidth < 0)
        readHeader();
    return textureWidth;
}

int Bitmap::getTextureHeight()
{
    if (textureHeight < 0)
        readHeader();
    return textureHeight;
}

bool Bitmap::hasError() const
{
    return !error.isEmpty();
}

String Bitmap::getError() const
{
    return error;
}

String Bitmap::getFileName() const
{
    return fileName;
}

void Bitmap::setUsed()
{
    used = true;
}

bool Bitmap::isUsed() const
{
    return used;
}

void Bitmap::clearUsed()
{
    used = false;
}

void Bitmap::setHadPixelDataBeforePause(bool had)
{
    hadPixelData = had;
}

bool Bitmap::hadPixelDataBeforePause() const
{
    return hadPixelData;
}

void Bitmap::setPinned(bool pin)
{
    pinned = pin;
}

bool Bitmap::isPinned() const
{
    return pinned;
}

int Bitmap::nextPowerOfTwo(int n)
{
    return Format::nextPowerOfTwo(n);
}

} // namespace zel
