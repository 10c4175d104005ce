#include "toolrun/OutputFiles.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Log.h"
#include "toolrun/LeftCommits.h"
#include "toolrun/Stage.h"
#include "toolrun/ToolRun.h"

namespace {

std::string reasonFor(const std::string& path, int error)
{
    return path + ": " + std::strerror(error);
}

// The signals that end a tool by default and that a user or a session sends:
// held for the mend and the commit, so that such an end comes before or after
// them, never among their writes and renames.
class HeldSignals {
public:
    HeldSignals()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU,
                                 SIGVTALRM, SIGPROF})
            sigaddset(&held, number);
        pthread_sigmask(SIG_BLOCK, &held, &previous);
    }
    ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
    sigset_t previous;
};

// A name the writer of earlier versions gave its files beside "<base>":
// ".tmp." or ".old." and six random letters or digits, which a name somebody
// gives a file of his own ("<base>.old.backup") may be too.
bool isEarlierWritersBeside(const std::string& name, const std::set<std::string>& bases)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    if (name.size() <= 11 || name.find_first_not_of(letters, name.size() - 6) != std::string::npos)
        return false;
    const std::string mark = name.substr(name.size() - 11, 5);
    return (mark == ".tmp." || mark == ".old.") && bases.count(name.substr(0, name.size() - 11)) != 0;
}

// The folder part of a path, with its last slash: empty for a name alone.
std::string folderPathOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

Stage::FolderRecord recordOf(const HeldFolder& folder)
{
    return {{folder.device(), folder.inode()}, folder.real()};
}

// Once every name of a set across folders holds what its decision gives it,
// before any stage goes: the lead's stage is then removed wherever its
// followers' stand, even in a tree moved since. Where the mark cannot be
// written, the lead's stage waits for its followers' as before.
void settle(std::vector<Stage>& stages)
{
    int ignored = 0;
    if (stages.size() > 1)
        stages.front().settle(ignored);
}

} // namespace

OutputFiles::~OutputFiles()
{
    if (committed)
        return;
    // Each goes on its own: one that went, or holds another's file, keeps
    // none of the others.
    for (auto made = madeFolders.rbegin(); made != madeFolders.rend(); ++made) {
        struct stat info;
        if (::lstat(made->path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_dev == made->device &&
            info.st_ino == made->inode)
            (void)::rmdir(made->path.c_str());
    }
}

bool OutputFiles::makeFolder(const std::string& folder, std::string& error)
{
    // One step at a time from the top, so that each folder made is known.
    std::filesystem::path path;
    for (const std::filesystem::path& part : std::filesystem::path(folder)) {
        path /= part;
        if (part.empty())
            continue;
        if (::mkdir(path.c_str(), 0777) != 0) {
            if (errno == EEXIST)
                continue;
            error = reasonFor(path.string(), errno) + nothingWritten;
            return false;
        }
        struct stat info;
        if (::lstat(path.c_str(), &info) != 0) {
            error = reasonFor(path.string(), errno) + nothingWritten;
            return false;
        }
        madeFolders.push_back({path.string(), info.st_dev, info.st_ino});
    }
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0) {
        error = reasonFor(folder, errno) + nothingWritten;
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        error = reasonFor(folder, ENOTDIR) + nothingWritten;
        return false;
    }
    return true;
}

void OutputFiles::add(const std::string& path, std::string bytes)
{
    files.emplace_back(path, std::move(bytes));
}

std::vector<std::string> OutputFiles::paths() const
{
    std::vector<std::string> names;
    for (const auto& file : files)
        names.push_back(file.first);
    return names;
}

void OutputFiles::addFolder(const std::string& folder)
{
    givenFolders.push_back(folder.empty() || folder.back() == '/' ? folder : folder + "/");
}

bool OutputFiles::take(std::string& error)
{
    // Each folder wanted, by the first path that names it: the file's, or the
    // folder's as given.
    std::vector<std::pair<std::string, std::string>> wanted;
    const auto want = [&](const std::string& folder, const std::string& mention) {
        for (const auto& known : wanted)
            if (known.first == folder)
                return;
        wanted.emplace_back(folder, mention);
    };
    for (const std::string& folder : givenFolders)
        want(folder, folder);
    for (const auto& file : files)
        want(folderPathOf(file.first), file.first);
    bool held = !heldAt.empty();
    for (const auto& folder : wanted)
        held = held && heldAt.count(folder.first) != 0;
    if (!held && !holdAll(wanted, error)) {
        folders.clear();
        heldAt.clear();
        return false;
    }
    folderOf.assign(files.size(), 0);
    nameOf.assign(files.size(), std::string());
    std::set<std::pair<std::size_t, std::string>> named;
    for (std::size_t i = 0; i < files.size(); ++i) {
        folderOf[i] = heldAt.at(folderPathOf(files[i].first));
        nameOf[i] = files[i].first.substr(folderPathOf(files[i].first).size());
        if (!named.insert({folderOf[i], nameOf[i]}).second) {
            error = files[i].first + ": named twice among the files of one run" + nothingWritten;
            return false;
        }
        for (const LeftCommits::HalfIn& left : halfIn)
            if (left.folder == folderOf[i] && (left.everyName || left.names.count(nameOf[i]) != 0)) {
                error = files[i].first + ": " + left.why + nothingWritten;
                return false;
            }
    }
    return true;
}

bool OutputFiles::holdAll(const std::vector<std::pair<std::string, std::string>>& wanted, std::string& error)
{
    folders.clear();
    heldAt.clear();
    halfIn.clear();
    std::vector<std::size_t> indexOf;
    for (const auto& folderPath : wanted) {
        HeldFolder folder = HeldFolder::open(folderPath.first.empty() ? "." : folderPath.first,
                                             folderPath.first.empty() ? "./" : folderPath.first);
        if (!folder.isOpen()) {
            error = reasonFor(folderPath.second, errno) + nothingWritten;
            return false;
        }
        // Two paths to one folder are one folder.
        std::size_t index = 0;
        while (index < folders.size() && !folders[index].isSame(folder))
            ++index;
        if (index == folders.size())
            folders.push_back(std::move(folder));
        indexOf.push_back(index);
    }

    // Locks taken in one order by every run, so that two runs of sets that
    // share folders never wait on each other.
    std::vector<std::size_t> order(folders.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::make_pair(folders[a].device(), folders[a].inode()) <
               std::make_pair(folders[b].device(), folders[b].inode());
    });
    std::vector<HeldFolder> sorted;
    std::vector<std::size_t> placeOf(folders.size());
    for (std::size_t place = 0; place < order.size(); ++place) {
        placeOf[order[place]] = place;
        sorted.push_back(std::move(folders[order[place]]));
    }
    folders = std::move(sorted);
    for (std::size_t i = 0; i < wanted.size(); ++i)
        heldAt[wanted[i].first] = placeOf[indexOf[i]];

    for (HeldFolder& folder : folders) {
        int failure = 0;
        if (!folder.hold(failure)) {
            error = folder.shown() + ": cannot be locked: " + std::strerror(failure) + nothingWritten;
            return false;
        }
        if (!folder.list(failure)) {
            error = folder.shown() + ": cannot be listed: " + std::strerror(failure) + nothingWritten;
            return false;
        }
    }
    const HeldSignals held;
    std::vector<HeldFolder*> holding;
    for (HeldFolder& folder : folders)
        holding.push_back(&folder);
    if (!LeftCommits::mend(holding, halfIn, error)) {
        error += nothingWritten;
        return false;
    }
    return true;
}

bool OutputFiles::commit(std::string& error)
{
    // The later of two files of one name would take the earlier's place.
    std::set<std::string_view> paths;
    for (const auto& file : files)
        if (!paths.insert(file.first).second) {
            error = file.first + ": named twice among the files of one run" + nothingWritten;
            return false;
        }
    if (files.empty()) {
        committed = true;
        return true;
    }
    if (!take(error))
        return false;
    nameLeftBeside();

    const HeldSignals held;
    std::vector<std::vector<std::size_t>> filesIn(folders.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        filesIn[folderOf[i]].push_back(i);
    // The same name in every folder, so that a follower finds its lead's, and
    // one that none of them lists: a stage the mend left as it is there (one
    // of another user's) is never taken for this run's.
    std::string stageName;
    do
        stageName = Stage::freshName();
    while (std::any_of(folders.begin(), folders.end(), [&](const HeldFolder& folder) {
        return std::count(folder.names().begin(), folder.names().end(), stageName) != 0;
    }));
    std::vector<Stage> stages;
    stages.reserve(folders.size());
    std::vector<Stage::Part> parts(folders.size());
    for (std::size_t f = 0; f < folders.size(); ++f) {
        stages.emplace_back(folders[f].get(), stageName);
        if (f > 0) {
            parts[f].lead = false;
            parts[f].leader = recordOf(folders[0]);
            parts[0].followers.push_back(recordOf(folders[f]));
        }
    }

    // What a failure is said of: a file, or its folder where a folder given
    // to hold takes none of the set's files.
    std::string failedAt;
    const auto firstIn = [&](std::size_t f) {
        return filesIn[f].empty() ? folders[f].shown() : files[filesIn[f].front()].first;
    };
    int failure = 0;
    std::size_t made = 0;
    for (; made < folders.size() && failure == 0; ++made) {
        std::vector<std::string> names;
        for (const std::size_t i : filesIn[made])
            names.push_back(nameOf[i]);
        if (!stages[made].make(names, failure))
            failedAt = firstIn(made);
    }
    // A set across folders is found again by its folders' real paths.
    for (std::size_t f = 0; f < folders.size() && failure == 0; ++f)
        if (folders.size() > 1 && recordOf(folders[f]).path.empty()) {
            failure = ENOENT;
            failedAt = firstIn(f);
        }
    for (std::size_t i = 0; i < files.size() && failure == 0; ++i) {
        const std::string& name = nameOf[i];
        const int folder = folders[folderOf[i]].get();
        struct stat info;
        failedAt = files[i].first;
        // A folder in a file's place would refuse its rename after others
        // had taken their names: found before anything is written.
        if (name.empty() || name == "." || name == ".." ||
            (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode)))
            failure = EISDIR;
        else {
            Stage::Entry entry;
            entry.name = name;
            if (stages[folderOf[i]].write(files[i].second, entry, failure))
                parts[folderOf[i]].entries.push_back(entry);
        }
    }
    for (std::size_t f = 0; f < folders.size() && failure == 0; ++f)
        for (Stage::Entry& entry : parts[f].entries)
            stages[f].keep(entry);
    for (std::size_t f = 0; f < folders.size() && failure == 0; ++f)
        if (!stages[f].writePart(parts[f], failure))
            failedAt = firstIn(f);
    if (failure == 0 && !stages[0].decide(failure))
        failedAt = firstIn(0);
    std::size_t removed = 0;
    if (failure != 0) {
        // The lead's stage goes last, as its followers' are known for never
        // decided by it.
        for (std::size_t f = made; f-- > 0;)
            stages[f].clear(false, removed);
        error = reasonFor(failedAt, failure) + nothingWritten;
        return false;
    }

    for (std::size_t f = 0; f < folders.size(); ++f) {
        std::size_t takenNow = 0;
        Stage::Failure refused;
        if (stages[f].takeNames(parts[f], takenNow, refused))
            continue;
        std::string path = refused.name;
        for (const std::size_t i : filesIn[f])
            if (nameOf[i] == refused.name)
                path = files[i].first;
        error = path + ": " + refused.why;
        int turned = 0;
        if (!stages[0].turnBack(turned)) {
            error += std::string("; the set stays half in, as the next run finds it: its decision cannot be "
                                 "turned back: ") +
                     std::strerror(turned);
            return false;
        }
        std::string notPutBack;
        for (std::size_t g = 0; g < folders.size(); ++g) {
            std::size_t changed = 0;
            std::size_t since = 0;
            for (const Stage::Failure& left : stages[g].putBack(parts[g], changed, since)) {
                notPutBack += "; " + LeftCommits::shownIn(folders[g], left.name) +
                              " holds this run's file all the same: " + left.why;
                for (const Stage::Entry& entry : parts[g].entries)
                    if (entry.name == left.name && entry.kind == 'o')
                        notPutBack += ", and the file it held is kept as " +
                                      LeftCommits::shownIn(folders[g], stageName + "/old/" + left.name) +
                                      " for the next run to put back";
            }
        }
        if (!notPutBack.empty()) {
            error += notPutBack;
            return false;
        }
        settle(stages);
        for (std::size_t g = folders.size(); g-- > 0;)
            stages[g].clear(false, removed);
        error += nothingWritten;
        return false;
    }
    // The lead's decision goes last: a follower's share is finished by the
    // lead's decision while the follower's stage stands.
    settle(stages);
    for (std::size_t f = folders.size(); f-- > 0;)
        stages[f].clear(false, removed);
    committed = true;
    return true;
}

void OutputFiles::nameLeftBeside() const
{
    for (std::size_t f = 0; f < folders.size(); ++f) {
        std::set<std::string> bases;
        for (std::size_t i = 0; i < files.size(); ++i)
            if (folderOf[i] == f)
                bases.insert(nameOf[i]);
        std::size_t count = 0;
        std::string first;
        for (const std::string& name : folders[f].names())
            if (isEarlierWritersBeside(name, bases) && count++ == 0)
                first = name;
        if (count > 0)
            zel::Log::say(ToolRun::prefix(), folders[f].shown(), ": ", count,
                          " file(s) beside the names written are named as an earlier version named what a killed "
                          "run left, such as ",
                          first, "; they are left as they are, as such a name may be somebody's file");
    }
}
