#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/String.h"

namespace zel {
class FolderLock;
}

// The folders this run writes, held for as long as it runs, and what start-up
// did with the files a stopped run left in them. One copy of the program
// writes a folder at a time: a second one started on the same user folder
// writes nothing, and its title says so first.
class StartupFiles {
public:
    // Before anything reads or writes the user data folder: holds it and
    // recovers the preferences, the save, its backup and the pending mission.
    static void takeUserFolder();
    // Once the settings name the simulator: holds the folder of the mission
    // file, when there is one, and recovers that file.
    static void takeMissionsFolder(const zel::String& missionFile);
    // Before a mission file is written: holds its folder, when that was not
    // there at start (nothing is recovered then). False when the folder is
    // not held: missing, or held by another copy, which the writer refuses.
    static bool holdMissionsFolder(const zel::String& missionFile);
    // Lets the folders go, for a run that starts again in the same process.
    static void release();

    // What the title shows first, once: the page and its two lines.
    struct Notice {
        const char* page = nullptr;
        zel::String detail;
        zel::String file;
    };
    static bool takeNotice(Notice& notice);

    static constexpr const char* runningPage = "MenuNotificationRunning";
    static constexpr const char* keptPage = "MenuNotificationKept";

private:
    static void recover(const zel::String& file, const std::function<bool(const std::string&)>& whole,
                        const std::vector<std::string>& alsoKept);
};
