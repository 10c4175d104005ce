/*
 * Spreads texture loading over repeated calls: add flags a bitmap as queued and appends its name,
 * and each update handles at most the front name, looking the bitmap up again by that name. The
 * static functions work on the one registered instance and do nothing while there is none.
 */
#include "render/BitmapLoadingQueue.h"

#include <algorithm>

#include "foundation/Log.h"
#include "render/Bitmap.h"
#include "render/ImageHandler.h"

namespace zel {

BitmapLoadingQueue* BitmapLoadingQueue::instance = nullptr;

BitmapLoadingQueue::BitmapLoadingQueue()
{
    instance = this;
}

BitmapLoadingQueue::~BitmapLoadingQueue()
{
    if (instance == this) {
        // Flags left set would make those bitmaps refuse every load for good.
        clear();
        // clear reaches the names through this pointer, so it has to run first.
        instance = nullptr;
    }
}

BitmapLoadingQueue* BitmapLoadingQueue::getInstance()
{
    return instance;
}

void BitmapLoadingQueue::add(const String& name)
{
    if (instance == nullptr)
        return;
    Bitmap* bitmap = ImageHandler::getInstance()->loadBitmap(name, 1, ImageHandler::LIFETIME_SHORT, 1.0f);
    // A nonzero flag means the bitmap is already waiting, so adding it twice leaves one entry.
    if (bitmap->queued != 0)
        return;
    bitmap->queued = 1;
    instance->names.push_back(name);
}

void BitmapLoadingQueue::update()
{
    if (names.empty()) {
        busy = false;
        return;
    }
    const String name = names.front();
    Bitmap* bitmap = ImageHandler::getInstance()->loadBitmap(name, 1, ImageHandler::LIFETIME_SHORT, 1.0f);
    if (bitmap->hasError()) {
        Log::log("BitmapLoadingQueue", name + " is in the queue but does not exist", 4);
        names.pop_front();
        bitmap->queued = 0;
        return;
    }
    Log::log("BitmapLoadingQueue", name + " is in the queue and exists", 4);
    // Outlasts the last name: with one queued, the first update loads it, and the second finds the
    // queue empty and resets this.
    busy = true;
    // The queued flag is still 1 here, so an unforced request would not run.
    bitmap->setLoaded(1, true, true);
    names.pop_front();
    bitmap->queued = 0;
}

bool BitmapLoadingQueue::isBusy() const
{
    return busy || !names.empty();
}

bool BitmapLoadingQueue::hasQueuedNames() const
{
    return !names.empty();
}

void BitmapLoadingQueue::clear()
{
    if (instance == nullptr)
        return;
    ImageHandler* registry = ImageHandler::peekInstance();
    for (const String& name : instance->names) {
        Bitmap* bitmap = registry ? registry->findBitmap(name) : nullptr;
        if (bitmap != nullptr)
            bitmap->queued = 0;
    }
    instance->names.clear();
}

void BitmapLoadingQueue::forget(const String& name)
{
    if (instance == nullptr)
        return;
    std::deque<String>& names = instance->names;
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
}

void BitmapLoadingQueue::step()
{
    if (instance != nullptr && instance->isBusy())
        instance->update();
}

} // namespace zel
