#include "platform/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <utility>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Log.h"
#include "platform/FileMove.h"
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

struct LeftFile {
    std::string path;
    struct timespec changed;
};

// The writer's files beside the target, as a killed run left them, by kind.
// Only files and links count: a folder of such a name is nobody's.
struct LeftFiles {
    std::vector<LeftFile> temporaries, waiting, taken, replaced;
};

LeftFiles leftFiles(const std::string& target)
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
        for (const auto& kind : kinds) {
            if (!isWritersName(name, base, kind.first))
                continue;
            const std::string path = folder + "/" + name;
            struct stat info {};
            if (::lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
                kind.second->push_back({path, info.st_ctim});
        }
    }
    ::closedir(listing);
    return files;
}

void removeLeft(const std::vector<LeftFile>& files, const std::string& except = std::string())
{
    for (const LeftFile& file : files)
        if (file.path != except && ::unlink(file.path.c_str()) == 0)
            Log::log("AtomicFile", String("Removed ") + file.path + ", left by an earlier run", 3);
}

// The last renamed: a rename sets the time of the change.
const LeftFile* latest(const std::vector<LeftFile>& files)
{
    const auto later = [](const LeftFile& a, const LeftFile& b) {
        return a.changed.tv_sec != b.changed.tv_sec ? a.changed.tv_sec < b.changed.tv_sec
                                                    : a.changed.tv_nsec < b.changed.tv_nsec;
    };
    const auto found = std::max_element(files.begin(), files.end(), later);
    return found == files.end() ? nullptr : &*found;
}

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

// A kill stops a write between any two of its steps. While nothing stands at
// the target, the file taken from it goes back (the write is undone), or,
// when none was taken or it has been judged and moved, the new file waiting
// for the name takes it (the write is done). Once the target stands, what
// waited for it and what it replaced go. A taken file whose name another
// program took meanwhile stays: nobody has judged it.
void recoverLeftovers(const std::string& target)
{
    const LeftFiles left = leftFiles(target);
    removeLeft(left.temporaries);
    const std::vector<LeftFile>& taken = left.taken;
    const std::vector<LeftFile>& waiting = left.waiting;
    const std::vector<LeftFile>& replaced = left.replaced;
    if (taken.empty() && waiting.empty() && replaced.empty())
        return;
    std::string moved;
    if (!standsAt(target)) {
        const LeftFile* back = latest(taken);
        if (back == nullptr)
            back = latest(waiting);
        if (back == nullptr)
            back = latest(replaced);
        if (back != nullptr && FileMove::withoutReplacing(back->path, target) == 0) {
            moved = back->path;
            Log::log("AtomicFile",
                     String("A write of ") + target + " was cut short: " + back->path + " is back in its place", 2);
        }
    }
    if (!standsAt(target))
        return;
    removeLeft(waiting, moved);
    removeLeft(replaced, moved);
    for (const LeftFile& file : taken)
        if (file.path != moved)
            Log::log("AtomicFile", String("Kept ") + file.path + ": it stood at " + target +
                                       " when a write of it was cut short, and another file has taken its place since",
                     2);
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
    recoverLeftovers(target);
    create();
}

AtomicFile::~AtomicFile()
{
    if (!committed)
        discard();
}

void AtomicFile::recoverLeftFiles(const String& path)
{
    if (!path.isEmpty())
        recoverLeftovers(Path::toNative(path));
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
// free; a kill between any two steps leaves what recoverLeftovers finishes.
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
    case Earlier::backup:
        if (::rename(aside.path.c_str(), kept.c_str()) != 0)
            return errno;
        aside.path = kept;
        backedUp = true;
        return 0;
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
    if (aside.verdict == Earlier::backup)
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
    recoverLeftovers(target);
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
