#pragma once

#include <map>

#include "foundation/String.h"

// The start-up settings ("vornsettings.ini") and the finder of the simulator
// folder. All static: one settings file per process.
class Configuration {
public:
    virtual ~Configuration();

    // Adds to and replaces the settings; false when the file could not be
    // opened or read (an empty file too). A missing file is no error to start-up.
    static bool load(const zel::String& fileName);
    // The value for the key, any case; the fallback when missing or empty.
    static zel::String get(const zel::String& key, const zel::String& fallback);
    // The simulator folder, as a rule ending in a backslash, or "" when none
    // is found. Once found it is cached for the rest of the run.
    static zel::String getRofDirectory();
    // Whether that folder holds the simulator: a setting names a folder even
    // when the simulator is not in it.
    static bool simulatorFound();

    // Forgets the settings and the cached folder. Only tests need this: a run
    // reads its settings once.
    static void reset();

private:
    static zel::String cachedRofDirectory;
    static std::map<zel::String, zel::String> settings;
};
