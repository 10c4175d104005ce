#pragma once

#include <deque>

#include "foundation/String.h"
#include "render/UpdateObject.h"

namespace zel {

// Uploads the textures of bitmaps named in advance ("bitmap.preload"), one per
// frame. add registers the bitmap with the image registry at once, so its
// images can be made by name right away; only the upload waits. While a
// bitmap waits its queued flag is set and it loads nothing unforced, so
// drawing its images does not upload it early.
//
// The state machine owns the one queue and makes it its loading step: one
// update per frame while it is busy.
class BitmapLoadingQueue : public UpdateObject {
public:
    BitmapLoadingQueue();
    ~BitmapLoadingQueue() override;

    BitmapLoadingQueue(const BitmapLoadingQueue&) = delete;
    BitmapLoadingQueue& operator=(const BitmapLoadingQueue&) = delete;

    // Handles the first queued name: uploads its texture with force.
    void update() override;
    bool isBusy() const;
    bool hasQueuedNames() const;

    static BitmapLoadingQueue* getInstance();
    // Without a queue nothing happens, not even the registration.
    static void add(const String& name);
    // Drops every name and clears the queued flags of their bitmaps, which
    // would otherwise refuse every unforced load from then on.
    static void clear();
    // Drops one name; a bitmap calls it when it goes away while queued.
    static void forget(const String& name);
    // The state machine's loading step: one update while the queue is busy.
    static void step();

private:
    static BitmapLoadingQueue* instance;

    std::deque<String> names;
    bool busy = false;
};

} // namespace zel
