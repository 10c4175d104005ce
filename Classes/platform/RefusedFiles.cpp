#include "platform/RefusedFiles.h"

#include <cerrno>
#include <cstdint>
#include <map>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Log.h"
#include "platform/Path.h"

namespace zel {

namespace {

// Enough of a file to tell it from another of the same size and time; more
// is only read again for nothing.
const std::size_t digestLimit = std::size_t(16) << 20;
// The folder is listed once; only copies made by others since then can take
// the names tried after it.
const int maxAsideTries = 1000;
// Longer numbers are none of ours, and would not fit.
const std::size_t maxNumberDigits = 18;

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified {};
    bool digested = false;
    std::uint64_t digest = 0;
};

std::map<std::string, Identity>& noted()
{
    static std::map<std::string, Identity> files;
    return files;
}

// FNV-1a over the first bytes of a regular file; false when there is none to
// read. Opened without blocking, so a FIFO in its place cannot hang us.
bool digestOf(const std::string& path, std::uint64_t& digest)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat info {};
    bool readable = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
    std::uint64_t hash = 14695981039346656037ull;
    char buffer[65536];
    for (std::size_t total = 0; readable && total < digestLimit;) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            readable = false;
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; ++i)
            hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
        total += static_cast<std::size_t>(got);
    }
    ::close(descriptor);
    digest = hash;
    return readable;
}

// False when nothing but a folder, or nothing at all, is at the path.
bool identify(const std::string& path, Identity& identity)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return false;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = info.st_size;
    identity.modified = info.st_mtim;
    identity.digested = digestOf(path, identity.digest);
    return true;
}

// The change time is left out: a file given back its permissions is still
// the file that was refused. One that could not be read then, or cannot now,
// is known by the rest alone.
bool sameFile(const Identity& a, const Identity& b)
{
    if (a.device != b.device || a.inode != b.inode || a.size != b.size || a.modified.tv_sec != b.modified.tv_sec ||
        a.modified.tv_nsec != b.modified.tv_nsec)
        return false;
    return !a.digested || !b.digested || a.digest == b.digest;
}

bool holds(const std::string& path)
{
    const auto found = noted().find(path);
    Identity now;
    return found != noted().end() && identify(path, now) && sameFile(found->second, now);
}

// The number of an earlier copy's name: 1 for "<stem>", n for "<stem>.<n>",
// 0 for any other name.
long long asideNumber(const std::string& entry, const std::string& stem)
{
    if (entry.compare(0, stem.size(), stem) != 0)
        return 0;
    if (entry.size() == stem.size())
        return 1;
    const std::string digits = entry.substr(stem.size());
    if (digits.size() < 2 || digits.size() > maxNumberDigits + 1 || digits[0] != '.' || digits[1] == '0')
        return 0;
    long long number = 0;
    for (std::size_t i = 1; i < digits.size(); ++i) {
        if (digits[i] < '0' || digits[i] > '9')
            return 0;
        number = number * 10 + (digits[i] - '0');
    }
    return number;
}

// One listing, however many copies there are.
long long highestAsideNumber(const std::string& folder, const std::string& stem)
{
    long long highest = 0;
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr)
        return highest;
    while (const dirent* entry = ::readdir(listing)) {
        const long long number = asideNumber(entry->d_name, stem);
        if (number > highest)
            highest = number;
    }
    ::closedir(listing);
    return highest;
}

// A move that never replaces what has the new name: a second name first, so
// the file never goes missing, then the old name removed. Where the file
// system has no hard links, a rename after a look that the name is free.
int moveWithoutReplacing(const std::string& from, const std::string& to)
{
    if (::link(from.c_str(), to.c_str()) == 0) {
        if (::unlink(from.c_str()) == 0)
            return 0;
        const int error = errno;
        ::unlink(to.c_str());
        return error;
    }
    if (errno == EEXIST)
        return EEXIST;
    struct stat existing {};
    if (::lstat(to.c_str(), &existing) == 0)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

} // namespace

void RefusedFiles::note(const String& path)
{
    const std::string native = Path::toNative(path);
    Identity identity;
    if (identify(native, identity))
        noted()[native] = identity;
    else
        noted().erase(native);
}

void RefusedFiles::forget(const String& path)
{
    noted().erase(Path::toNative(path));
}

bool RefusedFiles::isNoted(const String& path)
{
    return holds(Path::toNative(path));
}

int RefusedFiles::setAsideBeforeReplacing(const std::string& nativePath)
{
    if (!holds(nativePath)) {
        noted().erase(nativePath);
        return 0;
    }
    long long number = highestAsideNumber(Path::folderOf(nativePath), Path::nameOf(nativePath) + suffix) + 1;
    int error = EEXIST;
    for (int attempt = 0; attempt < maxAsideTries && error == EEXIST; ++attempt, ++number) {
        const std::string aside = nativePath + suffix + (number == 1 ? std::string() : "." + std::to_string(number));
        error = moveWithoutReplacing(nativePath, aside);
        if (error == 0) {
            noted().erase(nativePath);
            Log::log("File", String(nativePath) + " could not be read, so it is kept as " + aside +
                                 " before a new one takes its place",
                     2);
        }
    }
    return error;
}

} // namespace zel
