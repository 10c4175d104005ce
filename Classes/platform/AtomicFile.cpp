#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Log.h"
#include "platform/Path.h"
#include "platform/RefusedFiles.h"

namespace zel {

namespace {

const char* const temporaryMark = ".tmp.";
const std::size_t suffixLetters = 6;
// Capital letters and digits only, so that a name a player gives a file of
// his own ("save.tmp.backup") is none the writer makes, and is never taken
// for its leftover.
const char nameLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// Each try draws new letters; a folder where this many names are all taken
// is not a folder to write in.
const int maxNameTries = 100;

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

std::string randomSuffix()
{
    std::string suffix;
    for (std::size_t i = 0; i < suffixLetters; ++i)
        suffix += nameLetters[nameSource() % (sizeof nameLetters - 1)];
    return suffix;
}

// Exactly the names randomSuffix gives, nothing else.
bool isLeftTemporary(const std::string& entry, const std::string& base)
{
    const std::string stem = base + temporaryMark;
    if (entry.size() != stem.size() + suffixLetters || entry.compare(0, stem.size(), stem) != 0)
        return false;
    for (std::size_t i = stem.size(); i < entry.size(); ++i)
        if (entry[i] == '\0' || std::strchr(nameLetters, entry[i]) == nullptr)
            return false;
    return true;
}

// A killed run leaves its temporary behind. Only files and links go: a folder
// of that name is nobody's temporary. Removing a link never touches its target.
void removeLeftovers(const std::string& target)
{
    const std::string folder = Path::folderOf(target);
    const std::string base = Path::nameOf(target);
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr)
        return;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (!isLeftTemporary(name, base))
            continue;
        const std::string path = folder + "/" + name;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
            continue;
        if (::unlink(path.c_str()) == 0)
            Log::log("AtomicFile", String("Removed ") + path + ", left by an earlier run", 3);
    }
    ::closedir(listing);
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
    removeLeftovers(target);
    create();
}

AtomicFile::~AtomicFile()
{
    if (!committed)
        discard();
}

void AtomicFile::removeLeftTemporaries(const String& path)
{
    if (!path.isEmpty())
        removeLeftovers(Path::toNative(path));
}

void AtomicFile::setNameSource(NameSource source)
{
    nameSource = source != nullptr ? source : systemRandom;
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

bool AtomicFile::commit(const String& backup)
{
    if (failed || committed)
        return !failed && committed;
    // No fsync: the rename alone keeps a killed or crashed program from
    // leaving a short file, and syncing would cost milliseconds on every
    // preference change. Common Linux file systems also flush the data of a
    // file renamed over another before the rename itself (ext4 auto_da_alloc).
    const int closing = descriptor;
    descriptor = -1;
    if (::close(closing) != 0) {
        fail("close", temporary);
        return false;
    }
    const int asideError = RefusedFiles::setAsideBeforeReplacing(target);
    if (asideError != 0) {
        errno = asideError;
        fail("set aside the refused file", target);
        return false;
    }
    const std::string kept = backup.isEmpty() ? std::string() : Path::toNative(backup);
    if (!kept.empty() && !keepPrevious(kept))
        return false;
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int error = errno;
        if (backedUp && ::rename(kept.c_str(), target.c_str()) == 0)
            backedUp = false;
        errno = error;
        fail("rename", temporary);
        return false;
    }
    committed = true;
    return true;
}

// The earlier file gets a second name, the backup's, before the new one takes
// its place: the target never goes missing, and nothing is copied. Where the
// file system has no hard links it is renamed instead.
bool AtomicFile::keepPrevious(const std::string& kept)
{
    struct stat existing {};
    // No earlier file, or a folder, which is no earlier file: the rename of
    // the commit refuses a folder.
    if (::lstat(target.c_str(), &existing) != 0 || S_ISDIR(existing.st_mode))
        return true;
    removeLeftovers(kept);
    const std::string stem = kept + temporaryMark;
    for (int attempt = 0; attempt < maxNameTries; ++attempt) {
        const std::string second = stem + randomSuffix();
        if (::link(target.c_str(), second.c_str()) == 0) {
            if (::rename(second.c_str(), kept.c_str()) != 0) {
                const int error = errno;
                ::unlink(second.c_str());
                errno = error;
                fail("keep the previous file as", kept);
                return false;
            }
            backedUp = true;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    if (errno == EEXIST || ::rename(target.c_str(), kept.c_str()) != 0) {
        fail("keep the previous file as", kept);
        return false;
    }
    backedUp = true;
    return true;
}

bool AtomicFile::replace(const String& path, const void* data, std::size_t size)
{
    AtomicFile file(path);
    file.write(data, size);
    return file.commit();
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
