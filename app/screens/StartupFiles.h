#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/String.h"
#include "platform/AtomicFile.h"

// The folders this run writes, held for as long as it runs, and what start-up
// did with the files a stopped run left in them. One copy of the program
// writes a folder at a time: a second one started on the same user folder
// writes nothing while the first runs, one whose saves lie in the folder
// another copy saves in saves no career while that one runs, and its title
// says so first.
class StartupFiles {
public:
    // Before anything reads or writes the user data folder: holds it and the
    // folder the saves really lie in, and recovers the preferences, the save,
    // its backup and the pending mission. A copy whose user folder another
    // process holds stands down: it takes no folder and writes nothing while
    // that folder is held, and does all this at the first write after.
    static void takeUserFolder();
    // Once the settings name the simulator: holds the folder of the mission
    // file, when there is one, and recovers that file. A folder made later is
    // held by the first write in it. A copy that may not save its career
    // takes none: it writes no mission.
    static void takeMissionsFolder(const zel::String& missionFile);
    // Lets the folders go, for a run that starts again in the same process.
    static void release();

    // What the title shows first, once: the page, its two lines, and what
    // is done once the page has been seen. Who holds a folder this copy
    // writes in is asked when the page is taken, not remembered from the
    // start. Every file kept beside the name of a file start-up looks after
    // is named at every start until a page has shown it.
    struct Notice {
        const char* page = nullptr;
        zel::String detail;
        zel::String file;
        std::function<void()> seen;
    };
    static bool takeNotice(Notice& notice);

    static constexpr const char* runningPage = "MenuNotificationRunning";
    static constexpr const char* sharedPage = "MenuNotificationShared";
    static constexpr const char* heldPage = "MenuNotificationHeld";
    // Held by another program or another copy: the system cannot tell which.
    static constexpr const char* heldByEitherPage = "MenuNotificationHeldEither";
    static constexpr const char* keptPage = "MenuNotificationKept";
    // The settings key of the kept files a page has shown, one a line, by
    // what each file is (its device, folder, inode, size and times), never
    // by a path, and of where the last page stopped (ShownKeptFiles): a lost
    // or damaged note only names a file again.
    static constexpr const char* shownKey = "keptFilesShown";
    // The most files the note holds; others are named again in turn.
    static constexpr std::size_t mostNoted = 1000;
    // How many characters of names the kept page's detail has room for
    // beside its words; a name longer than this, or one whose file name
    // after its folders is longer than a third of it (a number of many
    // digits), is named on a page of its own.
    static constexpr std::size_t roomForNames = 150;

private:
    // Start-up after the user folder is held: at start, or once a copy that
    // stood down holds it.
    static void takeTheRest();
    static void userFolderTaken();
    static void lookAfter(const zel::String& file, const std::string& shownAs);
    static void recover(const zel::String& file, const std::function<bool(const std::string&)>& whole,
                        std::uint64_t largest, const std::vector<std::string>& alsoKept, const std::string& shownAs,
                        zel::AtomicFile::FreeName freeName = zel::AtomicFile::FreeName::takesALeftFile,
                        const zel::String& backup = zel::String());
    static void keptFilesShown();
};
