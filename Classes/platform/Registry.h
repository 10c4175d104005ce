#pragma once

#include "foundation/String.h"

namespace zel {

// String values of the Windows registry, read from the text files Wine keeps
// in its prefix: HKEY_LOCAL_MACHINE from "system.reg", HKEY_CURRENT_USER from
// "user.reg". Read-only; every call reads the file anew. Any failure (no
// prefix, no key, no value, data of 1024 bytes or more) gives the empty text.
// A value that names a Windows folder ("C:\...") comes back as the matching
// folder inside the prefix.
class Registry {
public:
    Registry();
    virtual ~Registry();

    // Key paths use "\" between their parts and, like value names, match
    // without regard to ASCII case; "Wow6432Node" keys are found as written.
    static String getMachineString(const String& keyPath, const String& valueName);
    static String getUserString(const String& keyPath, const String& valueName);

private:
    static String getStringFromFile(const String& registryFile, const String& keyPath, const String& valueName);
};

} // namespace zel
