#include "platform/LeftFileRecovery.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Fingerprint.h"
#include "foundation/Log.h"
#include "platform/FileDigest.h"
#include "platform/FileMove.h"
#include "platform/FolderLock.h"
#include "platform/NumberedNames.h"
#include "platform/OpenFolder.h"
#include "platform/Path.h"
#include "platform/WriterNames.h"

namespace zel {

namespace {

struct LeftFile {
    std::string name;
    struct timespec changed;
};

// The writer's files beside the target, as killed runs left them, by kind.
// Only regular files count: the writer makes nothing else, so a folder, a
// link or a FIFO of such a name is somebody else's.
struct LeftFiles {
    std::vector<LeftFile> temporaries, waiting, taken, replaced;

    bool empty() const { return temporaries.empty() && waiting.empty() && taken.empty() && replaced.empty(); }
};

// Latest renamed first, as a rename sets the time of the change.
void sortLatestFirst(std::vector<LeftFile>& files)
{
    std::sort(files.begin(), files.end(), [](const LeftFile& a, const LeftFile& b) {
        return a.changed.tv_sec != b.changed.tv_sec ? a.changed.tv_sec > b.changed.tv_sec
                                                    : a.changed.tv_nsec > b.changed.tv_nsec;
    });
}

LeftFiles leftFiles(int folder, const std::string& base, std::vector<std::string>& keptBeside)
{
    LeftFiles files;
    const std::pair<const char*, std::vector<LeftFile>*> kinds[] = {{WriterNames::temporaryMark, &files.temporaries},
                                                                     {WriterNames::waitingMark, &files.waiting},
                                                                     {WriterNames::takenMark, &files.taken},
                                                                     {WriterNames::replacedMark, &files.replaced}};
    for (const std::string& name : OpenFolder::namesIn(folder)) {
        // Only the names the writer keeps files under: a file of the
        // player's own ("save.kept-mine") keeps no copy's bytes, and its name
        // never reaches the log.
        if (NumberedNames::isNumbered(name, base + WriterNames::keptMark) ||
            NumberedNames::isNumbered(name, base + WriterNames::refusedMark)) {
            if (WriterNames::isRegular(folder, name))
                keptBeside.push_back(name);
            continue;
        }
        for (const auto& kind : kinds) {
            if (!WriterNames::isWriters(name, base, kind.first))
                continue;
            struct stat info {};
            if (WriterNames::lookAt(folder, name, info) && S_ISREG(info.st_mode))
                kind.second->push_back({name, info.st_ctim});
        }
    }
    for (std::vector<LeftFile>* kind : {&files.waiting, &files.taken, &files.replaced})
        sortLatestFirst(*kind);
    return files;
}

// Whether two regular files hold the same bytes. A link holds no bytes of its
// own, whatever it leads to (the other file itself, say), so neither name is
// followed; opened without blocking, so a FIFO put at either name meanwhile
// cannot hang us.
bool sameBytes(int folder, const std::string& a, const std::string& b)
{
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC;
    const int first = ::openat(folder, a.c_str(), flags);
    if (first < 0)
        return false;
    const int second = ::openat(folder, b.c_str(), flags);
    struct stat one {}, other {};
    bool same = second >= 0 && ::fstat(first, &one) == 0 && ::fstat(second, &other) == 0 && S_ISREG(one.st_mode) &&
                S_ISREG(other.st_mode) && one.st_size == other.st_size;
    if (same && one.st_dev == other.st_dev && one.st_ino == other.st_ino) {
        ::close(first);
        ::close(second);
        return true;
    }
    char left[65536];
    char right[sizeof left];
    while (same) {
        const ssize_t got = ::read(first, left, sizeof left);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            same = got == 0 && ::read(second, right, 1) == 0;
            break;
        }
        std::size_t have = 0;
        while (same && have < static_cast<std::size_t>(got)) {
            const ssize_t more = ::read(second, right + have, static_cast<std::size_t>(got) - have);
            if (more < 0 && errno == EINTR)
                continue;
            same = more > 0;
            have += more > 0 ? static_cast<std::size_t>(more) : 0;
        }
        same = same && std::memcmp(left, right, have) == 0;
    }
    ::close(first);
    if (second >= 0)
        ::close(second);
    return same;
}

// The files whose bytes stay, found again by their size, and by their bytes
// only among files of one size: a file is read once at most, none past the
// largest its reader accepts, none that no other file matches in size, and a
// file is compared byte for byte only with files of its fingerprint, so that
// many files cost a read each, not one a pair. Files are names in the folder.
class KnownBytes {
public:
    KnownBytes(int folder, std::uint64_t largest) : folder(folder), largest(largest) {}

    // A file that keeps its bytes: a later file of the same bytes is a copy.
    void keep(const std::string& name)
    {
        std::uint64_t size = 0;
        if (!sized(name, size))
            return;
        if (opened.count(size) == 0) {
            unread[size].push_back(name);
            return;
        }
        Fingerprint print;
        if (digest(name, print))
            read[{size, print.getDigest()}].push_back({name, print});
    }

    // A kept file holding the same bytes as this one; else nothing, and
    // this one keeps its bytes from now on.
    std::string copyOrKeep(const std::string& name)
    {
        std::uint64_t size = 0;
        if (!sized(name, size))
            return std::string();
        // The first file of its size is read once another comes, if ever:
        // a left file grown to the largest would be read whole for nothing.
        if (opened.count(size) == 0 && unread.count(size) == 0) {
            unread[size].push_back(name);
            return std::string();
        }
        open(size);
        Fingerprint print;
        if (!digest(name, print))
            return std::string();
        std::vector<Known>& same = read[{size, print.getDigest()}];
        for (const Known& kept : same)
            if (kept.name != name && kept.print == print && sameBytes(folder, name, kept.name))
                return kept.name;
        same.push_back({name, print});
        return std::string();
    }

private:
    struct Known {
        std::string name;
        Fingerprint print;
    };

    bool sized(const std::string& name, std::uint64_t& size) const
    {
        struct stat info {};
        if (!WriterNames::lookAt(folder, name, info) || !S_ISREG(info.st_mode) ||
            static_cast<std::uint64_t>(info.st_size) > largest)
            return false;
        size = static_cast<std::uint64_t>(info.st_size);
        return true;
    }

    bool digest(const std::string& name, Fingerprint& print) const
    {
        return FileDigest::of(folder, name, largest, FileDigest::Links::refuse, print);
    }

    // The kept files of a size a left file has, read now.
    void open(std::uint64_t size)
    {
        if (!opened.insert(size).second)
            return;
        const auto waiting = unread.find(size);
        if (waiting == unread.end())
            return;
        for (const std::string& kept : waiting->second) {
            Fingerprint print;
            if (digest(kept, print))
                read[{size, print.getDigest()}].push_back({kept, print});
        }
        unread.erase(waiting);
    }

    int folder;
    std::uint64_t largest;
    std::map<std::uint64_t, std::vector<std::string>> unread;
    std::set<std::uint64_t> opened;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::vector<Known>> read;
};

// Whether each left file is whole, asked of its reader once, through the
// folder held.
class KnownWhole {
public:
    KnownWhole(const OpenFolder& folder, const AtomicFile::Reader& reader) : folder(folder), reader(reader) {}

    bool of(const std::string& name)
    {
        auto found = known.find(name);
        if (found == known.end())
            found = known.emplace(name, judge(name)).first;
        return found->second;
    }

private:
    bool judge(const std::string& name) const
    {
        struct stat info {};
        return WriterNames::lookAt(folder.get(), name, info) && S_ISREG(info.st_mode) && info.st_size > 0 &&
               static_cast<std::uint64_t>(info.st_size) <= reader.largest &&
               (!reader.whole || reader.whole(folder.reach(name)));
    }

    const OpenFolder& folder;
    const AtomicFile::Reader& reader;
    std::map<std::string, bool> known;
};

} // namespace

AtomicFile::Recovery LeftFileRecovery::recover(const std::string& target, const AtomicFile::Reader& reader,
                                              const std::vector<std::string>& alsoKept,
                                              AtomicFile::FreeName freeName, const std::string& backup,
                                              const std::function<void()>& held)
{
    AtomicFile::Recovery done;
    const std::string base = Path::nameOf(target);
    const auto spelled = [&](const std::string& name) { return WriterNames::besideTarget(target, base, name); };
    OpenFolder folder;
    const FolderLock::Hold hold = FolderLock::takeFolderOf(target, &folder);
    std::vector<std::string> keptFiles;
    if (hold.state != FolderLock::State::held || !folder.isOpen()) {
        // Looked at, not touched: the files may be another run's, at work.
        const OpenFolder look = folder.isOpen() ? std::move(folder) : OpenFolder::open(Path::folderOf(target));
        if (look.isOpen() && !leftFiles(look.get(), base, keptFiles).empty())
            Log::log("AtomicFile", String("Files left beside ") + look.shown(base) +
                                       " by a stopped write stay as they are: the program does not hold their folder",
                     3);
        return done;
    }
    held();
    const int in = folder.get();
    const LeftFiles left = leftFiles(in, base, keptFiles);
    if (left.empty())
        return done;
    if (!folder.isAt(Path::folderOf(target))) {
        Log::log("AtomicFile", String("Files left beside ") + folder.shown(base) + " stay as they are: " +
                                   WriterNames::movedReason,
                 2);
        return done;
    }
    for (const LeftFile& file : left.temporaries)
        if (::unlinkat(in, file.name.c_str(), 0) == 0)
            Log::log("AtomicFile", String("Removed ") + folder.shown(file.name) + ", left unfinished by an earlier run",
                     3);

    // A file taken from the target and never judged: the backup was not
    // judged against it either, and stays only beside.
    std::string backupKept;
    if (!backup.empty() && !left.taken.empty() && WriterNames::isRegular(in, backup)) {
        const int error = FileMove::toNumberedName(in, backup, backup + WriterNames::keptMark, &backupKept);
        if (error == 0) {
            done.kept.push_back(spelled(backupKept));
            Log::log("AtomicFile", String("A write of ") + folder.shown(base) +
                                       " was cut short before the file taken from its place was judged: the backup " +
                                       folder.shown(backup) + " is kept as " + folder.shown(backupKept),
                     2);
        } else {
            backupKept.clear();
            Log::log("AtomicFile", String("A write of ") + folder.shown(base) + " was cut short, and its backup " +
                                       folder.shown(backup) + " stays where it is: " + std::strerror(error),
                     2);
        }
    }

    struct Left {
        std::string name;
        const char* kind;
    };
    std::vector<Left> remaining;
    const std::pair<const std::vector<LeftFile>*, const char*> kinds[] = {
        {&left.waiting, "the new file that waited for its place"},
        {&left.taken, "the file taken from its place"},
        {&left.replaced, "the file it was to replace"}};
    for (const auto& kind : kinds)
        for (const LeftFile& file : *kind.first)
            remaining.push_back({file.name, kind.second});
    KnownWhole whole(folder, reader);

    // The free name is filled before anything goes as a copy: a left file
    // whose bytes stand only at a name kept beside (a backup copied back)
    // would otherwise go, and leave nothing at the name.
    if (freeName == AtomicFile::FreeName::takesALeftFile && !WriterNames::standsAt(in, base)) {
        for (auto file = remaining.begin(); file != remaining.end(); ++file) {
            if (!whole.of(file->name) || FileMove::withoutReplacing(in, file->name, base) != 0)
                continue;
            done.placed = spelled(file->name);
            Log::log("AtomicFile", String("A write of ") + folder.shown(base) + " was cut short: " + file->kind +
                                       ", " + folder.shown(file->name) + ", takes the free name",
                     2);
            remaining.erase(file);
            break;
        }
    }

    // Whatever stands at the target or is kept beside it keeps its bytes; a
    // left file that holds them again goes. The files kept with it lie
    // beside it, in the folder held, whatever path named them.
    if (WriterNames::isRegular(in, base))
        keptFiles.push_back(base);
    for (const std::string& kept : alsoKept)
        keptFiles.push_back(Path::nameOf(kept));
    if (!backupKept.empty())
        keptFiles.push_back(backupKept);
    std::vector<Left> others;
    KnownBytes bytes(in, reader.largest);
    for (const std::string& kept : keptFiles)
        bytes.keep(kept);
    for (const Left& file : remaining) {
        const std::string same = bytes.copyOrKeep(file.name);
        if (same.empty())
            others.push_back(file);
        else if (::unlinkat(in, file.name.c_str(), 0) == 0)
            Log::log("AtomicFile", String("Removed ") + folder.shown(file.name) + ": its bytes stand at " +
                                       folder.shown(same),
                     3);
    }

    // Every name is drawn before the first file moves: one look at the
    // folder, however many files there are.
    std::vector<bool> keeps;
    std::size_t wholeCount = 0;
    for (const Left& file : others) {
        keeps.push_back(whole.of(file.name));
        wholeCount += keeps.back() ? 1 : 0;
    }
    const std::vector<std::string> keptNames =
        FileMove::numberedNamesPast(in, base + WriterNames::keptMark, wholeCount);
    const std::vector<std::string> refusedNames =
        FileMove::numberedNamesPast(in, base + WriterNames::refusedMark, others.size() - wholeCount);
    std::size_t nextKept = 0, nextRefused = 0;
    for (std::size_t i = 0; i < others.size(); ++i) {
        const Left& file = others[i];
        const bool keep = keeps[i];
        std::string to = keep ? keptNames[nextKept++] : refusedNames[nextRefused++];
        int error = FileMove::withoutReplacing(in, file.name, to);
        // A name taken since it was drawn (a file of the player's), or one
        // longer than the file system takes after all: another.
        if (error == EEXIST || error == ENAMETOOLONG)
            error = FileMove::toNumberedName(in, file.name,
                                             base + (keep ? WriterNames::keptMark : WriterNames::refusedMark), &to);
        if (error != 0) {
            Log::log("AtomicFile", String("A write of ") + folder.shown(base) + " was cut short, and " +
                                       folder.shown(file.name) + " stays where it is: " + std::strerror(error),
                     2);
            continue;
        }
        (keep ? done.kept : done.refused).push_back(spelled(to));
        Log::log("AtomicFile", String("A write of ") + folder.shown(base) + " was cut short: " + file.kind + ", " +
                                   folder.shown(file.name) +
                                   (keep ? ", is kept as " : ", which is no whole file, is kept as ") +
                                   folder.shown(to),
                 2);
    }
    return done;
}

} // namespace zel
