#include "platform/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include <dirent.h>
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

// Moves a file to a new name of the writer's, drawing letters again while
// the names drawn are taken.
int moveToNameOfOurs(const std::string& from, const std::string& target, const char* mark, std::string& to,
                     int (*move)(const std::string&, const std::string&))
{
    for (int attempt = 0; attempt < maxNameTries; ++attempt) {
        to = target + mark + randomSuffix();
        const int error = move(from, to);
        if (error != EEXIST)
            return error;
    }
    return EEXIST;
}

const char* const keptMark = ".kept";
const char* const refusedMark = ".refused";

struct LeftFile {
    std::string path;
    struct timespec changed;
};

// The writer's files beside the target, as killed runs left them, by kind.
// Only regular files count: the writer makes nothing else, so a folder, a
// link or a FIFO of such a name is somebody else's.
struct LeftFiles {
    std::vector<LeftFile> temporaries, waiting, taken, replaced;
};

bool isRegular(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Latest renamed first, as a rename sets the time of the change.
void sortLatestFirst(std::vector<LeftFile>& files)
{
    std::sort(files.begin(), files.end(), [](const LeftFile& a, const LeftFile& b) {
        return a.changed.tv_sec != b.changed.tv_sec ? a.changed.tv_sec > b.changed.tv_sec
                                                    : a.changed.tv_nsec > b.changed.tv_nsec;
    });
}

LeftFiles leftFiles(const std::string& target, std::vector<std::string>& keptBeside)
{
    LeftFiles files;
    const std::string folder = Path::folderOf(target);
    const std::string base = Path::nameOf(target);
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr)
        return files;
    const std::pair<const char*, std::vector<LeftFile>*> kinds[] = {{temporaryMark, &files.temporaries},
                                                                     {waitingMark, &files.waiting},
                                                                     {takenMark, &files.taken},
                                                                     {replacedMark, &files.replaced}};
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        const std::string path = folder + "/" + name;
        // Only the names the writer keeps files under: a file of the
        // player's own ("save.kept-mine") keeps no copy's bytes, and its name
        // never reaches the log.
        if (FileMove::isNumberedName(name, base + keptMark) || FileMove::isNumberedName(name, base + refusedMark)) {
            if (isRegular(path))
                keptBeside.push_back(path);
            continue;
        }
        for (const auto& kind : kinds) {
            if (!isWritersName(name, base, kind.first))
                continue;
            struct stat info {};
            if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                kind.second->push_back({path, info.st_ctim});
        }
    }
    ::closedir(listing);
    for (std::vector<LeftFile>* kind : {&files.waiting, &files.taken, &files.replaced})
        sortLatestFirst(*kind);
    return files;
}

// Whether two regular files hold the same bytes. A link holds no bytes of its
// own, whatever it leads to (the other file itself, say), so neither name is
// followed; opened without blocking, so a FIFO put at either name meanwhile
// cannot hang us.
bool sameBytes(const std::string& a, const std::string& b)
{
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC;
    const int first = ::open(a.c_str(), flags);
    if (first < 0)
        return false;
    const int second = ::open(b.c_str(), flags);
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
// many files cost a read each, not one a pair.
class KnownBytes {
public:
    explicit KnownBytes(std::uint64_t largest) : largest(largest) {}

    // A file that keeps its bytes: a later file of the same bytes is a copy.
    void keep(const std::string& path)
    {
        std::uint64_t size = 0;
        if (!sized(path, size))
            return;
        if (opened.count(size) == 0) {
            unread[size].push_back(path);
            return;
        }
        Fingerprint print;
        if (digest(path, print))
            read[{size, print.getDigest()}].push_back({path, print});
    }

    // A kept file holding the same bytes as this one; else nothing, and
    // this one keeps its bytes from now on.
    std::string copyOrKeep(const std::string& path)
    {
        std::uint64_t size = 0;
        if (!sized(path, size))
            return std::string();
        open(size);
        Fingerprint print;
        if (!digest(path, print))
            return std::string();
        std::vector<Known>& same = read[{size, print.getDigest()}];
        for (const Known& kept : same)
            if (kept.path != path && kept.print == print && sameBytes(path, kept.path))
                return kept.path;
        same.push_back({path, print});
        return std::string();
    }

private:
    struct Known {
        std::string path;
        Fingerprint print;
    };

    bool sized(const std::string& path, std::uint64_t& size) const
    {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
            static_cast<std::uint64_t>(info.st_size) > largest)
            return false;
        size = static_cast<std::uint64_t>(info.st_size);
        return true;
    }

    bool digest(const std::string& path, Fingerprint& print) const
    {
        return FileDigest::of(path, largest, FileDigest::Links::refuse, print);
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

    std::uint64_t largest;
    std::map<std::uint64_t, std::vector<std::string>> unread;
    std::set<std::uint64_t> opened;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::vector<Known>> read;
};

// Whether each left file is whole, asked of its reader once.
class KnownWhole {
public:
    explicit KnownWhole(const AtomicFile::Reader& reader) : reader(reader) {}

    bool of(const std::string& path)
    {
        auto found = known.find(path);
        if (found == known.end())
            found = known.emplace(path, judge(path)).first;
        return found->second;
    }

private:
    bool judge(const std::string& path) const
    {
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
               static_cast<std::uint64_t>(info.st_size) <= reader.largest && (!reader.whole || reader.whole(path));
    }

    const AtomicFile::Reader& reader;
    std::map<std::string, bool> known;
};

bool standsAt(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool isFolder(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Takes the file at the target to a name of the writer's in one rename, so
// that the name is free the moment the file leaves it: 0; ENOENT when nothing
// stands there; EISDIR for a folder, which is no earlier file and stays where
// it stood; else the system's error number.
int takeAside(const std::string& target, std::string& taken)
{
    if (isFolder(target))
        return EISDIR;
    const int error = moveToNameOfOurs(target, target, takenMark, taken, FileMove::outOfTheWay);
    if (error == ENOTDIR)
        return ENOENT;
    if (error == 0 && isFolder(taken)) {
        FileMove::withoutReplacing(taken, target);
        return EISDIR;
    }
    return error;
}

AtomicFile::Recovery recoverLeftovers(const std::string& target, const AtomicFile::Reader& reader,
                                      const std::vector<std::string>& alsoKept,
                                      const AtomicFile::BeforeKeeping& beforeKeeping)
{
    AtomicFile::Recovery done;
    std::vector<std::string> keptFiles;
    const LeftFiles left = leftFiles(target, keptFiles);
    if (left.temporaries.empty() && left.waiting.empty() && left.taken.empty() && left.replaced.empty())
        return done;
    if (FolderLock::takeFolderOf(target).state != FolderLock::State::held) {
        Log::log("AtomicFile", String("Files left beside ") + target +
                                   " by a stopped write stay as they are: the program does not hold their folder",
                 3);
        return done;
    }
    for (const LeftFile& file : left.temporaries)
        if (::unlink(file.path.c_str()) == 0)
            Log::log("AtomicFile", String("Removed ") + file.path + ", left unfinished by an earlier run", 3);

    struct Left {
        std::string path;
        const char* kind;
    };
    std::vector<Left> remaining;
    const std::pair<const std::vector<LeftFile>*, const char*> kinds[] = {
        {&left.waiting, "the new file that waited for its place"},
        {&left.taken, "the file taken from its place"},
        {&left.replaced, "the file it was to replace"}};
    for (const auto& kind : kinds)
        for (const LeftFile& file : *kind.first)
            remaining.push_back({file.path, kind.second});
    KnownWhole whole(reader);

    // The free name is filled before anything goes as a copy: a left file
    // whose bytes stand only at a name kept beside (a backup copied back)
    // would otherwise go, and leave nothing at the name.
    if (!standsAt(target)) {
        for (auto file = remaining.begin(); file != remaining.end(); ++file) {
            if (!whole.of(file->path) || FileMove::withoutReplacing(file->path, target) != 0)
                continue;
            done.placed = file->path;
            Log::log("AtomicFile", String("A write of ") + target + " was cut short: " + file->kind + ", " +
                                       file->path + ", takes the free name",
                     2);
            remaining.erase(file);
            break;
        }
    }

    // Whatever stands at the target or is kept beside it keeps its bytes; a
    // left file that holds them again goes.
    if (isRegular(target))
        keptFiles.push_back(target);
    keptFiles.insert(keptFiles.end(), alsoKept.begin(), alsoKept.end());
    std::vector<Left> others;
    KnownBytes bytes(reader.largest);
    for (const std::string& kept : keptFiles)
        bytes.keep(kept);
    for (const Left& file : remaining) {
        const std::string same = bytes.copyOrKeep(file.path);
        if (same.empty())
            others.push_back(file);
        else if (::unlink(file.path.c_str()) == 0)
            Log::log("AtomicFile", String("Removed ") + file.path + ": its bytes stand at " + same, 3);
    }

    // Every name is drawn, and told, before the first file moves: one look at
    // the folder and one word, however many files there are.
    std::vector<bool> keeps;
    std::size_t wholeCount = 0;
    for (const Left& file : others) {
        keeps.push_back(whole.of(file.path));
        wholeCount += keeps.back() ? 1 : 0;
    }
    const std::vector<std::string> keptNames = FileMove::numberedNamesPast(target + keptMark, wholeCount);
    const std::vector<std::string> refusedNames =
        FileMove::numberedNamesPast(target + refusedMark, others.size() - wholeCount);
    if (beforeKeeping && !others.empty()) {
        std::vector<std::string> names = keptNames;
        names.insert(names.end(), refusedNames.begin(), refusedNames.end());
        beforeKeeping(names);
    }
    std::size_t nextKept = 0, nextRefused = 0;
    for (std::size_t i = 0; i < others.size(); ++i) {
        const Left& file = others[i];
        const bool keep = keeps[i];
        std::string to = keep ? keptNames[nextKept++] : refusedNames[nextRefused++];
        int error = FileMove::withoutReplacing(file.path, to);
        // A name taken since it was drawn (a file of the player's): another,
        // told in its turn.
        if (error == EEXIST)
            error = FileMove::toNumberedName(file.path, target + (keep ? keptMark : refusedMark), &to,
                                             [&beforeKeeping](const std::string& name) {
                                                 if (beforeKeeping)
                                                     beforeKeeping({name});
                                             });
        if (error != 0) {
            Log::log("AtomicFile", String("A write of ") + target + " was cut short, and " + file.path +
                                       " stays where it is: " + std::strerror(error),
                     2);
            continue;
        }
        (keep ? done.kept : done.refused).push_back(to);
        Log::log("AtomicFile", String("A write of ") + target + " was cut short: " + file.kind + ", " + file.path +
                                   (keep ? ", is kept as " : ", which is no whole file, is kept as ") + to,
                 2);
    }
    return done;
}

} // namespace

AtomicFile::AtomicFile(const String& path)
    : target(Path::toNative(path))
{
    if (path.isEmpty()) {
        failed = true;
        reason = "no file name given";
        Log::log("AtomicFile", reason, 2);
        return;
    }
    // The folder is held before anything is written in it, and asked for
    // again at every write: a holder that has gone no longer refuses it.
    const FolderLock::Hold hold = FolderLock::takeFolderOf(target);
    if (hold.state == FolderLock::State::heldElsewhere) {
        failed = true;
        reason = hold.reason;
        Log::log("AtomicFile", String("Not writing ") + target + ": " + reason, 2);
        return;
    }
    create();
}

AtomicFile::~AtomicFile()
{
    if (!committed)
        discard();
}

AtomicFile::Recovery AtomicFile::recoverLeftFiles(const String& path, const Reader& reader,
                                                  const std::vector<std::string>& alsoKept,
                                                  const BeforeKeeping& beforeKeeping)
{
    if (path.isEmpty())
        return Recovery();
    return recoverLeftovers(Path::toNative(path), reader, alsoKept, beforeKeeping);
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
    const std::string stem = target + temporaryMark;
    for (int attempt = 0; attempt < maxNameTries; ++attempt) {
        const std::string name = stem + randomSuffix();
        descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            temporary = name;
            return;
        }
        if (errno != EEXIST) {
            fail("create", name);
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
    const bool judged = judge || RefusedFiles::hasNote(target);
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
        if (::rename(temporary.c_str(), target.c_str()) != 0) {
            fail("rename", temporary);
            return false;
        }
        temporary.clear();
        committed = true;
        return true;
    }
    const std::string noted = target;
    const Judge refusedOnly = [noted](const std::string& taken) {
        return RefusedFiles::holdsFor(noted, taken) ? Earlier::refused : Earlier::replaced;
    };
    return commitJudged(judge ? judge : refusedOnly, backup.isEmpty() ? std::string() : Path::toNative(backup));
}

// Take, judge, place, then the new file takes the name only while it is
// free; a kill between any two steps leaves what the next start recovers.
bool AtomicFile::commitJudged(const Judge& judge, const std::string& kept)
{
    std::string waiting;
    int error = moveToNameOfOurs(temporary, target, waitingMark, waiting, FileMove::withoutReplacing);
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
        error = takeAside(target, taken);
        if (error == EISDIR) {
            errno = EISDIR;
            fail("rename", temporary);
            return false;
        }
        if (error != 0 && error != ENOENT) {
            errno = error;
            fail("take aside the file at", target);
            return false;
        }
        if (error == 0) {
            reach(Step::taken, target);
            Aside aside{taken, judge(taken)};
            reach(Step::judged, target);
            error = place(aside, kept);
            if (error != 0) {
                putBack(aside);
                errno = error;
                fail("keep the earlier file of", target);
                return false;
            }
            reach(Step::placed, target);
            if (aside.verdict == Earlier::replaced)
                replacedFiles.push_back(aside.path);
            last = aside;
        }
        error = FileMove::withoutReplacing(temporary, target);
        if (error == 0) {
            reach(Step::committed, target);
            temporary.clear();
            committed = true;
            for (const std::string& file : replacedFiles)
                ::unlink(file.c_str());
            RefusedFiles::forget(String(target));
            return true;
        }
        if (error != EEXIST) {
            if (!last.path.empty())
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
    if (aside.verdict == Earlier::backup && kept.empty())
        aside.verdict = Earlier::replaced;
    switch (aside.verdict) {
    case Earlier::replaced: {
        std::string replaced;
        const int error = moveToNameOfOurs(aside.path, target, replacedMark, replaced, FileMove::withoutReplacing);
        if (error == 0)
            aside.path = replaced;
        return error;
    }
    case Earlier::backup: {
        if (!backedUp) {
            if (::rename(aside.path.c_str(), kept.c_str()) != 0)
                return errno;
            aside.path = kept;
            backedUp = true;
            return 0;
        }
        // The backup is one this commit put there: it stays.
        std::string keptAs;
        const int error = FileMove::toNumberedName(aside.path, target + keptMark, &keptAs);
        if (error != 0)
            return error;
        Log::log("AtomicFile", String("A second file was put at ") + target + " while it was written: it is kept as " +
                                   keptAs + ", as " + kept + " holds the first",
                 2);
        aside.path = keptAs;
        aside.keptAside = true;
        keptAside.push_back(keptAs);
        return 0;
    }
    case Earlier::refused: {
        std::string refused;
        const int error = RefusedFiles::setAside(target, aside.path, &refused);
        if (error == 0) {
            aside.path = refused;
            refusedAside = true;
        }
        return error;
    }
    }
    return 0;
}

// The earlier file back at the target, when the new one cannot take its
// place: the target as it was, refusal and all.
void AtomicFile::putBack(const Aside& aside)
{
    if (FileMove::withoutReplacing(aside.path, target) != 0)
        return;
    if (aside.keptAside)
        keptAside.pop_back();
    else if (aside.verdict == Earlier::backup)
        backedUp = false;
    if (aside.verdict == Earlier::refused) {
        refusedAside = false;
        RefusedFiles::note(String(target));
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
    const FolderLock::Hold hold = FolderLock::takeFolderOf(target);
    if (hold.state == FolderLock::State::heldElsewhere) {
        Log::log("AtomicFile", String("Not removing ") + target + ": " + hold.reason, 2);
        return EBUSY;
    }
    if (!RefusedFiles::hasNote(target))
        return ::unlink(target.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    std::string taken;
    int error = takeAside(target, taken);
    if (error == ENOENT) {
        RefusedFiles::forget(path);
        return 0;
    }
    if (error != 0)
        return error;
    if (RefusedFiles::holdsFor(target, taken)) {
        error = RefusedFiles::setAside(target, taken);
        if (error != 0)
            FileMove::withoutReplacing(taken, target);
        return error;
    }
    RefusedFiles::forget(path);
    return ::unlink(taken.c_str()) == 0 ? 0 : errno;
}

void AtomicFile::fail(const char* step, const std::string& file)
{
    reason = std::strerror(errno);
    failed = true;
    Log::log("AtomicFile",
             String("cannot ") + step + " " + file + ": " + reason + "; " + target + " left as it was", 2);
    discard();
}

void AtomicFile::discard()
{
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
    if (!temporary.empty()) {
        ::unlink(temporary.c_str());
        temporary.clear();
    }
}

} // namespace zel
