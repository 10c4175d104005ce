#pragma once

#include "foundation/String.h"
#include "platform/Directory.h"

// Reader of the simulator's mission logs. So far only the listings of the log
// folder and the display-name rule that the screens use.
class CombatReport {
public:
    // The part before the first "/", trimmed of blanks; the whole trimmed text
    // when that part is empty.
    static zel::String nameBeforeSlash(const zel::String& text);

    // The log folder as listed when the mission was generated, and now.
    static zel::Directory logFolderBefore;
    static zel::Directory logFolderNow;
};
