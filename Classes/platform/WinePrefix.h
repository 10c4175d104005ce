#pragma once

#include <string>

#include "foundation/String.h"

namespace zel {

// The Wine prefix the simulator is installed in: $WINEPREFIX, else ~/.wine
// (the home as HomeFolder gives it).
// It stands in for the Windows registry and the Windows drives.
class WinePrefix {
public:
    // Without a trailing "/"; "" when WINEPREFIX is unset and there is no home.
    static std::string getPath();

    // "C:\Program Files\Rise of Flight" becomes
    // "<prefix>/drive_c/Program Files/Rise of Flight"; another drive letter goes
    // through the prefix's "dosdevices" links. A text that does not start with a
    // drive letter and ":\" (or ":/") comes back unchanged.
    static String toLinuxPath(const String& windowsPath);
};

} // namespace zel
