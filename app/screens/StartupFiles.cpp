#include "screens/StartupFiles.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include <sys/stat.h>

#include "career/MissionGenerator.h"
#include "career/PendingMission.h"
#include "career/SaveGame.h"
#include "foundation/Log.h"
#include "platform/AtomicFile.h"
#include "platform/FileMove.h"
#include "platform/FolderLock.h"
#include "platform/Path.h"
#include "platform/Preferences.h"
#include "platform/System.h"

namespace {

// What the page has room for; the log names every file.
const int maxNamesShown = 3;

struct Held {
    std::string userFolder;
    // The folder another process holds, the user folder or the one the
    // saves lie in; empty when none.
    std::string heldFolder;
    bool heldByCopy = false;
    bool savesOnly = false;
    // The kept files the title's page names, once it has shown them.
    std::vector<std::string> shown;
    bool noticeTaken = false;
    // The files whose kept names the page may tell, native paths: only
    // these, whatever else the settings name.
    std::vector<std::string> recovered;
    // What this start kept, told even where the settings could not note it.
    std::vector<std::string> keptNow;
};

Held& held()
{
    static Held state;
    return state;
}

bool isFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isRegular(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The files start-up kept beside their names and no page has shown yet, in
// the settings: a start stopped before its first page tells them at the next.
std::vector<std::string> untold()
{
    std::vector<std::string> names;
    const std::string text = zel::Preferences::get(zel::String(StartupFiles::untoldKey), zel::String("")).getText();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

void setUntold(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : "\n") + name;
    zel::Preferences::set(zel::String(StartupFiles::untoldKey), zel::String(text));
}

enum class Kept { no, whole, damaged };

// "<file>.kept" or "<file>.refused", or one of their numbered names, where
// file is one start-up recovers: a name from the settings is only ever
// looked at when it is one of these.
Kept keptNameOf(const std::string& name, const std::vector<std::string>& files)
{
    for (const std::string& file : files) {
        if (zel::FileMove::isNumberedName(name, file + ".kept"))
            return Kept::whole;
        if (zel::FileMove::isNumberedName(name, file + ".refused"))
            return Kept::damaged;
    }
    return Kept::no;
}

void tellKeptNamesOf(const std::string& nativeFile)
{
    std::vector<std::string>& files = held().recovered;
    if (std::find(files.begin(), files.end(), nativeFile) == files.end())
        files.push_back(nativeFile);
}

} // namespace

void StartupFiles::recover(const zel::String& file, const std::function<bool(const std::string&)>& whole,
                           std::uint64_t largest, const std::vector<std::string>& alsoKept)
{
    Held& state = held();
    tellKeptNamesOf(zel::Path::toNative(file));
    // Every name is in the settings before a file moves to it, so a start
    // stopped at any moment leaves it to be told.
    std::set<std::string> announced;
    const auto announce = [&announced](const std::vector<std::string>& names) {
        std::vector<std::string> all = untold();
        const std::set<std::string> known(all.begin(), all.end());
        for (const std::string& name : names) {
            announced.insert(name);
            if (known.count(name) == 0)
                all.push_back(name);
        }
        setUntold(all);
    };
    const zel::AtomicFile::Recovery done =
        zel::AtomicFile::recoverLeftFiles(file, zel::AtomicFile::Reader(whole, largest), alsoKept, announce);
    std::set<std::string> made;
    for (const std::vector<std::string>* kept : {&done.kept, &done.refused}) {
        state.keptNow.insert(state.keptNow.end(), kept->begin(), kept->end());
        made.insert(kept->begin(), kept->end());
    }
    // A name told whose file did not move there names nothing of ours.
    std::vector<std::string> names = untold();
    const std::size_t before = names.size();
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&](const std::string& name) { return announced.count(name) && !made.count(name); }),
                names.end());
    if (names.size() != before)
        setUntold(names);
}

void StartupFiles::takeUserFolder()
{
    zel::FolderLock::releaseAll();
    Held& state = held();
    state = Held();
    const std::string user = zel::Path::toNative(zel::System::getDataFolder());
    zel::FolderLock::createFolders(user);
    const zel::FolderLock::Hold hold = zel::FolderLock::take(user);
    state.userFolder = hold.folder;
    if (hold.state == zel::FolderLock::State::heldElsewhere) {
        state.heldFolder = hold.folder;
        state.heldByCopy = hold.byCopy;
        zel::FolderLock::standDown(hold.byCopy ? "this window writes nothing: another copy of the program is "
                                                 "running with its folder"
                                               : "this window writes nothing: another program holds its folder",
                                   hold.byCopy);
        zel::Log::log("StartupFiles", zel::String("The user folder ") + hold.folder + " is held: " + hold.reason +
                                          "; this copy writes nothing and holds nothing",
                      2);
        return;
    }
    const zel::String save(SaveGame::defaultName);
    const std::string savePath = zel::Path::toNative(SaveGame::path(save));
    const std::string backupPath = zel::Path::toNative(SaveGame::backupPath(save));
    // The saves may lie in a folder another copy reaches from a user folder
    // of its own (a link, either way): held now, before anything there is
    // recovered, they are one folder to both.
    const std::string saves = zel::Path::folderOf(savePath);
    if (isFolder(saves)) {
        const zel::FolderLock::Hold savesHold = zel::FolderLock::take(saves);
        if (savesHold.state == zel::FolderLock::State::heldElsewhere) {
            state.heldFolder = savesHold.folder;
            state.heldByCopy = savesHold.byCopy;
            state.savesOnly = true;
            zel::Log::log("StartupFiles", zel::String("The saves' folder ") + savesHold.folder + " is held: " +
                                              savesHold.reason + "; this copy saves no career while it is",
                          2);
        }
    }
    recover(zel::Preferences::getFilePath(), zel::Preferences::isWhole, zel::Preferences::fileLimit, {});
    if (state.savesOnly)
        return;
    recover(SaveGame::path(save), SaveGame::isWhole, SaveGame::largestFile, {backupPath});
    recover(SaveGame::backupPath(save), SaveGame::isWhole, SaveGame::largestFile, {savePath});
    recover(SaveGame::path(zel::String(PendingMission::fileName)), PendingMission::isWhole,
            PendingMission::largestFile, {});
}

void StartupFiles::takeMissionsFolder(const zel::String& missionFile)
{
    if (zel::FolderLock::hasStoodDown())
        return;
    const std::string native = zel::Path::toNative(missionFile);
    // Files an earlier start kept beside it are told even while another
    // process holds its folder.
    tellKeptNamesOf(native);
    // A mission is written only for a career this copy may save.
    if (held().savesOnly)
        return;
    const std::string folder = zel::Path::folderOf(native);
    // A folder not made yet holds nothing; the simulator makes it.
    if (!isFolder(folder))
        return;
    const zel::FolderLock::Hold hold = zel::FolderLock::take(folder);
    if (hold.state == zel::FolderLock::State::held)
        recover(missionFile, {}, MissionGenerator::missionLimit, {});
    else if (hold.state == zel::FolderLock::State::heldElsewhere)
        zel::Log::log("StartupFiles", zel::String("The missions folder ") + hold.folder + " is held: " + hold.reason +
                                          "; no mission is written there while it is",
                      2);
}

void StartupFiles::release()
{
    held() = Held();
    zel::FolderLock::releaseAll();
}

bool StartupFiles::takeNotice(Notice& notice)
{
    Held& state = held();
    if (state.noticeTaken)
        return false;
    state.noticeTaken = true;
    if (!state.heldFolder.empty()) {
        // A user folder of its own, whose saves lie in a folder another
        // process holds: its settings are its own and kept.
        notice.page = state.savesOnly && state.heldByCopy ? sharedPage : state.heldByCopy ? runningPage : heldPage;
        notice.detail = zel::String(!state.savesOnly ? "This window writes nothing: no save, no settings and no mission."
                                    : state.heldByCopy
                                        ? "This window keeps its settings, but saves no career and writes no mission "
                                          "while another copy saves in this folder."
                                        : "This window keeps its settings, but saves no career and writes no mission "
                                          "while another program holds the folder of the saves.");
        notice.file = zel::String("Folder: ") + state.heldFolder;
        return true;
    }
    // The settings may name anything (a damaged or planted file): only kept
    // names of the files recovered here that stand as files are told, and
    // the settings keep no other.
    const std::vector<std::string> noted = untold();
    std::vector<std::string> candidates = noted;
    candidates.insert(candidates.end(), state.keptNow.begin(), state.keptNow.end());
    std::vector<std::string> kept, refused, told;
    std::set<std::string> once;
    for (const std::string& name : candidates) {
        const Kept kind = keptNameOf(name, state.recovered);
        if (kind == Kept::no || !isRegular(name) || !once.insert(name).second)
            continue;
        told.push_back(name);
        (kind == Kept::damaged ? refused : kept).push_back(name);
        zel::Log::log("StartupFiles", zel::String("Kept beside its name by start-up, not told yet: ") + name, 2);
    }
    if (told != noted) {
        const auto others = std::count_if(noted.begin(), noted.end(),
                                          [&once](const std::string& name) { return once.count(name) == 0; });
        if (others > 0)
            zel::Log::log("StartupFiles", zel::String("") + static_cast<long long>(others) +
                                              " names in the settings are no file start-up kept here; they are not "
                                              "told",
                          3);
        setUntold(told);
    }
    if (told.empty())
        return false;
    notice.page = keptPage;
    // Named from the user folder where they lie in it; the mission file's
    // folder in full.
    const std::string folder = state.userFolder.empty() ? std::string() : state.userFolder + "/";
    int shown = 0;
    const auto names = [&](const std::vector<std::string>& list) {
        zel::String text("");
        for (const std::string& file : list) {
            state.shown.push_back(file);
            const bool inside = !folder.empty() && file.compare(0, folder.size(), folder) == 0;
            if (++shown <= maxNamesShown)
                text = text + (text.isEmpty() ? "" : ", ") + (inside ? file.substr(folder.size()) : file);
        }
        return text;
    };
    const zel::String whole = names(kept);
    const zel::String damaged = names(refused);
    zel::String detail("");
    if (!whole.isEmpty())
        detail = zel::String("Whole, kept: ") + whole + ".";
    if (!damaged.isEmpty())
        detail = detail + (detail.isEmpty() ? "" : " ") + "Not whole (damaged or cut short), set aside: " + damaged +
                 ".";
    if (shown > maxNamesShown)
        detail = detail + " And " + (shown - maxNamesShown) + " more, which the log names.";
    notice.detail = detail;
    notice.file = zel::String("In the folder: ") + folder;
    notice.seen = keptFilesShown;
    return true;
}

void StartupFiles::keptFilesShown()
{
    Held& state = held();
    if (state.shown.empty())
        return;
    std::vector<std::string> names = untold();
    for (const std::string& name : state.shown)
        names.erase(std::remove(names.begin(), names.end(), name), names.end());
    zel::Log::log("StartupFiles", zel::String("The page has shown ") + static_cast<int>(state.shown.size()) +
                                      " kept files; no later start names them",
                  3);
    state.shown.clear();
    setUntold(names);
}
