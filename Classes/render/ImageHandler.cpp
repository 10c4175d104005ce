/*
 * Registers bitmaps by file name and turns their index text into named entries from which drawable
 * images and groups are built later. loadBitmap resets the reading state and gives the text to
 * parseIndexText, which cuts it into lines; parseIndexFile picks the handler for a line's keyword.
 * The handlers fill currentImage, currentGroup and currentBitmap, which are copied into the maps
 * along the way, so line order decides what a line applies to. getImage and getImageGroup read
 * those maps. The remaining methods load or release memory 0, the pixel data, and memory 1, the
 * textures.
 */
#include "render/ImageHandler.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>

#include "foundation/Log.h"
#include "platform/File.h"
#include "render/Bitmap.h"
#include "render/Image.h"
#include "render/ImageGroup.h"

namespace zel {

ImageHandler* ImageHandler::instance = nullptr;
std::uint32_t ImageHandler::defaultImageFlags = 0;

namespace {

// Takes and returns 64 bits so that callers can add, negate or multiply 32-bit values first and
// saturate afterwards.
long long clampToInt(long long value)
{
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return value;
}

// Values split at every single blank: two blanks in a row give an empty
// value, TABs belong to the value. Missing values are empty.
std::vector<std::string> blankValues(const String& value, int count)
{
    std::vector<std::string> values(static_cast<std::size_t>(count));
    const std::string& text = value.getText();
    std::size_t start = 0;
    for (int i = 0; i < count; ++i) {
        const std::size_t blank = text.find(' ', start);
        if (blank == std::string::npos) {
            values[static_cast<std::size_t>(i)] = text.substr(start);
            break;
        }
        // Text after the last wanted value is dropped: "1 2 3" with count 2 gives "1" and "2".
        values[static_cast<std::size_t>(i)] = text.substr(start, blank - start);
        start = blank + 1;
    }
    return values;
}

// Values past the end of the text are not there at all, unlike empty ones
// between blanks; "dims" tells them apart for its mirror words.
int presentValues(const String& value, int count)
{
    // Counts blanks, so "1 2 3 4 mirrorx" has 5 values and an empty text still has 1. The cap at
    // count keeps the result usable as a bound for the vector blankValues makes with the same
    // count.
    int present = 1;
    for (char c : value.getText())
        if (c == ' ' && present < count)
            ++present;
    return present;
}

int toInt(const std::string& text)
{
    return String(text).toInt();
}

float toFloat(const std::string& text)
{
    return String(text).toFloat();
}

} // namespace

ImageHandler::ImageHandler() : prefix("")
{
}

ImageHandler::~ImageHandler()
{
    // Its own bitmaps only: a second registry (a parser of index text) going
    // away must not delete the bitmaps of the one everybody uses.
    unloadAll();
    // Without this, getInstance would go on handing out the deleted registry; with it, the next
    // call makes a new one.
    if (instance == this)
        instance = nullptr;
}

ImageHandler* ImageHandler::getInstance()
{
    if (instance == nullptr)
        instance = new ImageHandler();
    return instance;
}

ImageHandler* ImageHandler::peekInstance()
{
    return instance;
}

void ImageHandler::setDefaultImageFlags(std::uint32_t flags)
{
    defaultImageFlags = flags;
}

void ImageHandler::addDefaultImageFlags(std::uint32_t bits)
{
    defaultImageFlags |= bits;
}

void ImageHandler::removeDefaultImageFlags(std::uint32_t bits)
{
    defaultImageFlags &= ~bits;
}

std::uint32_t ImageHandler::getDefaultImageFlags()
{
    return defaultImageFlags;
}

String ImageHandler::indexFileName(const String& bitmapName)
{
    // The first point in the whole name counts, not the last: "ship.hd.png" gives "ship.idx".
    // Bitmaps that differ only after that point therefore read the same index file, and the one
    // loaded later overwrites the image entries of equal name.
    const int point = bitmapName.indexOf('.');
    return (point >= 0 ? bitmapName.left(point) : bitmapName) + ".idx";
}

// Scale, prefix and raster stay in force from line to line, so they must go back to their defaults
// before another file is read, or one file's settings would leak into the next.
void ImageHandler::resetIndexState()
{
    indexResolutionScale = 1.0f;
    prefix = String("");
    for (std::int32_t& step : rasterStep)
        step = 1;
    framesSinceImage = 0;
}

// The bitmap pointer comes by value because parseIndexFile passes currentImage.bitmap, which the
// first statement here resets.
void ImageHandler::startImage(const String& name, Bitmap* bitmap, float resolutionScale)
{
    currentImage = ImageEntry();
    currentImage.name = name;
    currentImage.bitmap = bitmap;
    currentImage.resolutionScale = resolutionScale;
}

// Copies the entry, so changes made to currentImage afterwards need another store. Names are
// shared by all index files: a second image of the same name replaces the first.
void ImageHandler::storeCurrentImage()
{
    images[currentImage.name] = currentImage;
}

// Before the first "imagegroup" line the current group has no name; what was collected for it is
// not stored.
void ImageHandler::storeCurrentGroup()
{
    if (!currentGroup.name.isEmpty())
        imageGroups[currentGroup.name] = currentGroup;
}

Bitmap* ImageHandler::findBitmap(String name)
{
    const auto found = bitmaps.find(name);
    return found == bitmaps.end() ? nullptr : found->second.bitmap;
}

Bitmap* ImageHandler::loadBitmap(String name, int format, int lifetime, float resolutionScale)
{
    resetIndexState();
    // A bitmap already registered is returned as it is: format, lifetime and scale of this call
    // are ignored and its index file is not read again.
    if (Bitmap* known = findBitmap(name))
        return known;

    Bitmap* bitmap = new Bitmap(name, format);
    // The bitmap's own name is the first image, so index lines before any "image" line describe
    // that one.
    startImage(name, bitmap, resolutionScale);
    currentGroup = ImageGroupEntry();
    currentGroup.name = String("");
    currentBitmap = BitmapEntry();
    currentBitmap.name = name;
    currentBitmap.group = String("");
    currentBitmap.lifetime = lifetime;
    currentBitmap.bitmap = bitmap;
    groupMode = false;

    const String indexName = indexFileName(name);
    File index(indexName, 0, WholeFile::textLimit);
    if (index.hasError()) {
        // With no index file the image named after the bitmap is stored without frames, and
        // getImage then builds it from the bitmap alone.
        storeCurrentImage();
        Log::log("ImageHandler", String("Loaded bitmap ") + name + " (no .idx file)", 4);
    } else {
        const int size = index.getSize();
        if (size > maxIndexFileSize) {
            Log::log("ImageHandler",
                     String("Index file ") + indexName + " has " + size + " bytes, more than " + maxIndexFileSize +
                         "; its lines are ignored",
                     3);
        } else if (size > 0) {
            // Zero-filled, so whatever a short read leaves unread ends every
            // line at a NUL and adds nothing.
            std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(size)]());
            index.read(buffer.get(), static_cast<unsigned>(size));
            parseIndexText(buffer.get(), static_cast<std::size_t>(size));
        }
        Log::log("ImageHandler", String("Loaded bitmap ") + name, 4);
    }
    index.close();

    // Registered after the index is read, because "group" and "lifetime" lines change
    // currentBitmap, and this stores a copy of it.
    bitmaps[name] = currentBitmap;
    return findBitmap(name);
}

// Either line-end character ends a line, so "\r\n" counts as a line plus an empty one, which
// merely stores the same image again. A last line without a line end is applied and stored too.
// Inside a line, leading NULs are skipped and the text is cut at the next NUL: two NULs, "dims=1",
// a NUL and "x" give "dims=1".
void ImageHandler::parseIndexText(const char* text, std::size_t size)
{
    std::size_t position = 0;
    while (position < size) {
        if (text[position] != '\r' && text[position] != '\n') {
            std::size_t end = position;
            while (end < size && text[end] != '\r' && text[end] != '\n')
                ++end;
            std::size_t start = position;
            while (start < end && text[start] == '\0')
                ++start;
            if (start < end) {
                const void* zero = std::memchr(text + start, 0, end - start);
                const std::size_t length =
                    zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - (text + start)) : end - start;
                parseIndexFile(String(std::string(text + start, length)));
            }
            position = end;
        }
        // Runs after the line was applied, so the map entry follows the current image line by line
        // and the last image of the text needs no closing keyword.
        storeCurrentImage();
        ++position;
    }
}

long long ImageHandler::scaled(long long value) const
{
    // In float, as the scale itself is; out-of-range products saturate
    // instead of converting with undefined behaviour.
    const float product = indexResolutionScale * static_cast<float>(value);
    // Tested before the limits below, since fmin and fmax drop a NaN and would answer 4e18. An
    // infinite scale times 0 is one way to get here.
    if (std::isnan(product))
        return 0;
    // The limit 4e18 fits in 64 bits, so the cast is defined, and clampToInt then narrows to 32
    // bits. Fractions are cut toward zero: scale 0.5 turns 15 into 7 and -15 into -7.
    return clampToInt(static_cast<long long>(std::fmax(std::fmin(product, 4e18f), -4e18f)));
}

// Frames keep the order of their lines, which is the order getImage adds them in. The counter lets
// the next "image" line see whether the image before it got a frame.
void ImageHandler::appendFrame(long long x, long long y, long long width, long long height)
{
    Frame frame;
    frame.x = static_cast<std::int32_t>(clampToInt(x));
    frame.y = static_cast<std::int32_t>(clampToInt(y));
    frame.width = static_cast<std::int32_t>(clampToInt(width));
    frame.height = static_cast<std::int32_t>(clampToInt(height));
    currentImage.frames.push_back(frame);
    ++framesSinceImage;
}

void ImageHandler::applyDims(const String& value)
{
    const std::vector<std::string> values = blankValues(value, 6);
    long long x = toInt(values[0]);
    long long y = toInt(values[1]);
    long long width = toInt(values[2]);
    long long height = toInt(values[3]);
    // Scale 1 skips the trip through float, which would round large values: 16777217 would come
    // back as 16777216.
    if (indexResolutionScale != 1.0f)
        for (long long* value : {&x, &y, &width, &height})
            *value = scaled(*value);
    // Mirroring comes after scaling and works on the scaled rectangle. It moves the origin to the
    // opposite edge and negates the size: "10 20 30 40 mirrorx" gives x 40, width -30, with y and
    // height unchanged. The same word twice cancels itself out.
    const int present = presentValues(value, 6);
    for (int i = 4; i < present; ++i) {
        const String word = String(values[static_cast<std::size_t>(i)]).toLowerCase();
        if (word == "mirrorx") {
            x = clampToInt(x + width);
            width = -width;
        } else if (word == "mirrory") {
            y = clampToInt(y + height);
            height = -height;
        }
    }
    appendFrame(x, y, width, height);
}

void ImageHandler::applyRdims(const String& value)
{
    const std::vector<std::string> values = blankValues(value, 4);
    long long column = toInt(values[0]);
    long long row = toInt(values[1]);
    long long columns = toInt(values[2]);
    long long rows = toInt(values[3]);
    // A size of zero cells means one cell. This is settled before scaling, so the 1 is scaled like
    // a written value.
    if (columns == 0)
        columns = 1;
    if (rows == 0)
        rows = 1;
    if (indexResolutionScale != 1.0f)
        for (long long* value : {&column, &row, &columns, &rows})
            *value = scaled(*value);
    // Cell numbers become pixels here. With raster steps 32, 16, 32, 16 and scale 1, "2 1 0 0"
    // gives x 64, y 16, width 32, height 16. Both factors fit in 32 bits, so the 64-bit products
    // cannot overflow before appendFrame clamps them.
    appendFrame(column * rasterStep[0], row * rasterStep[1], columns * rasterStep[2], rows * rasterStep[3]);
}

void ImageHandler::applyAnimframe(const String& value)
{
    const int frame = value.toInt();
    if (frame < 0 || frame >= maxAnimationFrames)
        return;
    FrameTransform transform;
    static const char* const keys[6] = {"tx=", "ty=", "a=", "b=", "c=", "d="};
    float* const fields[6] = {&transform.tx, &transform.ty, &transform.a, &transform.b, &transform.c, &transform.d};
    // Each key is looked up in a fresh copy of the value by using the key itself as separator, so
    // the keys may come in any order. A key with nothing after it keeps its default, which
    // together form the identity transform.
    for (int i = 0; i < 6; ++i) {
        String keyed = value;
        keyed.setSeparator(std::string(keys[i]));
        const String after = keyed.getValue();
        if (!after.isEmpty()) {
            *fields[i] = after.toFloat();
            transform.hasTransform = true;
        }
    }
    // After an "imagegroup" line the transforms go to the group, until the next "image" line
    // switches back.
    std::vector<FrameTransform>& list = groupMode ? currentGroup.frameTransforms : currentImage.frameTransforms;
    // Gaps are filled with copies of this transform, not with the identity: frame 3 on an empty
    // list makes four equal entries. A later line for frame 1 then replaces just that one.
    while (list.size() <= static_cast<std::size_t>(frame))
        list.push_back(transform);
    list[static_cast<std::size_t>(frame)] = transform;
    // Groups must be stored by their handlers, since parseIndexText stores the current image alone
    // after a line.
    if (groupMode)
        storeCurrentGroup();
}

// The first token is the group's name, the rest are its members. Neither gets the prefix that
// "image" lines add, so members must be listed by their full names. They are looked up when the
// group is made, so they may be declared further down or in another index file.
void ImageHandler::applyImageGroup(const String& value)
{
    currentGroup.animations.clear();
    currentGroup.frameTransforms.clear();
    currentGroup.imageNames.clear();
    currentGroup.name = value.getToken(0);
    const int count = value.getTokenCount();
    for (int i = 1; i < count; ++i)
        currentGroup.imageNames.push_back(value.getToken(i));
    storeCurrentGroup();
    groupMode = true;
}

// Belongs to the latest group even when "image" lines came in between, because those leave
// currentGroup alone.
void ImageHandler::applyAnimation(const String& value)
{
    Animation animation;
    animation.name = value.getToken(0);
    animation.first = value.getToken(1).toInt();
    animation.second = value.getToken(2).toInt();
    animation.value = value.getToken(3).toFloat();
    currentGroup.animations.push_back(animation);
    storeCurrentGroup();
}

void ImageHandler::applyRaster(const String& value)
{
    const std::vector<std::string> values = blankValues(value, 4);
    for (int i = 0; i < 4; ++i)
        rasterStep[i] = toInt(values[static_cast<std::size_t>(i)]);
    // Zero steps take over earlier ones, and the order matters because the last falls back on the
    // second: "32 0 0 0" gives 32 four times, "32 16 0 0" gives 32, 16, 32, 16.
    if (rasterStep[1] == 0)
        rasterStep[1] = rasterStep[0];
    if (rasterStep[2] == 0)
        rasterStep[2] = rasterStep[0];
    if (rasterStep[3] == 0)
        rasterStep[3] = rasterStep[1];
}

// Placement keywords change the current image, even after an "imagegroup" line. Scale, prefix and
// raster affect later lines and not frames already appended. A line with an unknown keyword
// changes nothing.
void ImageHandler::parseIndexFile(String line)
{
    line.setSeparator('=');
    const String keyword = line.getKey().toLowerCase();
    const String value = line.getValue();

    if (keyword == "dims") {
        applyDims(value);
    } else if (keyword == "rdims") {
        applyRdims(value);
    } else if (keyword == "animframe") {
        applyAnimframe(value);
    } else if (keyword == "image") {
        // The image being left gets a placeholder frame of -1 values if no frame line came for it.
        // This must happen before it is stored and before startImage replaces it.
        if (framesSinceImage == 0)
            appendFrame(-1, -1, -1, -1);
        storeCurrentImage();
        startImage(prefix + value, currentImage.bitmap, indexResolutionScale);
        framesSinceImage = 0;
        groupMode = false;
    } else if (keyword == "imagegroup") {
        applyImageGroup(value);
    } else if (keyword == "animation") {
        applyAnimation(value);
    } else if (keyword == "position") {
        const std::vector<std::string> values = blankValues(value, 2);
        currentImage.positionX = toFloat(values[0]);
        currentImage.positionY = toFloat(values[1]);
    } else if (keyword == "scale") {
        const std::vector<std::string> values = blankValues(value, 2);
        currentImage.scaleX = toFloat(values[0]);
        // A single number scales both axes: "scale=2" gives 2 and 2.
        currentImage.scaleY = values[1].empty() ? currentImage.scaleX : toFloat(values[1]);
    } else if (keyword == "rotation") {
        currentImage.rotation = toFloat(blankValues(value, 1)[0]);
    } else if (keyword == "handle") {
        const std::vector<std::string> values = blankValues(value, 2);
        currentImage.handleX = toFloat(values[0]);
        currentImage.handleY = toFloat(values[1]);
    } else if (keyword == "group") {
        // This is the bitmap's group that setBitmapsLoaded filters by, unrelated to the image
        // groups of "imagegroup" lines.
        currentBitmap.group = value;
    } else if (keyword == "lifetime") {
        // Any other word leaves the lifetime that was passed to loadBitmap.
        if (value == "short")
            currentBitmap.lifetime = LIFETIME_SHORT;
        else if (value == "long")
            currentBitmap.lifetime = LIFETIME_LONG;
        else if (value == "persistent")
            currentBitmap.lifetime = LIFETIME_PERSISTENT;
    } else if (keyword == "resolutionscale") {
        indexResolutionScale = value.toFloat();
    } else if (keyword == "prefix") {
        prefix = value;
    } else if (keyword == "raster") {
        applyRaster(value);
    }
}

Image* ImageHandler::getImage(const String& name)
{
    const auto found = images.find(name);
    if (found == images.end()) {
        Log::log("ImageHandler", String("Did not find image ") + name, 3);
        return new Image(nullptr);
    }
    const ImageEntry& entry = found->second;
    Image* image = nullptr;
    if (entry.frames.empty()) {
        image = new Image(entry.bitmap);
    } else {
        // The constructor takes the first frame, so the loop after it starts at 1; starting at 0
        // would add that frame twice.
        const Frame& first = entry.frames.front();
        image = new Image(entry.bitmap, first.x, first.y, first.width, first.height);
        for (std::size_t i = 1; i < entry.frames.size(); ++i) {
            const Frame& frame = entry.frames[i];
            image->addFrame(entry.bitmap, frame.x, frame.y, frame.width, frame.height);
        }
    }
    image->setPosition(entry.positionX, entry.positionY);
    image->setDefaultPosition(entry.positionX, entry.positionY);
    image->setResolutionScale(entry.resolutionScale, entry.resolutionScale);
    image->setScale(entry.scaleX, entry.scaleY);
    image->setRotation(entry.rotation);
    for (int mask : {1, 2, 4, 8})
        image->setHandle(mask, entry.handleX, entry.handleY);
    // The defaults are read when the image is made; changing them later does not reach images
    // already handed out.
    image->setFlags(defaultImageFlags);
    image->setName(name);
    for (const FrameTransform& t : entry.frameTransforms)
        image->addTransform(t.tx, t.ty, t.a, t.b, t.c, t.d);
    return image;
}

ImageGroup* ImageHandler::getImageGroup(const String& name)
{
    const auto found = imageGroups.find(name);
    if (found == imageGroups.end()) {
        Log::log("ImageHandler", String("Map did not find imagegroup ") + name, 3);
        return nullptr;
    }
    // A copy: making the members goes through getImage, which leaves the
    // maps alone, but the entry must not change under the loop either way.
    const ImageGroupEntry entry = found->second;
    ImageGroup* group = new ImageGroup();
    // Members come from ImageGroup's image source, by default the shared instance, even when this
    // is another registry. A name that is not found still yields a member, so indices match the
    // order in the index file.
    for (const String& member : entry.imageNames)
        group->addImage(member);
    // The group's transforms are its members' transforms, frame by frame.
    for (const FrameTransform& t : entry.frameTransforms)
        for (int i = 0; i < group->getImageCount(); ++i)
            group->getImage(i)->addTransform(t.tx, t.ty, t.a, t.b, t.c, t.d);
    group->setName(name);
    return group;
}

bool ImageHandler::selects(int selector, int lifetime)
{
    switch (selector) {
    case 0:
        return lifetime == LIFETIME_SHORT;
    case 1:
        return lifetime == LIFETIME_LONG;
    case 3:
        return lifetime != LIFETIME_PERSISTENT;
    // Selector 2 lands here as well: it selects all lifetimes, not the persistent ones alone.
    default:
        return true;
    }
}

void ImageHandler::unloadUnusedTextures()
{
    for (auto& item : bitmaps) {
        Bitmap* bitmap = item.second.bitmap;
        if (bitmap == nullptr)
            continue;
        // Use is measured from one call to the next, as the mark is cleared below for persistent
        // bitmaps too. A bitmap not used in between loses its texture and keeps its pixel data.
        if (!bitmap->isUsed() && item.second.lifetime != LIFETIME_PERSISTENT)
            bitmap->setLoaded(1, false, false);
        bitmap->clearUsed();
    }
}

void ImageHandler::unloadAllBitmaps()
{
    for (auto& item : bitmaps) {
        Bitmap* bitmap = item.second.bitmap;
        if (bitmap == nullptr || bitmap->isPinned())
            continue;
        bitmap->setLoaded(1, false, false);
        // Noted while the pixel data is still there; the second loop releases it, and
        // restoreBitmaps relies on this note to know what to bring back.
        bitmap->setHadPixelDataBeforePause(bitmap->isLoaded(0));
    }
    for (auto& item : bitmaps) {
        Bitmap* bitmap = item.second.bitmap;
        if (bitmap == nullptr || bitmap->isPinned())
            continue;
        bitmap->setLoaded(0, false, false);
    }
}

// Counterpart of unloadAllBitmaps. Pixel data comes back first for all bitmaps that had it, then
// textures for those marked as used, a mark that unloadAllBitmaps leaves untouched.
void ImageHandler::restoreBitmaps()
{
    for (auto& item : bitmaps) {
        Bitmap* bitmap = item.second.bitmap;
        if (bitmap != nullptr && !bitmap->isPinned() && bitmap->hadPixelDataBeforePause())
            bitmap->setLoaded(0, true, false);
    }
    for (auto& item : bitmaps) {
        Bitmap* bitmap = item.second.bitmap;
        if (bitmap != nullptr && !bitmap->isPinned() && bitmap->isUsed())
            bitmap->setLoaded(1, true, false);
    }
}

// Pinned bitmaps are not exempt here, unlike in unloadAllBitmaps and restoreBitmaps. Group and
// selector must both match.
void ImageHandler::setBitmapsLoaded(int memory, bool load, const String& group, int selector)
{
    for (auto& item : bitmaps) {
        const BitmapEntry& entry = item.second;
        if (!group.isEmpty() && !(group == entry.group))
            continue;
        if (!selects(selector, entry.lifetime) || entry.bitmap == nullptr)
            continue;
        entry.bitmap->setLoaded(memory, load, false);
    }
}

// Bitmap pointers handed out by loadBitmap are invalid afterwards. The image entries hold the same
// pointers and so have to go together with the bitmaps.
void ImageHandler::unloadAll()
{
    setBitmapsLoaded(1, false, String(""), 4);
    setBitmapsLoaded(0, false, String(""), 4);
    for (auto& item : bitmaps) {
        delete item.second.bitmap;
        item.second.bitmap = nullptr;
    }
    bitmaps.clear();
    images.clear();
    framesSinceImage = 0;
    // Set outright, after the deletions above, so the totals start from zero for whatever is
    // loaded next.
    systemMemoryUsage = 0;
    graphicsMemoryUsage = 0;
}

int ImageHandler::getSystemMemoryUsage() const
{
    return systemMemoryUsage;
}

int ImageHandler::getGraphicsMemoryUsage() const
{
    return graphicsMemoryUsage;
}

} // namespace zel
