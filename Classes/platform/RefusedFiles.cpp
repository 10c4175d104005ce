#include "platform/RefusedFiles.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include <sys/stat.h>

#include "foundation/Log.h"
#include "platform/FileDigest.h"
#include "platform/FileMove.h"
#include "platform/Path.h"

namespace zel {

namespace {

// A file refused unread, for being far too large say, is known by this many
// of its first bytes at most: enough to tell it from another of its size.
const std::uint64_t unreadDigestLimit = std::uint64_t(16) << 20;
struct Noted {
    // False for a pipe, a device or a socket: no reader takes one, and it has
    // no bytes to be told by.
    bool regular = true;
    std::uint64_t size = 0;
    // The file's first bytes: all of them where its reader read it. None when
    // it could not be read.
    bool digested = false;
    Fingerprint first;
};

std::map<std::string, Noted>& noted()
{
    static std::map<std::string, Noted> files;
    return files;
}

enum class Standing { nothing, regular, other };

// Links are followed, as the readers follow them; a folder is no file.
Standing standingAt(const std::string& path, std::uint64_t& size)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return Standing::nothing;
    if (!S_ISREG(info.st_mode))
        return Standing::other;
    size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    return Standing::regular;
}

// Bytes that cannot be read now (their permissions taken, say) cannot be told
// from those refused: the note holds for them, as it does for a file that
// could not be read when it was noted.
bool holds(const std::string& path, const std::string& file)
{
    const auto found = noted().find(path);
    if (found == noted().end())
        return false;
    const Noted& note = found->second;
    std::uint64_t size = 0;
    const Standing standing = standingAt(file, size);
    if (standing != Standing::regular)
        return standing == Standing::other && !note.regular;
    if (!note.regular || size != note.size)
        return false;
    Fingerprint now;
    if (!note.digested || !FileDigest::of(file, note.first.getSize(), FileDigest::Links::follow, now))
        return true;
    return now == note.first;
}

} // namespace

void RefusedFiles::note(const String& path, const Fingerprint& bytes)
{
    Noted note;
    note.size = bytes.getSize();
    note.digested = true;
    note.first = bytes;
    noted()[Path::toNative(path)] = note;
}

void RefusedFiles::note(const String& path)
{
    const std::string native = Path::toNative(path);
    Noted note;
    const Standing standing = standingAt(native, note.size);
    if (standing == Standing::nothing) {
        noted().erase(native);
        return;
    }
    note.regular = standing == Standing::regular;
    if (note.regular)
        note.digested =
            FileDigest::of(native, std::min(note.size, unreadDigestLimit), FileDigest::Links::follow, note.first);
    noted()[native] = note;
}

void RefusedFiles::forget(const String& path)
{
    noted().erase(Path::toNative(path));
}

bool RefusedFiles::isNoted(const String& path)
{
    const std::string native = Path::toNative(path);
    return holds(native, native);
}

bool RefusedFiles::hasNote(const std::string& nativePath)
{
    return noted().count(nativePath) > 0;
}

bool RefusedFiles::holdsFor(const std::string& nativePath, const std::string& file)
{
    return holds(nativePath, file);
}

int RefusedFiles::setAside(const std::string& nativePath, const std::string& file, std::string* setTo)
{
    std::string aside;
    const int error = FileMove::toNumberedName(file, nativePath + suffix, &aside);
    if (error != 0)
        return error;
    noted().erase(nativePath);
    if (setTo != nullptr)
        *setTo = aside;
    Log::log("File", String(nativePath) + " could not be read, so it is kept as " + aside +
                         " before a new one takes its place",
             2);
    return 0;
}

} // namespace zel
