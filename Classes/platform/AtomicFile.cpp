#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "foundation/Log.h"
#include "platform/Path.h"

namespace zel {

AtomicFile::AtomicFile(const String& path)
    : target(Path::toNative(path))
{
    if (path.isEmpty()) {
        failed = true;
        reason = "no file name given";
        Log::log("AtomicFile", reason, 2);
        return;
    }
    temporary = target + ".tmp";
    descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0)
        fail("create");
}

AtomicFile::~AtomicFile()
{
    if (!committed)
        discard();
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
            fail("write");
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool AtomicFile::commit()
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
        fail("close");
        return false;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        fail("rename");
        return false;
    }
    committed = true;
    return true;
}

bool AtomicFile::replace(const String& path, const void* data, std::size_t size)
{
    AtomicFile file(path);
    file.write(data, size);
    return file.commit();
}

void AtomicFile::fail(const char* step)
{
    reason = std::strerror(errno);
    failed = true;
    Log::log("AtomicFile",
             String("cannot ") + step + " " + temporary + ": " + reason + "; " + target + " left as it was", 2);
    discard();
}

void AtomicFile::discard()
{
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
    if (!temporary.empty())
        ::unlink(temporary.c_str());
}

} // namespace zel
