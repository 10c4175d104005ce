#include "career/SaveIdentity.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "career/SquadronRecord.h"

namespace {

// Reads size bytes at the offset, or says it cannot.
using ReadAt = std::function<bool(std::uint64_t offset, void* into, std::size_t size)>;

const std::uint64_t squadronsAt = 8 + 4 * SaveIdentity::headerWords;

bool readBorn(const ReadAt& read, std::uint64_t size, const std::vector<std::size_t>* squadronCounts,
              SaveIdentity::Born& born)
{
    unsigned char head[squadronsAt + 4];
    if (size < sizeof head || !read(0, head, sizeof head) ||
        std::memcmp(head, SaveIdentity::signature, sizeof SaveIdentity::signature) != 0)
        return false;
    std::uint32_t version = 0;
    std::uint32_t squadrons = 0;
    std::memcpy(&version, head + 4, 4);
    std::memcpy(&squadrons, head + squadronsAt, 4);
    if (version != SaveIdentity::version)
        return false;
    if (squadronCounts != nullptr &&
        std::find(squadronCounts->begin(), squadronCounts->end(), squadrons) == squadronCounts->end())
        return false;
    const std::uint64_t pilotsAt = squadronsAt + 4 + std::uint64_t(squadrons) * sizeof(SquadronRecord);
    std::uint32_t pilots = 0;
    if (pilotsAt + 4 > size || !read(pilotsAt, &pilots, 4))
        return false;
    const std::uint64_t made = std::min<std::uint64_t>(pilots, std::uint64_t(squadrons) * pilotsOfANewSquadron);
    if (pilotsAt + 4 + made * sizeof(PilotRecord) > size)
        return false;
    born.pilots.resize(static_cast<std::size_t>(made));
    if (made > 0 && !read(pilotsAt + 4, born.pilots.data(), born.pilots.size() * sizeof(PilotRecord)))
        return false;
    born.squadrons = squadrons;
    return true;
}

} // namespace

CareerIdentity SaveIdentity::ofBytes(const void* bytes, std::size_t size)
{
    const ReadAt read = [bytes](std::uint64_t offset, void* into, std::size_t count) {
        std::memcpy(into, static_cast<const unsigned char*>(bytes) + offset, count);
        return true;
    };
    SaveIdentity::Born born;
    return readBorn(read, size, nullptr, born) ? CareerIdentity(born.squadrons, born.pilots) : CareerIdentity();
}

bool SaveIdentity::bornOfFile(const std::string& path, const std::vector<std::size_t>& squadronCounts, Born& born)
{
    const int file = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return false;
    struct stat info {};
    bool told = false;
    if (::fstat(file, &info) == 0 && S_ISREG(info.st_mode)) {
        const ReadAt read = [file](std::uint64_t offset, void* into, std::size_t count) {
            unsigned char* at = static_cast<unsigned char*>(into);
            while (count > 0) {
                const ssize_t got = ::pread(file, at, count, static_cast<off_t>(offset));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    return false;
                at += got;
                offset += static_cast<std::uint64_t>(got);
                count -= static_cast<std::size_t>(got);
            }
            return true;
        };
        told = readBorn(read, static_cast<std::uint64_t>(info.st_size), &squadronCounts, born);
    }
    ::close(file);
    return told;
}
