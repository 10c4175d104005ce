#include "screens/StartupFiles.h"

#include <memory>

#include <sys/stat.h>

#include "career/PendingMission.h"
#include "career/SaveGame.h"
#include "foundation/Log.h"
#include "platform/AtomicFile.h"
#include "platform/FolderLock.h"
#include "platform/Path.h"
#include "platform/Preferences.h"
#include "platform/System.h"

namespace {

// What the page has room for; the log names every file.
const int maxNamesShown = 3;

struct Held {
    std::unique_ptr<zel::FolderLock> userFolder;
    std::unique_ptr<zel::FolderLock> missionsFolder;
    // The user folder, or the folder the saves lie in, when another copy
    // holds it; empty otherwise.
    std::string otherCopyFolder;
    // Whole files kept beside their names, and others set aside, by start-up.
    std::vector<std::string> kept;
    std::vector<std::string> refused;
    bool noticeTaken = false;
};

Held& held()
{
    static Held state;
    return state;
}

} // namespace

void StartupFiles::recover(const zel::String& file, const std::function<bool(const std::string&)>& whole,
                           const std::vector<std::string>& alsoKept)
{
    const zel::AtomicFile::Recovery done = zel::AtomicFile::recoverLeftFiles(file, whole, alsoKept);
    held().kept.insert(held().kept.end(), done.kept.begin(), done.kept.end());
    held().refused.insert(held().refused.end(), done.refused.begin(), done.refused.end());
}

void StartupFiles::takeUserFolder()
{
    Held& state = held();
    state = Held();
    state.userFolder.reset(new zel::FolderLock(zel::System::getDataFolder()));
    const zel::String save(SaveGame::defaultName);
    const std::string savePath = zel::Path::toNative(SaveGame::path(save));
    const std::string backupPath = zel::Path::toNative(SaveGame::backupPath(save));
    // The saves' folder may be a link to one that another copy reaches from a
    // user folder of its own: asking holds it, or finds it held.
    if (state.userFolder->getState() == zel::FolderLock::State::heldElsewhere)
        state.otherCopyFolder = state.userFolder->getFolder();
    else if (zel::FolderLock::isHeldElsewhere(savePath))
        state.otherCopyFolder = zel::Path::folderOf(savePath);
    if (!state.otherCopyFolder.empty()) {
        zel::Log::log("StartupFiles", zel::String("Vorn is already running with ") + state.otherCopyFolder +
                                          ": this copy writes nothing there",
                      2);
        return;
    }
    recover(zel::Preferences::getFilePath(), zel::Preferences::isWhole, {});
    recover(SaveGame::path(save), SaveGame::isWhole, {backupPath});
    recover(SaveGame::backupPath(save), SaveGame::isWhole, {savePath});
    recover(SaveGame::path(zel::String(PendingMission::fileName)), PendingMission::isWhole, {});
}

void StartupFiles::takeMissionsFolder(const zel::String& missionFile)
{
    if (holdMissionsFolder(missionFile))
        recover(missionFile, {}, {});
}

bool StartupFiles::holdMissionsFolder(const zel::String& missionFile)
{
    const std::string folder = zel::Path::folderOf(zel::Path::toNative(missionFile));
    Held& state = held();
    if (state.missionsFolder && state.missionsFolder->getFolder() == folder)
        return state.missionsFolder->getState() == zel::FolderLock::State::held;
    // A folder not made yet holds nothing; the simulator makes it.
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    state.missionsFolder.reset(new zel::FolderLock(zel::String(folder)));
    if (state.missionsFolder->getState() == zel::FolderLock::State::heldElsewhere)
        zel::Log::log("StartupFiles", zel::String("Another copy of Vorn is running with ") + folder +
                                          ": this copy writes no mission there",
                      2);
    return state.missionsFolder->getState() == zel::FolderLock::State::held;
}

void StartupFiles::release()
{
    held() = Held();
}

bool StartupFiles::takeNotice(Notice& notice)
{
    Held& state = held();
    if (state.noticeTaken)
        return false;
    state.noticeTaken = true;
    if (!state.otherCopyFolder.empty()) {
        notice.page = runningPage;
        // A user folder of its own, whose Saves folder leads to the other's:
        // its settings are its own.
        const bool savesOnly = state.otherCopyFolder != state.userFolder->getFolder();
        notice.detail = zel::String(savesOnly ? "This window saves no career: another copy saves in this folder."
                                              : "This window writes nothing: no save, no settings and no mission.");
        notice.file = zel::String("Folder: ") + state.otherCopyFolder;
        return true;
    }
    if (state.kept.empty() && state.refused.empty())
        return false;
    notice.page = keptPage;
    // Named from the user folder where they lie in it; the mission file's
    // folder in full.
    const std::string folder = state.userFolder ? state.userFolder->getFolder() + "/" : std::string();
    zel::String names("");
    int shown = 0;
    for (const std::vector<std::string>* list : {&state.kept, &state.refused})
        for (const std::string& file : *list) {
            const bool inside = !folder.empty() && file.compare(0, folder.size(), folder) == 0;
            if (++shown <= maxNamesShown)
                names = names + (names.isEmpty() ? "" : ", ") + (inside ? file.substr(folder.size()) : file);
        }
    if (shown > maxNamesShown)
        names = names + " and " + (shown - maxNamesShown) + " more, which the log names";
    notice.detail = zel::String("Kept: ") + names;
    notice.file = zel::String("In the folder: ") + folder;
    return true;
}
