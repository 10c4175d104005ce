#include "screens/StartupFiles.h"

#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

#include "career/MissionGenerator.h"
#include "career/PendingMission.h"
#include "career/SaveGame.h"
#include "foundation/DrawnText.h"
#include "foundation/Log.h"
#include "platform/AtomicFile.h"
#include "platform/FolderLock.h"
#include "platform/NumberedNames.h"
#include "platform/OpenFolder.h"
#include "platform/Path.h"
#include "platform/Preferences.h"
#include "platform/System.h"
#include "platform/WriterNames.h"
#include "screens/ShownKeptFiles.h"

namespace {

// What the page has room for; the log names every file.
const std::size_t maxNamesShown = 3;

using FolderKey = ShownKeptFiles::FolderKey;

// A file start-up looks after, and how the page names it: from the user
// folder where it lies in it, else in full.
struct Target {
    std::string native;
    std::string shownAs;
};

struct KeptFile {
    std::string path;
    std::string shownAs;
};

struct Held {
    std::string userFolder;
    // Another process held the folder of the saves at start: they were not
    // recovered, and no missions folder was taken.
    bool savesOnly = false;
    zel::String missionFile;
    bool noticeTaken = false;
    std::vector<Target> targets;
    // What the note of shown files becomes once the page has been seen, how
    // many files the page named, and how many shown files the note has no
    // room for.
    std::string note;
    std::size_t named = 0;
    std::size_t unnoted = 0;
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

// Every file at a kept or refused name beside the targets, each
// judged by the folder it lies in as opened, never by the text of a path;
// and the folders that could be looked in.
void listKept(const std::vector<Target>& targets, std::vector<KeptFile>& files,
              std::vector<ShownKeptFiles::Listed>& listed, std::set<FolderKey>& folders)
{
    std::set<std::pair<FolderKey, std::string>> once;
    for (std::size_t t = 0; t < targets.size(); ++t) {
        const Target& target = targets[t];
        const std::string folder = zel::Path::folderOf(target.native);
        const std::string base = zel::Path::nameOf(target.native);
        const zel::OpenFolder opened = zel::OpenFolder::open(folder);
        struct stat info {};
        if (!opened.isOpen() || ::fstat(opened.get(), &info) != 0)
            continue;
        const FolderKey key{info.st_dev, info.st_ino};
        folders.insert(key);
        for (const std::string& name : zel::OpenFolder::namesIn(opened.get())) {
            std::string number = zel::NumberedNames::numberOf(name, base + zel::WriterNames::keptMark);
            const bool whole = !number.empty();
            if (!whole)
                number = zel::NumberedNames::numberOf(name, base + zel::WriterNames::refusedMark);
            struct stat file {};
            // Not only regular files: a FIFO or a link in place of a file
            // is set aside as refused too.
            if (number.empty() || ::fstatat(opened.get(), name.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0 ||
                S_ISDIR(file.st_mode) || !once.insert({key, name}).second)
                continue;
            ShownKeptFiles::Listed found;
            found.identity.device = file.st_dev;
            found.identity.folder = info.st_ino;
            found.identity.inode = file.st_ino;
            found.identity.size = static_cast<unsigned long long>(file.st_size);
            found.identity.modified = file.st_mtim.tv_sec;
            found.identity.modifiedNs = file.st_mtim.tv_nsec;
            found.identity.changed = file.st_ctim.tv_sec;
            found.identity.changedNs = file.st_ctim.tv_nsec;
            found.whole = whole;
            found.target = t;
            found.number = number;
            const std::string shownAs = target.shownAs + name.substr(base.size());
            found.length = zel::DrawnText::ofSystemText(shownAs).size();
            found.fileNameLength = zel::DrawnText::ofSystemText(name).size();
            listed.push_back(found);
            files.push_back({folder + "/" + name, shownAs});
        }
    }
}

// The name a file of the user folder has there: its last components.
std::string nameInUserFolder(const std::string& native, int components)
{
    std::string name = zel::Path::nameOf(native);
    for (std::string folder = zel::Path::folderOf(native); components > 1; --components) {
        name = zel::Path::nameOf(folder) + "/" + name;
        folder = zel::Path::folderOf(folder);
    }
    return name;
}

// Asked when the page is shown, not remembered from the start: a holder may
// have gone meanwhile (a copy that stood down then holds its folder and
// writes), or come. What this window keeps follows from each folder's hold.
bool heldNotice(StartupFiles::Notice& notice)
{
    using zel::FolderLock;
    const FolderLock::Hold user = FolderLock::take(zel::Path::toNative(zel::System::getDataFolder()));
    FolderLock::Hold hold = user;
    const bool savesOnly = user.state != FolderLock::State::heldElsewhere;
    if (savesOnly) {
        const std::string saves =
            zel::Path::folderOf(zel::Path::toNative(SaveGame::path(zel::String(SaveGame::defaultName))));
        if (!isFolder(saves))
            return false;
        hold = FolderLock::take(saves);
        if (hold.state != FolderLock::State::heldElsewhere)
            return false;
    }
    notice.page = hold.byCopy     ? (savesOnly ? StartupFiles::sharedPage : StartupFiles::runningPage)
                  : hold.byEither ? StartupFiles::heldByEitherPage
                                  : StartupFiles::heldPage;
    notice.file = zel::String("Folder: ") + hold.folder;
    if (!savesOnly) {
        notice.detail = zel::String("This window writes nothing: no save, no settings and no mission.");
        return true;
    }
    const char* const holder = hold.byCopy     ? "another copy saves in this folder"
                               : hold.byEither ? "another program or another copy holds the folder of the saves"
                                               : "another program holds the folder of the saves";
    const bool settingsKept = user.state == FolderLock::State::held || user.state == FolderLock::State::unlocked;
    notice.detail = settingsKept ? zel::String("This window keeps its settings, but saves no career and writes no "
                                               "mission while ") +
                                       holder + "."
                                 : zel::String("This window saves no career and writes no mission while ") + holder +
                                       ", and keeps no settings: " + FolderLock::reasonAbout(user, "its own folder") +
                                       ".";
    return true;
}

} // namespace

void StartupFiles::lookAfter(const zel::String& file, const std::string& shownAs)
{
    // Two names for one file are one file to the listing, which knows a
    // folder by what it is.
    held().targets.push_back({zel::Path::toNative(file), shownAs});
}

void StartupFiles::recover(const zel::String& file, const std::function<bool(const std::string&)>& whole,
                           std::uint64_t largest, const std::vector<std::string>& alsoKept, const std::string& shownAs,
                           zel::AtomicFile::FreeName freeName, const zel::String& backup)
{
    lookAfter(file, shownAs);
    zel::AtomicFile::recoverLeftFiles(file, zel::AtomicFile::Reader(whole, largest), alsoKept, freeName, backup);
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
        zel::FolderLock::standDown(user, userFolderTaken);
        zel::Log::log("StartupFiles", zel::String("The user folder ") + hold.folder + " is held: " + hold.reason +
                                          "; this copy writes nothing and holds nothing while it is",
                      2);
        return;
    }
    takeTheRest();
}

void StartupFiles::userFolderTaken()
{
    Held& state = held();
    takeTheRest();
    // Read while another copy wrote it: what that one kept stays, with this
    // window's changes on top.
    zel::Preferences::readAgain();
    if (!state.missionFile.isEmpty())
        takeMissionsFolder(state.missionFile);
}

void StartupFiles::takeTheRest()
{
    Held& state = held();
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
            state.savesOnly = true;
            zel::Log::log("StartupFiles", zel::String("The saves' folder ") + savesHold.folder + " is held: " +
                                              savesHold.reason + "; this copy saves no career while it is",
                          2);
        }
    }
    const zel::String prefs = zel::Preferences::getFilePath();
    recover(prefs, zel::Preferences::isWhole, zel::Preferences::fileLimit, {},
            nameInUserFolder(zel::Path::toNative(prefs), 1));
    if (state.savesOnly)
        return;
    const zel::String pending = SaveGame::path(zel::String(PendingMission::fileName));
    // A save's killed commit never leaves a save where the next save would
    // replace it unjudged: not a file taken off the backup's name, nor the
    // backup itself where the file taken from the save was never judged.
    recover(SaveGame::path(save), SaveGame::isWhole, SaveGame::largestFile, {backupPath},
            nameInUserFolder(savePath, 2), zel::AtomicFile::FreeName::takesALeftFile, SaveGame::backupPath(save));
    recover(SaveGame::backupPath(save), SaveGame::isWhole, SaveGame::largestFile, {savePath},
            nameInUserFolder(backupPath, 2), zel::AtomicFile::FreeName::staysFree);
    recover(pending, PendingMission::isWhole, PendingMission::largestFile, {},
            nameInUserFolder(zel::Path::toNative(pending), 2));
}

void StartupFiles::takeMissionsFolder(const zel::String& missionFile)
{
    // Taken once the user folder is, if this copy stood down.
    held().missionFile = missionFile;
    if (zel::FolderLock::hasStoodDown())
        return;
    const std::string native = zel::Path::toNative(missionFile);
    lookAfter(missionFile, native);
    // A mission is written only for a career this copy may save.
    if (held().savesOnly)
        return;
    const std::string folder = zel::Path::folderOf(native);
    // A folder not made yet holds nothing; the simulator makes it.
    if (!isFolder(folder))
        return;
    const zel::FolderLock::Hold hold = zel::FolderLock::take(folder);
    if (hold.state == zel::FolderLock::State::held)
        zel::AtomicFile::recoverLeftFiles(missionFile, zel::AtomicFile::Reader({}, MissionGenerator::missionLimit));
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
    if (heldNotice(notice))
        return true;
    const ShownKeptFiles before(zel::Preferences::get(zel::String(shownKey), zel::String("")).getText());
    std::vector<KeptFile> files;
    std::vector<ShownKeptFiles::Listed> listed;
    std::set<FolderKey> folders;
    listKept(state.targets, files, listed, folders);
    std::size_t unshown = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (before.wasShown(listed[i].identity))
            continue;
        ++unshown;
        zel::Log::log("StartupFiles", zel::String("Kept beside its name by start-up, not shown yet: ") + files[i].path,
                      2);
    }
    // The page has room for a few names; the others come in turn at the
    // next starts.
    const std::vector<std::size_t> named = before.toName(listed, maxNamesShown, roomForNames);
    if (named.empty())
        return false;
    // Once the page has been seen, the note holds what it showed, then every
    // file shown before that still stands where start-up looked, then what it
    // held of folders not looked in this time (the simulator's, when it was
    // not found): a file gone is forgotten, and past the bound those shown
    // longest ago are named again in their turn.
    state.note = before.after(listed, named, folders, mostNoted, state.unnoted);
    state.named = named.size();

    notice.page = keptPage;
    const auto names = [&](bool whole) {
        zel::String text("");
        for (const std::size_t i : named)
            if (listed[i].whole == whole)
                text = text + (text.isEmpty() ? "" : ", ") + files[i].shownAs;
        return text;
    };
    const zel::String whole = names(true);
    const zel::String damaged = names(false);
    zel::String detail("");
    if (!whole.isEmpty())
        detail = zel::String("Kept: ") + whole + ".";
    if (!damaged.isEmpty())
        detail = detail + (detail.isEmpty() ? "" : " ") + "Not whole (damaged or cut short), set aside: " + damaged +
                 ".";
    if (unshown > named.size())
        detail = detail + " And " + static_cast<long long>(unshown - named.size()) +
                 " more, which the log names and later starts show.";
    notice.detail = detail;
    notice.file = zel::String("In the folder: ") + state.userFolder + "/";
    notice.seen = keptFilesShown;
    return true;
}

void StartupFiles::keptFilesShown()
{
    Held& state = held();
    if (state.named == 0)
        return;
    const long long named = static_cast<long long>(state.named);
    const long long unnoted = static_cast<long long>(state.unnoted);
    state.named = 0;
    if (zel::Preferences::set(zel::String(shownKey), zel::String(state.note))) {
        zel::Log::log("StartupFiles", zel::String("The page has shown ") + named + " kept files; " +
                                          (unnoted == 0 ? zel::String("no later start names them")
                                                        : zel::String("the settings note no more than ") +
                                                              static_cast<long long>(mostNoted) +
                                                              " shown files, and later starts name " + unnoted +
                                                              " of them again"),
                      3);
        return;
    }
    const zel::String problem = zel::Preferences::getSaveProblem();
    zel::Log::log("StartupFiles", zel::String("The page has shown ") + named +
                                      " kept files, but the settings do not note it (" +
                                      (problem.isEmpty() ? zel::String("prefs.dat has no room for it") : problem) +
                                      "): the next start names them again",
                  2);
}
