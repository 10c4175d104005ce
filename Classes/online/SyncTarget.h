#pragma once

#include "foundation/String.h"

namespace zel {

// What the menu script's "synchandler." commands ask of the synchronisation
// service. The service installs itself as the target; while none is
// installed the commands reach nothing.
class SyncTarget {
public:
    SyncTarget() = default;
    virtual ~SyncTarget();

    SyncTarget(const SyncTarget&) = delete;
    SyncTarget& operator=(const SyncTarget&) = delete;

    virtual void enable(bool on) = 0;
    // Syncs when the last sync is more than that many seconds old; -1 always.
    virtual void syncNow(int seconds) = 0;
    virtual void syncNowImportant() = 0;
    virtual void restoreBy(const String& id1, const String& id2, const String& id3, const String& id4,
                           const String& id5) = 0;
    virtual void setUpdateTime(int seconds) = 0;
    virtual void excludeState(const String& stateName) = 0;

    // Not owned; null removes the target.
    static void setTarget(SyncTarget* target);
    static SyncTarget* getTarget();
};

} // namespace zel
