/*
 * Keeps a picture file in up to two places, as pixels in main memory and as an OpenGL texture, and
 * draws, edits and saves it. The constructor reads just the header; setLoaded loads or releases
 * either copy and enters the change in the totals of ImageHandler. A texture is built from the
 * pixel buffer, so asking for one reads the file when there is no buffer, and the buffer then
 * stays until it is released on its own. getPixel, copyRect, saveBMP and draw load what they need
 * on demand. Texture work needs a current GL context.
 */
#include "render/Bitmap.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "foundation/Log.h"
#include "platform/File.h"
#include "render/BitmapData.h"
#include "render/BitmapLoadingQueue.h"
#include "render/Canvas.h"
#include "render/FormatANY.h"
#include "render/FormatBMP.h"
#include "render/FormatZEL.h"
#include "render/GLDispatch.h"
#include "render/ImageHandler.h"
#include "render/Raster.h"
#include "render/StatesCache.h"

#ifndef GL_GENERATE_MIPMAP
#define GL_GENERATE_MIPMAP 0x8191
#endif
#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif

namespace zel {

// Failure throws nothing: it shows in failed and error, and the object stays usable as an empty
// picture.
Bitmap::Bitmap(const String& fileName, int format)
    : fileName(fileName), format(format), error("")
{
    readHeader();
}

Bitmap::~Bitmap()
{
    // Unforced releases are refused while queued; a bitmap going away must
    // still give back its texture, its pixels and its share of the totals,
    // and the queue must not bring it back by name.
    if (queued != 0) {
        // Must be cleared before the two releases below, because setLoaded turns down unforced
        // calls while it is set.
        queued = 0;
        BitmapLoadingQueue::forget(fileName);
    }
    // Goes through setLoaded rather than deleting directly, so that the totals shrink by what this
    // bitmap held.
    setLoaded(1, false, false);
    setLoaded(0, false, false);
    delete openedFile;
    delete[] vertexArray;
    delete[] colorArray;
    delete[] texCoordArray;
}

// openedFile must be open. The caller owns the reader that comes back. Format numbers other than 1
// and 2 are read as ZEL.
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

// On success the file stays open, and the caller has to close and delete it. On failure openedFile
// is null again, so a later call makes a new attempt.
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
    // A failure is remembered, so getters called again and again do not reopen a bad file each
    // time.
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
        // Worked out from the picture's size for now; loadPixelData replaces them with the sizes
        // the reader reports for its buffer.
        textureWidth = nextPowerOfTwo(width);
        textureHeight = nextPowerOfTwo(height);
        Log::log("Bitmap", String("Header of ") + fileName + " detected as " + width + "x" + height, 5);
    }
    // The file is closed and deleted on success and on error alike, so none stays open between
    // calls.
    openedFile->close();
    delete openedFile;
    openedFile = nullptr;
    delete reader;
    return !failed;
}

// memory tells who asks, 0 for pixels and 1 for a texture, and matters only when reading fails.
// pixelData must be null on entry, since it is overwritten without being deleted.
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
        // The values of the full read replace those of the header. graphicsSize and copyRect rely
        // on depth agreeing with the buffer.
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
    // The product is in bits and needs 64 of them: 8192 x 8192 x 32 is 2 to the power 31, too much
    // for an int, while the 268435456 bytes it stands for fit.
    const long long bits = static_cast<long long>(pixelData->getTextureWidth()) * pixelData->getTextureHeight() *
                           pixelData->getDepth();
    return static_cast<int>(bits / 8);
}

// Computed from the picture's size and depth, not asked of OpenGL. setLoaded subtracts on release
// what it added on loading, so these values should not change while a texture exists.
int Bitmap::graphicsSize()
{
    if (texture == 0)
        return 0;
    const long long bits = static_cast<long long>(FormatBMP::nextPowerOfTwo(getWidth())) *
                           FormatBMP::nextPowerOfTwo(getHeight()) * depth;
    return static_cast<int>(bits / 8);
}

// memory 0 means the pixel buffer and 1 the texture. The result says whether that copy is there
// afterwards, so false after a release is the normal outcome. While the bitmap is queued, unforced
// calls change nothing and return false.
bool Bitmap::setLoaded(int memory, bool load, bool force)
{
    if (queued != 0 && !force)
        return false;
    if (load) {
        if (memory == 1) {
            // Set before the other tests, so a texture request marks the bitmap as used even if
            // the texture is already there or cannot be made.
            used = true;
            if (texture != 0)
                return true;
            // An illegal depth will not change on another try. Without this test each draw would
            // create and delete a texture name again.
            if (textureRefused)
                return false;
        }
        if (failed)
            return false;
    }

    // Sizes are measured before and after the work and only the difference is entered. A request
    // that changes nothing, such as loading pixels twice, therefore leaves the totals alone.
    const int oldSystem = systemSize();
    const int oldGraphics = graphicsSize();

    if (load && memory == 0) {
        // An existing buffer is reused, here and for the texture below, so changes made by
        // copyRect are not overwritten from the file.
        if (pixelData == nullptr)
            loadPixelData(0);
    } else if (load && memory == 1) {
        if (pixelData == nullptr)
            loadPixelData(1);
        // The reader may be one that failed and was kept by loadPixelData, so a non-null pointer
        // alone is not enough to upload from.
        if (pixelData != nullptr && !pixelData->hasError())
            texture = initializeGLTexture(pixelData->getPixels(), pixelData->getTextureWidth(),
                                          pixelData->getTextureHeight(), pixelData->getDepth(), false);
    } else if (!load && memory == 1) {
        if (texture != 0) {
            GLDispatch::get().deleteTextures(1, &texture);
            texture = 0;
        }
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

// Returns the new texture name, or 0 when the depth is neither 24 nor 32. pixels must hold w x h
// pixels of d bits in tightly packed rows. The new texture is left bound to GL_TEXTURE_2D.
unsigned int Bitmap::initializeGLTexture(const unsigned char* pixels, int w, int h, int d, bool mipmaps)
{
    const GLDispatch& gl = GLDispatch::get();
    // glGetError hands out a recorded error and clears it. Asking before the first step keeps an
    // older error from being blamed on this texture; asking after each step shows where a new one
    // arose.
    unsigned int value = gl.getError();
    if (value != 0)
        Log::log("Bitmap", String("glGetError() before glGenTextures: ") + static_cast<long>(value), 2);
    unsigned int name = 0;
    gl.genTextures(1, &name);
    value = gl.getError();
    if (value != 0)
        Log::log("Bitmap", String("glGetError() after glGenTextures: ") + static_cast<long>(value), 2);
    gl.bindTexture(GL_TEXTURE_2D, name);
    value = gl.getError();
    if (value != 0)
        Log::log("Bitmap", String("glGetError() after glBindTexture: ") + static_cast<long>(value), 2);
    if (mipmaps) {
        // Has to be set before glTexImage2D, as the levels are generated when the image is
        // uploaded.
        gl.texParameterf(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, 1.0f);
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        gl.texParameterf(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, 0.0f);
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    uploadTimer.reset();
    uploadTimer.resume();
    const bool legal = d == 32 || d == 24;
    if (legal) {
        // Rows are packed without gaps; at depth 24 a row of a 1 or 2 pixel
        // wide texture is no multiple of 4 bytes, and the default alignment
        // would make OpenGL read past the buffer.
        gl.pixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const unsigned int layout = d == 32 ? GL_RGBA : GL_RGB;
        gl.texImage2D(GL_TEXTURE_2D, 0, static_cast<int>(layout), w, h, 0, layout, GL_UNSIGNED_BYTE, pixels);
        // Marks this name as having an image. draw compares texture with it and skips the bitmap
        // when they differ.
        uploadedTexture = name;
    } else {
        error = "Bitmap: illegal depth";
        Log::log("Bitmap", String("Illegal depth: ") + d, 2);
    }
    Log::log("Loading", String("glTexImage2D for ") + fileName + " took " + static_cast<double>(uploadTimer.getSeconds()) +
                            " secs",
             4);
    if (!legal) {
        // A name without image would count as a texture that can never be
        // drawn; give it back so the bitmap holds none.
        gl.deleteTextures(1, &name);
        textureRefused = true;
        return 0;
    }
    value = gl.getError();
    if (value != 0)
        Log::log("Bitmap", String("glGetError() after glTexImage2D: ") + static_cast<long>(value), 2);
    // Filters and wrap modes belong to the bound texture object, so they are set while name is
    // still bound. draw changes them later if its flags ask for something else.
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    value = gl.getError();
    if (value != 0) {
        Log::log("Bitmap", String("glGetError() after initializeGLTexture: ") + static_cast<long>(value), 2);
        // The name is still returned, so the texture is counted and can be released, but draw will
        // pass over it.
        uploadedTexture = 0;
    }
    return name;
}

bool Bitmap::isLoaded(int memory)
{
    if (memory == 0)
        return pixelData != nullptr;
    if (memory == 1)
        return texture != 0;
    return false;
}

// Uploads again from the pixel buffer if there is one, which is how edits by copyRect reach the
// screen; otherwise the file is read again. Both calls are unforced, so nothing happens while the
// bitmap is queued.
void Bitmap::reloadTexture()
{
    setLoaded(1, false, false);
    setLoaded(1, true, false);
}

int Bitmap::getWidth()
{
    // A negative size means that it has not been read. After a failed header read it stays
    // negative, so callers have to be ready for that. The other size getters and getDepth work the
    // same way.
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

int Bitmap::getDepth()
{
    if (depth < 0)
        readHeader();
    return depth;
}

bool Bitmap::hasError() const
{
    // The message doubles as the flag, so whatever sets error must give it some text.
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

unsigned int Bitmap::getTexture() const
{
    return texture;
}

unsigned int Bitmap::getUploadedTexture() const
{
    return uploadedTexture;
}

BitmapData* Bitmap::getPixelData() const
{
    return pixelData;
}

namespace {

// Start of the pixel (x, y), counted from the top-left, in a buffer whose row
// 0 is the bottom; null outside the buffer.
unsigned char* pixelAt(BitmapData* data, int x, int y)
{
    if (data == nullptr || data->getPixels() == nullptr)
        return nullptr;
    const int w = data->getTextureWidth();
    const int h = data->getTextureHeight();
    if (x < 0 || y < 0 || x >= w || y >= h)
        return nullptr;
    // Rows are counted from the bottom. In a 4 x 4 buffer at depth 32, pixel (1, 0) lies at ((4 -
    // 1 - 0) * 4 + 1) * 4 = 52, in the last row stored.
    const long long index = (static_cast<long long>(h - 1 - y) * w + x) * (data->getDepth() / 8);
    return data->getPixels() + index;
}

// Needs no lower limit, because copyRect computes its values from terms that are not negative.
unsigned char clampChannel(int value)
{
    return static_cast<unsigned char>(value > 255 ? 255 : value);
}

// Writes the lowest byte first whatever the byte order of the machine: 54 in four bytes gives 54,
// 0, 0, 0.
void putLE(std::vector<unsigned char>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xFF));
}

} // namespace

// Returns alpha, red, green and blue from the highest byte down; the bytes 0x10, 0x20, 0x30 at
// depth 24 give 0xFF102030. Outside the buffer, or without one, the result is 0. Other depths give
// opaque black. The pixels loaded for this stay in memory.
std::uint32_t Bitmap::getPixel(int x, int y)
{
    setLoaded(0, true, false);
    const unsigned char* p = pixelAt(pixelData, x, y);
    if (p == nullptr)
        return 0;
    const int d = pixelData->getDepth();
    if (d == 24)
        return 0xFF000000u | static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
    if (d == 32)
        return static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[0]) << 16 |
               static_cast<std::uint32_t>(p[1]) << 8 | p[2];
    return 0xFF000000u;
}

// With blend the source is laid over the destination; without it the source goes underneath, so
// opaque destination pixels keep their colour. Works on the pixel buffers alone: a texture made
// earlier shows the old picture until reloadTexture.
void Bitmap::copyRect(Bitmap* source, int sourceX, int sourceY, int w, int h, int destinationX, int destinationY,
                      bool blend)
{
    if (source == nullptr) {
        std::fputs("copyRect: Source does not exist", stdout);
        return;
    }
    if (source->pixelData == nullptr) {
        source->setLoaded(0, true, false);
        if (source->pixelData == nullptr) {
            std::fputs("copyRect: Source has no bitmap data", stdout);
            return;
        }
    }
    if (pixelData == nullptr) {
        setLoaded(0, true, false);
        if (pixelData == nullptr) {
            std::fputs("copyRect: Destination has no bitmap data", stdout);
            return;
        }
    }
    // The result exists only in this buffer. If it were released and loaded again, the file's
    // pixels would come back and the copy would be lost.
    pinned = true;

    // The depth fields choose the channel count here while pixelAt steps by the reader's depth.
    // The test below demands that they agree, or channels would be read from the wrong bytes.
    const int sourceBytes = source->depth / 8;
    const int destinationBytes = depth / 8;
    // Grey pictures have fewer than three channels to read or write.
    if (sourceBytes < 3 || sourceBytes > 4 || destinationBytes < 3 || destinationBytes > 4 ||
        source->pixelData->getDepth() != source->depth || pixelData->getDepth() != depth)
        return;
    // The limits are those of the texture buffer, not of the picture, so the padding beyond the
    // picture can be copied too.
    const int sourceWidth = source->getTextureWidth();
    const int sourceHeight = source->getTextureHeight();
    const int destinationWidth = getTextureWidth();
    const int destinationHeight = getTextureHeight();

    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            // Added in 64 bits, so that an origin near the end of the int range cannot overflow
            // before the bounds are tested.
            const long long sx = static_cast<long long>(sourceX) + c;
            const long long sy = static_cast<long long>(sourceY) + r;
            const long long dx = static_cast<long long>(destinationX) + c;
            const long long dy = static_cast<long long>(destinationY) + r;
            // Without blend, a position outside the source counts as transparent black; with blend
            // it is skipped.
            int sr = 0, sg = 0, sb = 0, sa = 0;
            const unsigned char* sp = nullptr;
            if (sx >= 0 && sy >= 0 && sx < sourceWidth && sy < sourceHeight)
                sp = pixelAt(source->pixelData, static_cast<int>(sx), static_cast<int>(sy));
            if (sp != nullptr) {
                sr = sp[0];
                sg = sp[1];
                sb = sp[2];
                sa = sourceBytes == 4 ? sp[3] : 255;
                // Nothing would show, and the skip also keeps outAlpha at 1 or more, so the
                // division in the blend branch cannot be by zero.
                if (blend && sa == 0)
                    continue;
            } else if (blend) {
                continue;
            }
            if (dx < 0 || dy < 0 || dx >= destinationWidth || dy >= destinationHeight)
                continue;
            unsigned char* dp = pixelAt(pixelData, static_cast<int>(dx), static_cast<int>(dy));
            if (dp == nullptr)
                continue;
            const int da = destinationBytes == 4 ? dp[3] : 255;
            // An opaque source hides what is below, so the values are stored directly, without
            // weighing and rounding.
            if (blend && sa == 255) {
                dp[0] = static_cast<unsigned char>(sr);
                dp[1] = static_cast<unsigned char>(sg);
                dp[2] = static_cast<unsigned char>(sb);
                if (destinationBytes == 4)
                    dp[3] = 255;
                continue;
            }
            int outAlpha, weight;
            int channels[3];
            if (blend) {
                // Colours are weighted by alpha and divided by the combined alpha; 127 is added
                // for rounding. Source 200 at alpha 128 over an opaque 100 gives outAlpha 255,
                // weight 127 and (25600 + 12700 + 127) / 255 = 150.
                outAlpha = ((255 - sa) * da + 255 * sa + 127) / 255;
                weight = ((255 - sa) * da + 127) / 255;
                const int s[3] = {sr, sg, sb};
                for (int k = 0; k < 3; ++k)
                    channels[k] = (s[k] * sa + dp[k] * weight + 127) / outAlpha;
            } else {
                // The same sums with the roles exchanged. When da is 255, weight becomes 0 and
                // each channel comes out as it was.
                outAlpha = ((255 - da) * sa + 255 * da + 127) / 255;
                weight = ((255 - da) * sa + 127) / 255;
                const int s[3] = {sr, sg, sb};
                // Both alphas 0: nothing is there to weigh, and the pixel
                // stays fully transparent black.
                for (int k = 0; k < 3; ++k)
                    channels[k] = outAlpha == 0 ? 0 : (dp[k] * da + s[k] * weight + 127) / outAlpha;
            }
            // With small alphas the rounding can push a channel past 255.
            for (int k = 0; k < 3; ++k)
                dp[k] = clampChannel(channels[k]);
            if (destinationBytes == 4)
                dp[3] = clampChannel(outAlpha);
        }
    }
}

// Writes the whole texture buffer, padding included, at the depth it has in memory. Returns false
// without touching the file when there are no pixels, the depth is unsuitable or the size is out
// of range.
bool Bitmap::saveBMP(const String& name)
{
    if (pixelData == nullptr)
        setLoaded(0, true, false);
    if (pixelData == nullptr || pixelData->getPixels() == nullptr)
        return false;
    const int d = pixelData->getDepth();
    // Only colour buffers have the three channels a BMP row is made of.
    if (d != 24 && d != 32)
        return false;
    const long long w = pixelData->getTextureWidth();
    const long long h = pixelData->getTextureHeight();
    const long long pixelBytes = d / 8;
    const long long rowBytes = w * pixelBytes;
    // Readers expect every stored row padded to a multiple of 4 bytes.
    const long long stride = (rowBytes + 3) / 4 * 4;
    const long long imageSize = stride * h;
    // The limit keeps the file size within a signed 32-bit number, so the size fields below cannot
    // be cut short.
    if (w <= 0 || h <= 0 || imageSize + 54 > 0x7FFFFFFFLL)
        return false;

    std::vector<unsigned char> out;
    out.reserve(static_cast<std::size_t>(imageSize + 54));
    out.push_back('B');
    out.push_back('M');
    putLE(out, static_cast<std::uint32_t>(imageSize + 54), 4);
    putLE(out, 0, 4);
    // The pixels start after 54 bytes, the file header of 14 and the information header of 40
    // whose size comes next.
    putLE(out, 54, 4);
    putLE(out, 40, 4);
    putLE(out, static_cast<std::uint32_t>(w), 4);
    // A positive height tells readers that the bottom row comes first. The buffer has the same
    // order, so rows go out as they lie.
    putLE(out, static_cast<std::uint32_t>(h), 4);
    putLE(out, 1, 2);
    putLE(out, static_cast<std::uint32_t>(d), 2);
    putLE(out, 0, 4);
    putLE(out, static_cast<std::uint32_t>(imageSize), 4);
    putLE(out, 0, 4);
    putLE(out, 0, 4);
    putLE(out, 0, 4);
    putLE(out, 0, 4);
    const unsigned char* pixels = pixelData->getPixels();
    for (long long row = 0; row < h; ++row) {
        const unsigned char* p = pixels + row * rowBytes;
        for (long long x = 0; x < w; ++x, p += pixelBytes) {
            // BMP wants blue, green, red, while the buffer holds red, green, blue.
            out.push_back(p[2]);
            out.push_back(p[1]);
            out.push_back(p[0]);
            if (pixelBytes == 4)
                out.push_back(p[3]);
        }
        out.insert(out.end(), static_cast<std::size_t>(stride - rowBytes), 0);
    }

    File file(name, 1);
    file.write(out.data(), static_cast<unsigned>(out.size()));
    file.close();
    return !file.hasError();
}

// Draws a w x h quad at x, y with fixed-function OpenGL. Flag 0x1 blends, 0x2 uses color, 0x10
// applies the resolution scale, 0x20 filters linearly, 0x40 shades smoothly and 0x100 applies the
// current raster's transform.
void Bitmap::draw(int x, int y, int w, int h, float offsetX, float offsetY, float scaleX, float scaleY, int flags,
                  std::uint32_t color, bool wrapX, bool wrapY, float z)
{
    // An unforced request: a queued bitmap gets no texture here, and without one the call returns
    // below before it changes any GL state.
    setLoaded(1, true, false);
    if (wrapX) {
        const int imageWidth = getWidth();
        // Brings the offset into the range from 0 to the picture's width, also from below: at
        // width 64, -10 has floor -1 and becomes 54, while 130 becomes 2. The test keeps a missing
        // or failed size from being a divisor.
        if (imageWidth > 0)
            offsetX -= static_cast<float>(static_cast<int>(std::floor(offsetX / imageWidth)) * imageWidth);
    }
    if (wrapY) {
        const int imageHeight = getHeight();
        if (imageHeight > 0)
            offsetY -= static_cast<float>(static_cast<int>(std::floor(offsetY / imageHeight)) * imageHeight);
    }
    if (texture == 0 || texture != uploadedTexture)
        return;

    // The arrays are rebuilt only when a value they depend on has changed, so drawing the same
    // quad repeatedly costs no recalculation. A new parameter that affects updateArrays must be
    // compared and stored here too.
    if (vertexArray == nullptr || cachedSourceX != 0 || cachedSourceY != 0 || w != cachedWidth ||
        h != cachedHeight || color != cachedColor || offsetX != cachedOffsetX || offsetY != cachedOffsetY ||
        scaleX != cachedScaleX || scaleY != cachedScaleY) {
        cachedSourceX = 0;
        cachedSourceY = 0;
        cachedWidth = w;
        cachedHeight = h;
        cachedColor = color;
        cachedOffsetX = offsetX;
        cachedOffsetY = offsetY;
        cachedScaleX = scaleX;
        cachedScaleY = scaleY;
        updateArrays();
    }

    const GLDispatch& gl = GLDispatch::get();
    StatesCache* cache = StatesCache::getInstance();
    if (flags & 0x1) {
        gl.enable(GL_BLEND);
        gl.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        gl.disable(GL_BLEND);
    }
    gl.loadIdentity();
    Raster* raster = Canvas::getCurrentRaster();
    if ((flags & 0x100) && raster != nullptr) {
        // Comes before the translation by x and y, so these are taken in the raster's units.
        gl.translatef(raster->toScreenX(0.0f), raster->toScreenY(0.0f), 0.0f);
        gl.scalef(raster->toScreenWidth(1.0f), raster->toScreenHeight(1.0f), 1.0f);
    }
    gl.translatef(static_cast<float>(x), static_cast<float>(y), z);
    gl.shadeModel((flags & 0x40) ? GL_SMOOTH : GL_FLAT);
    gl.vertexPointer(2, GL_FLOAT, 0, vertexArray);
    // The cache mirrors GL state shared by all bitmaps. Code that switches one of these arrays
    // without updating it would make a later draw leave out a call it needs.
    if (!cache->vertexArray) {
        cache->vertexArray = true;
        gl.enableClientState(GL_VERTEX_ARRAY);
    }
    if (flags & 0x2) {
        gl.colorPointer(4, GL_UNSIGNED_BYTE, 0, colorArray);
        if (!cache->colorArray) {
            cache->colorArray = true;
            gl.enableClientState(GL_COLOR_ARRAY);
        }
    } else if (cache->colorArray) {
        // An array left enabled by an earlier bitmap would colour this one as well.
        cache->colorArray = false;
        gl.disableClientState(GL_COLOR_ARRAY);
    }
    if (!cache->texture2D) {
        cache->texture2D = true;
        gl.enable(GL_TEXTURE_2D);
    }
    gl.bindTexture(GL_TEXTURE_2D, texture);
    gl.texCoordPointer(2, GL_FLOAT, 0, texCoordArray);
    if (!cache->texCoordArray) {
        cache->texCoordArray = true;
        gl.enableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    const int wrapS = wrapX ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    // Sets the parameter on the bound texture, so it must follow bindTexture. The cache is asked
    // by texture name because each texture has its own wrap modes and filters.
    if (cache->isWrapSChange(texture, wrapS))
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapS);
    const int wrapT = wrapY ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    if (cache->isWrapTChange(texture, wrapT))
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapT);
    const int filter = (flags & 0x20) ? GL_LINEAR : GL_NEAREST;
    if (cache->isMinFilterChange(texture, filter))
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    if (cache->isMagFilterChange(texture, filter))
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    const bool scaled = (flags & 0x10) && (resolutionScaleX != 1.0f || resolutionScaleY != 1.0f);
    // Applied after the translations, so it enlarges the quad from its own corner and does not
    // shift x and y.
    if (scaled)
        gl.scalef(resolutionScaleX, resolutionScaleY, 1.0f);
    gl.drawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Leaves alpha testing off and blending on whatever the flags were, so later drawing finds the
    // same state after each bitmap that was drawn.
    gl.disable(GL_ALPHA_TEST);
    gl.enable(GL_BLEND);
    if (flags & 0x100) {
        // Undone in reverse order, scale before position; the other way round the step back would
        // itself be scaled. The raster's transform stays in the matrix.
        if (scaled)
            gl.scalef(1.0f / resolutionScaleX, 1.0f / resolutionScaleY, 1.0f);
        gl.translatef(static_cast<float>(-x), static_cast<float>(-y), 0.0f);
    }
}

// Fills the arrays from the cached values, which draw must have stored first. They are allocated
// once, reused, and freed by the destructor. OpenGL reads them through pointers during drawArrays,
// so they must outlive that call.
void Bitmap::updateArrays()
{
    if (vertexArray == nullptr)
        vertexArray = new float[8];
    if (colorArray == nullptr)
        colorArray = new std::uint8_t[16];
    if (texCoordArray == nullptr)
        texCoordArray = new float[8];
    const float w = static_cast<float>(cachedWidth);
    const float h = static_cast<float>(cachedHeight);
    // The corners run left to right along y 0, then left to right along y h, the order a strip of
    // two triangles needs. The coordinates below must keep the same order.
    const float vertices[8] = {0.0f, 0.0f, w, 0.0f, 0.0f, h, w, h};
    for (int i = 0; i < 8; ++i)
        vertexArray[i] = vertices[i];
    for (int v = 0; v < 4; ++v) {
        // Takes alpha from the top byte to the end, as OpenGL expects red first: 0x80FF4020
        // becomes FF, 40, 20, 80 for each corner.
        colorArray[v * 4 + 0] = static_cast<std::uint8_t>((cachedColor >> 16) & 0xFF);
        colorArray[v * 4 + 1] = static_cast<std::uint8_t>((cachedColor >> 8) & 0xFF);
        colorArray[v * 4 + 2] = static_cast<std::uint8_t>(cachedColor & 0xFF);
        colorArray[v * 4 + 3] = static_cast<std::uint8_t>((cachedColor >> 24) & 0xFF);
    }
    const float a = static_cast<float>(cachedSourceX) + cachedOffsetX;
    const float b = static_cast<float>(cachedSourceY) + cachedOffsetY;
    const float textureW = static_cast<float>(getTextureWidth() + 1);
    const float textureH = static_cast<float>(getTextureHeight() + 1);
    // Each edge is drawn in by one, which keeps linear filtering away from the neighbouring
    // texels. At texture width 256, w 256, offset 0 and scale 1, left is 1/257 and right 255/257.
    const float left = (a + 1.0f) / textureW;
    const float right = (a + w * cachedScaleX - 1.0f) / textureW;
    // Subtracted from 1 because the buffer's first row is the bottom one, while offsets count from
    // the top.
    const float top = 1.0f - (b + 1.0f) / textureH;
    const float bottom = 1.0f - (b + h * cachedScaleY - 1.0f) / textureH;
    const float coordinates[8] = {left, top, right, top, left, bottom, right, bottom};
    for (int i = 0; i < 8; ++i)
        texCoordArray[i] = coordinates[i];
}

} // namespace zel
