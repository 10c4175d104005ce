#include "platform/RefusedFiles.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>

#include "foundation/Log.h"
#include "platform/FileDigest.h"
#include "platform/FileMove.h"
#include "platform/OpenFolder.h"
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

// A name in a folder, the folder by what it is: the reader and the writer
// may have reached it by other paths.
struct Key {
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;

    bool operator<(const Key& other) const
    {
        return std::tie(device, inode, name) < std::tie(other.device, other.inode, other.name);
    }
};

std::map<Key, Noted>& noted()
{
    static std::map<Key, Noted> files;
    return files;
}

// False where the folder is not there: nothing in it can be noted.
bool keyIn(int folder, const std::string& folderPath, const std::string& name, Key& key)
{
    struct stat info {};
    const int found = folder == AT_FDCWD ? ::stat(folderPath.c_str(), &info) : ::fstat(folder, &info);
    if (found != 0)
        return false;
    key.device = info.st_dev;
    key.inode = info.st_ino;
    key.name = name;
    return true;
}

bool keyOf(const std::string& nativePath, Key& key)
{
    return keyIn(AT_FDCWD, Path::folderOf(nativePath), Path::nameOf(nativePath), key);
}

bool keyOf(const OpenFolder& folder, const std::string& name, Key& key)
{
    return folder.isOpen() && keyIn(folder.get(), std::string(), name, key);
}

enum class Standing { nothing, regular, other };

// Links are followed, as the readers follow them; a folder is no file.
Standing standingAt(int folder, const std::string& name, std::uint64_t& size)
{
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, 0) != 0 || S_ISDIR(info.st_mode))
        return Standing::nothing;
    if (!S_ISREG(info.st_mode))
        return Standing::other;
    size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    return Standing::regular;
}

// Bytes that cannot be read now (their permissions taken, say) cannot be told
// from those refused: the note holds for them, as it does for a file that
// could not be read when it was noted.
bool holds(const Key& key, int folder, const std::string& file)
{
    const auto found = noted().find(key);
    if (found == noted().end())
        return false;
    const Noted& note = found->second;
    std::uint64_t size = 0;
    const Standing standing = standingAt(folder, file, size);
    if (standing != Standing::regular)
        return standing == Standing::other && !note.regular;
    if (!note.regular || size != note.size)
        return false;
    Fingerprint now;
    if (!note.digested || !FileDigest::of(folder, file, note.first.getSize(), FileDigest::Links::follow, now))
        return true;
    return now == note.first;
}

// The file at the name noted as it stands now; the note ends where nothing
// stands there.
void noteStanding(const Key& key, int folder, const std::string& file)
{
    Noted note;
    const Standing standing = standingAt(folder, file, note.size);
    if (standing == Standing::nothing) {
        noted().erase(key);
        return;
    }
    note.regular = standing == Standing::regular;
    if (note.regular)
        note.digested = FileDigest::of(folder, file, std::min(note.size, unreadDigestLimit), FileDigest::Links::follow,
                                       note.first);
    noted()[key] = note;
}

} // namespace

void RefusedFiles::note(const String& path, const Fingerprint& bytes)
{
    Key key;
    if (!keyOf(Path::toNative(path), key))
        return;
    Noted note;
    note.size = bytes.getSize();
    note.digested = true;
    note.first = bytes;
    noted()[key] = note;
}

void RefusedFiles::note(const String& path)
{
    const std::string native = Path::toNative(path);
    Key key;
    if (keyOf(native, key))
        noteStanding(key, AT_FDCWD, native);
}

void RefusedFiles::forget(const String& path)
{
    Key key;
    if (keyOf(Path::toNative(path), key))
        noted().erase(key);
}

bool RefusedFiles::isNoted(const String& path)
{
    const std::string native = Path::toNative(path);
    Key key;
    return keyOf(native, key) && holds(key, AT_FDCWD, native);
}

bool RefusedFiles::hasNote(const OpenFolder& folder, const std::string& name)
{
    Key key;
    return keyOf(folder, name, key) && noted().count(key) > 0;
}

bool RefusedFiles::holdsFor(const OpenFolder& folder, const std::string& name, const std::string& file)
{
    Key key;
    return keyOf(folder, name, key) && holds(key, folder.get(), file);
}

void RefusedFiles::note(const OpenFolder& folder, const std::string& name)
{
    Key key;
    if (keyOf(folder, name, key))
        noteStanding(key, folder.get(), name);
}

void RefusedFiles::forget(const OpenFolder& folder, const std::string& name)
{
    Key key;
    if (keyOf(folder, name, key))
        noted().erase(key);
}

int RefusedFiles::setAside(const OpenFolder& folder, const std::string& name, const std::string& file,
                           std::string* setTo)
{
    std::string aside;
    const int error = FileMove::toNumberedName(folder.get(), file, name + suffix, &aside);
    if (error != 0)
        return error;
    forget(folder, name);
    if (setTo != nullptr)
        *setTo = aside;
    Log::log("File", String(folder.shown(name)) + " could not be read, so it is kept as " + folder.shown(aside) +
                         " before a new one takes its place",
             2);
    return 0;
}

} // namespace zel
