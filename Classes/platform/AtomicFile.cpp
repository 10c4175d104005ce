#include "platform/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Fingerprint.h"
#include "foundation/Log.h"
#include "platform/FileDigest.h"
#include "platform/FileMove.h"
#include "platform/FolderLock.h"
#include "platform/Path.h"
#include "platform/RefusedFiles.h"

namespace zel {

namespace {

const char* const temporaryMark = ".tmp.";
const char* const waitingMark = ".new.";
const char* const takenMark = ".taken.";
const char* const replacedMark = ".replaced.";
const std::size_t suffixLetters = 6;
// Capital letters and digits only, so that a name a player gives a file of
// his own ("save.tmp.backup") is none the writer makes, and is never taken
// for its leftover.
const char nameLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// Each try draws new letters; a folder where this many names are all taken
// is not a folder to write in.
const int maxNameTries = 100;
// Each round judges a file another program put at the target during the
// last one; a target that gets a new file this often is not one to write.
const int maxRounds = 100;
// What a store says when the path no longer leads to the folder it holds:
// the file would not be where the path reads it.
const char* const movedReason = "its folder was moved or replaced while it was written: the path leads elsewhere now";

std::uint32_t systemRandom()
{
    std::uint32_t value = 0;
    if (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
        // No entropy to be had: the clock and a counter still make the name
        // unlikely to guess, and the exclusive creation keeps it safe anyway.
        static std::uint32_t counter = 0;
        struct timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        value = static_cast<std::uint32_t>(now.tv_nsec) ^ static_cast<std::uint32_t>(::getpid()) ^
                (++counter * 2654435761u);
    }
    return value;
}

AtomicFile::NameSource nameSource = systemRandom;
AtomicFile::StepHook stepHook = nullptr;

void reach(AtomicFile::Step step, const std::string& target)
{
    if (stepHook != nullptr)
        stepHook(step, target);
}

std::string randomSuffix()
{
    std::string suffix;
    for (std::size_t i = 0; i < suffixLetters; ++i)
        suffix += nameLetters[nameSource() % (sizeof nameLetters - 1)];
    return suffix;
}

// Exactly the names randomSuffix gives after the mark, nothing else.
bool isWritersName(const std::string& entry, const std::string& base, const char* mark)
{
    const std::string stem = base + mark;
    if (entry.size() != stem.size() + suffixLetters || entry.compare(0, stem.size(), stem) != 0)
        return false;
    for (std::size_t i = stem.size(); i < entry.size(); ++i)
        if (entry[i] == '\0' || std::strchr(nameLetters, entry[i]) == nullptr)
            return false;
    return true;
}

using Move = int (*)(int folder, const std::string&, const std::string&);

// Moves a file to a new name of the writer's beside the name, drawing
// letters again while the names drawn are taken.
int moveToNameOfOurs(int folder, const std::string& from, const std::string& name, const char* mark,
                     std::string& to, Move move)
{
    for (int attempt = 0; attempt < maxNameTries; ++attempt) {
        to = name + mark + randomSuffix();
        const int error = move(folder, from, to);
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

const char* const keptMark = ".kept";
const char* const refusedMark = ".refused";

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

bool lookAt(int folder, const std::string& name, struct stat& info)
{
    return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool isRegular(int folder, const std::string& name)
{
    struct stat info {};
    return lookAt(folder, name, info) && S_ISREG(info.st_mode);
}

bool standsAt(int folder, const std::string& name)
{
    struct stat info {};
    return lookAt(folder, name, info);
}

bool isFolder(int folder, const std::string& name)
{
    struct stat info {};
    return lookAt(folder, name, info) && S_ISDIR(info.st_mode);
}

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
    const std::pair<const char*, std::vector<LeftFile>*> kinds[] = {{temporaryMark, &files.temporaries},
                                                                     {waitingMark, &files.waiting},
                                                                     {takenMark, &files.taken},
                                                                     {replacedMark, &files.replaced}};
    for (const std::string& name : OpenFolder::namesIn(folder)) {
        // Only the names the writer keeps files under: a file of the
        // player's own ("save.kept-mine") keeps no copy's bytes, and its name
        // never reaches the log.
        if (FileMove::isNumberedName(name, base + keptMark) || FileMove::isNumberedName(name, base + refusedMark)) {
            if (isRegular(folder, name))
                keptBeside.push_back(name);
            continue;
        }
        for (const auto& kind : kinds) {
            if (!isWritersName(name, base, kind.first))
                continue;
            struct stat info {};
            if (lookAt(folder, name, info) && S_ISREG(info.st_mode))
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
        if (!lookAt(folder, name, info) || !S_ISREG(info.st_mode) ||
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
        return lookAt(folder.get(), name, info) && S_ISREG(info.st_mode) && info.st_size > 0 &&
               static_cast<std::uint64_t>(info.st_size) <= reader.largest &&
               (!reader.whole || reader.whole(folder.reach(name)));
    }

    const OpenFolder& folder;
    const AtomicFile::Reader& reader;
    std::map<std::string, bool> known;
};

// Takes the file at the name to a name of the writer's in one rename, so
// that the name is free the moment the file leaves it: 0; ENOENT when nothing
// stands there; EISDIR for a folder, which is no earlier file and stays where
// it stood; else the system's error number.
int takeAside(int folder, const std::string& name, std::string& taken)
{
    if (isFolder(folder, name))
        return EISDIR;
    const int error = moveToNameOfOurs(folder, name, name, takenMark, taken, FileMove::outOfTheWay);
    if (error == 0 && isFolder(folder, taken)) {
        FileMove::withoutReplacing(folder, taken, name);
        return EISDIR;
    }
    return error;
}

// The path as the caller spelled the target, with another name in its folder:
// what recovery tells the caller files are kept as.
std::string besideTarget(const std::string& target, const std::string& base, const std::string& name)
{
    return target.substr(0, target.size() - base.size()) + name;
}

AtomicFile::Recovery recoverLeftovers(const std::string& target, const AtomicFile::Reader& reader,
                                      const std::vector<std::string>& alsoKept)
{
    AtomicFile::Recovery done;
    const std::string base = Path::nameOf(target);
    const auto spelled = [&](const std::string& name) { return besideTarget(target, base, name); };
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
    reach(AtomicFile::Step::held, target);
    const int in = folder.get();
    const LeftFiles left = leftFiles(in, base, keptFiles);
    if (left.empty())
        return done;
    if (!folder.isAt(Path::folderOf(target))) {
        Log::log("AtomicFile", String("Files left beside ") + folder.shown(base) + " stay as they are: " +
                                   movedReason,
                 2);
        return done;
    }
    for (const LeftFile& file : left.temporaries)
        if (::unlinkat(in, file.name.c_str(), 0) == 0)
            Log::log("AtomicFile", String("Removed ") + folder.shown(file.name) + ", left unfinished by an earlier run",
                     3);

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
    if (!standsAt(in, base)) {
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
    if (isRegular(in, base))
        keptFiles.push_back(base);
    for (const std::string& kept : alsoKept)
        keptFiles.push_back(Path::nameOf(kept));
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
    const std::vector<std::string> keptNames = FileMove::numberedNamesPast(in, base + keptMark, wholeCount);
    const std::vector<std::string> refusedNames =
        FileMove::numberedNamesPast(in, base + refusedMark, others.size() - wholeCount);
    std::size_t nextKept = 0, nextRefused = 0;
    for (std::size_t i = 0; i < others.size(); ++i) {
        const Left& file = others[i];
        const bool keep = keeps[i];
        std::string to = keep ? keptNames[nextKept++] : refusedNames[nextRefused++];
        int error = FileMove::withoutReplacing(in, file.name, to);
        // A name taken since it was drawn (a file of the player's): another.
        if (error == EEXIST)
            error = FileMove::toNumberedName(in, file.name, base + (keep ? keptMark : refusedMark), &to);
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

} // namespace

AtomicFile::AtomicFile(const String& path)
    : target(Path::toNative(path)), name(Path::nameOf(target))
{
    if (path.isEmpty()) {
        failed = true;
        reason = "no file name given";
        Log::log("AtomicFile", reason, 2);
        return;
    }
    // The folder is held before anything is written in it, and asked for
    // again at every write: a holder that has gone no longer refuses it.
    // From here on the folder is the one whose lock was checked, whatever
    // the path leads to.
    const FolderLock::Hold hold = FolderLock::takeFolderOf(target, &folder);
    if (!folder.isOpen()) {
        failed = true;
        reason = hold.reason;
        Log::log("AtomicFile", String("Not writing ") + target + ": " + reason, 2);
        return;
    }
    reach(Step::held, target);
    create();
}

AtomicFile::~AtomicFile()
{
    if (!committed)
        discard();
}

AtomicFile::Recovery AtomicFile::recoverLeftFiles(const String& path, const Reader& reader,
                                                  const std::vector<std::string>& alsoKept)
{
    if (path.isEmpty())
        return Recovery();
    return recoverLeftovers(Path::toNative(path), reader, alsoKept);
}

void AtomicFile::setNameSource(NameSource source)
{
    nameSource = source != nullptr ? source : systemRandom;
}

void AtomicFile::setStepHook(StepHook hook)
{
    stepHook = hook;
}

// New and exclusive, never through a link: whatever stands at a name, be it a
// file, a folder or a link planted there, the name is passed over.
void AtomicFile::create()
{
    const std::string stem = name + temporaryMark;
    for (int attempt = 0; attempt < maxNameTries; ++attempt) {
        const std::string drawn = stem + randomSuffix();
        descriptor =
            ::openat(folder.get(), drawn.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            temporary = drawn;
            return;
        }
        if (errno != EEXIST) {
            fail("create", drawn);
            return;
        }
    }
    errno = EEXIST;
    fail("create", stem + "*");
}

bool AtomicFile::write(const void* data, std::size_t size)
{
    if (failed)
        return false;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            fail("write", temporary);
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool AtomicFile::leadsHere() const
{
    return folder.isAt(Path::folderOf(target));
}

bool AtomicFile::commit(const Judge& judge, const String& backup)
{
    if (failed || committed)
        return !failed && committed;
    // A file renamed over another needs no fsync: the rename alone keeps a
    // killed or crashed program from leaving a short file, and syncing would
    // cost milliseconds on every preference change. Common Linux file systems
    // also flush the data of a file renamed over another before the rename
    // itself (ext4 auto_da_alloc). A judged commit takes the earlier file
    // away first, so the new one replaces none: its data is synced before it
    // takes the name, or a power cut could leave an empty file there.
    const bool judged = judge || RefusedFiles::hasNote(folder, name);
    if (judged && ::fsync(descriptor) != 0) {
        fail("sync", temporary);
        return false;
    }
    const int closing = descriptor;
    descriptor = -1;
    if (::close(closing) != 0) {
        fail("close", temporary);
        return false;
    }
    reach(Step::closed, target);
    if (!judged) {
        // Nothing at the target asks for a look: whatever stands there is
        // replaced in one step.
        if (!leadsHere()) {
            failMoved("rename", temporary);
            return false;
        }
        if (::renameat(folder.get(), temporary.c_str(), folder.get(), name.c_str()) != 0) {
            fail("rename", temporary);
            return false;
        }
        temporary.clear();
        committed = true;
        return true;
    }
    const TakenJudge byNote = [this](const std::string& taken) {
        return RefusedFiles::holdsFor(folder, name, taken) ? Earlier::refused : Earlier::replaced;
    };
    // The judge reads the file where it lies, in the folder held.
    const TakenJudge byJudge = [this, &judge](const std::string& taken) { return judge(folder.reach(taken)); };
    return commitJudged(judge ? byJudge : byNote,
                        backup.isEmpty() ? std::string() : Path::nameOf(Path::toNative(backup)));
}

// Take, judge, place, then the new file takes the name only while it is
// free; a kill between any two steps leaves what the next start recovers.
bool AtomicFile::commitJudged(const TakenJudge& judge, const std::string& kept)
{
    if (!leadsHere()) {
        failMoved("rename", temporary);
        return false;
    }
    const int in = folder.get();
    std::string waiting;
    int error = moveToNameOfOurs(in, temporary, name, waitingMark, waiting, FileMove::withoutReplacing);
    if (error != 0) {
        errno = error;
        fail("rename", temporary);
        return false;
    }
    temporary = waiting;
    reach(Step::waiting, target);
    std::vector<std::string> replacedFiles;
    Aside last;
    for (int round = 0; round < maxRounds; ++round) {
        std::string taken;
        error = takeAside(in, name, taken);
        if (error == EISDIR) {
            errno = EISDIR;
            fail("rename", temporary);
            return false;
        }
        if (error != 0 && error != ENOENT) {
            errno = error;
            fail("take aside the file at", name);
            return false;
        }
        if (error == 0) {
            reach(Step::taken, target);
            Aside aside;
            aside.name = taken;
            errno = 0;
            aside.verdict = judge(taken);
            if (aside.verdict == Earlier::unread) {
                // Judged blind, a career's own earlier save could become the
                // backup and drop the other career the backup held.
                const int unreadable = errno != 0 ? errno : EIO;
                FileMove::withoutReplacing(in, taken, name);
                errno = unreadable;
                fail("read the earlier file at", name);
                return false;
            }
            // A link holds no bytes of its own: as the backup, the bytes
            // judged could go with the older backup it leads to, or change
            // at their place later. It is set aside as it is.
            if (aside.verdict == Earlier::backup && !isRegular(in, taken))
                aside.verdict = Earlier::refused;
            reach(Step::judged, target);
            error = place(aside, kept);
            if (error != 0) {
                putBack(aside);
                errno = error;
                fail("keep the earlier file of", name);
                return false;
            }
            reach(Step::placed, target);
            if (aside.verdict == Earlier::replaced)
                replacedFiles.push_back(aside.name);
            if (!aside.olderBackup.empty())
                replacedFiles.push_back(aside.olderBackup);
            last = aside;
        }
        // The last moment the path is asked: what it leads to afterwards is
        // the reader's business, as with any file once written.
        if (!leadsHere()) {
            if (!last.name.empty())
                putBack(last);
            failMoved("rename", temporary);
            return false;
        }
        error = FileMove::withoutReplacing(in, temporary, name);
        if (error == 0) {
            reach(Step::committed, target);
            temporary.clear();
            committed = true;
            for (const std::string& file : replacedFiles)
                ::unlinkat(in, file.c_str(), 0);
            RefusedFiles::forget(folder, name);
            return true;
        }
        if (error != EEXIST) {
            if (!last.name.empty())
                putBack(last);
            errno = error;
            fail("rename", temporary);
            return false;
        }
        // Another program put a file at the target after the earlier one was
        // taken: it is judged in turn, never replaced unseen.
    }
    errno = EEXIST;
    fail("rename", temporary);
    return false;
}

int AtomicFile::place(Aside& aside, const std::string& kept)
{
    const int in = folder.get();
    if (aside.verdict == Earlier::backup && kept.empty())
        aside.verdict = Earlier::replaced;
    switch (aside.verdict) {
    case Earlier::replaced: {
        std::string replaced;
        const int error = moveToNameOfOurs(in, aside.name, name, replacedMark, replaced, FileMove::withoutReplacing);
        if (error == 0)
            aside.name = replaced;
        return error;
    }
    case Earlier::backup: {
        if (!backedUp) {
            // The older backup steps aside first, to go once the new file is
            // in: a store that fails after this puts both back as they were.
            if (isFolder(in, kept))
                return EISDIR;
            std::string older;
            int error = moveToNameOfOurs(in, kept, kept, replacedMark, older, FileMove::outOfTheWay);
            if (error == ENOENT)
                older.clear();
            else if (error != 0)
                return error;
            error = FileMove::withoutReplacing(in, aside.name, kept);
            if (error != 0) {
                if (!older.empty())
                    FileMove::withoutReplacing(in, older, kept);
                return error;
            }
            aside.name = kept;
            aside.olderBackup = older;
            backedUp = true;
            return 0;
        }
        // The backup is one this commit put there: it stays.
        std::string keptAs;
        const int error = FileMove::toNumberedName(in, aside.name, name + keptMark, &keptAs);
        if (error != 0)
            return error;
        Log::log("AtomicFile", String("A second file was put at ") + folder.shown(name) +
                                   " while it was written: it is kept as " + folder.shown(keptAs) + ", as " +
                                   folder.shown(kept) + " holds the first",
                 2);
        aside.name = keptAs;
        aside.keptAside = true;
        keptAside.push_back(besideTarget(target, name, keptAs));
        return 0;
    }
    case Earlier::refused: {
        std::string refused;
        const int error = RefusedFiles::setAside(folder, name, aside.name, &refused);
        if (error == 0) {
            aside.name = refused;
            refusedAside = true;
        }
        return error;
    }
    case Earlier::unread:
        // The commit stops before placing such a file.
        return EIO;
    }
    return 0;
}

// The earlier file back at the target, when the new one cannot take its
// place: the target as it was, refusal, older backup and all.
void AtomicFile::putBack(const Aside& aside)
{
    const int in = folder.get();
    if (FileMove::withoutReplacing(in, aside.name, name) != 0)
        return;
    if (!aside.olderBackup.empty())
        FileMove::withoutReplacing(in, aside.olderBackup, aside.name);
    if (aside.keptAside)
        keptAside.pop_back();
    else if (aside.verdict == Earlier::backup)
        backedUp = false;
    if (aside.verdict == Earlier::refused) {
        refusedAside = false;
        RefusedFiles::note(folder, name);
    }
}

bool AtomicFile::replace(const String& path, const void* data, std::size_t size)
{
    AtomicFile file(path);
    file.write(data, size);
    return file.commit();
}

int AtomicFile::remove(const String& path)
{
    const std::string target = Path::toNative(path);
    const std::string name = Path::nameOf(target);
    OpenFolder folder;
    const FolderLock::Hold hold = FolderLock::takeFolderOf(target, &folder);
    if (!folder.isOpen()) {
        if (hold.state == FolderLock::State::heldElsewhere || hold.state == FolderLock::State::cannotOpen) {
            Log::log("AtomicFile", String("Not removing ") + target + ": " + hold.reason, 2);
            return EBUSY;
        }
        // No folder, no file in it.
        return 0;
    }
    reach(Step::held, target);
    if (!folder.isAt(Path::folderOf(target))) {
        Log::log("AtomicFile", String("Not removing ") + folder.shown(name) + ": " + movedReason, 2);
        return ESTALE;
    }
    const int in = folder.get();
    if (!RefusedFiles::hasNote(folder, name))
        return ::unlinkat(in, name.c_str(), 0) == 0 || errno == ENOENT ? 0 : errno;
    std::string taken;
    int error = takeAside(in, name, taken);
    if (error == ENOENT) {
        RefusedFiles::forget(folder, name);
        return 0;
    }
    if (error != 0)
        return error;
    if (RefusedFiles::holdsFor(folder, name, taken)) {
        error = RefusedFiles::setAside(folder, name, taken);
        if (error != 0)
            FileMove::withoutReplacing(in, taken, name);
        return error;
    }
    RefusedFiles::forget(folder, name);
    return ::unlinkat(in, taken.c_str(), 0) == 0 ? 0 : errno;
}

void AtomicFile::fail(const char* step, const std::string& file)
{
    failWith(step, file, std::strerror(errno));
}

void AtomicFile::failMoved(const char* step, const std::string& file)
{
    failWith(step, file, movedReason);
}

void AtomicFile::failWith(const char* step, const std::string& file, const std::string& why)
{
    reason = why;
    failed = true;
    Log::log("AtomicFile", String("cannot ") + step + " " + folder.shown(file) + ": " + reason + "; " +
                               folder.shown(name) + " left as it was",
             2);
    discard();
}

void AtomicFile::discard()
{
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
    if (!temporary.empty()) {
        ::unlinkat(folder.get(), temporary.c_str(), 0);
        temporary.clear();
    }
}

} // namespace zel
