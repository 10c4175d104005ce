#include "career/SaveIdentity.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "career/EventLineRecord.h"
#include "career/HistoricalPilotRecord.h"
#include "career/HistoricalSquadronRecord.h"
#include "career/SquadronRecord.h"
#include "foundation/Log.h"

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

namespace {

// Calls look with the regular file at the path, opened without following a
// link, its reader and its size; false where there is none.
bool withFile(const std::string& path, const std::function<bool(const ReadAt&, std::uint64_t)>& look)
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
        told = look(read, static_cast<std::uint64_t>(info.st_size));
    }
    ::close(file);
    return told;
}

} // namespace

bool SaveIdentity::bornOfFile(const std::string& path, const std::vector<std::size_t>& squadronCounts, Born& born)
{
    return withFile(path, [&](const ReadAt& read, std::uint64_t size) {
        return readBorn(read, size, &squadronCounts, born);
    });
}

bool SaveIdentity::toldNoSave(const std::string& path, const zel::String& name)
{
    std::string why;
    const bool told = withFile(path, [&why](const ReadAt& read, std::uint64_t size) {
        unsigned char head[8];
        const std::size_t got = size < sizeof head ? static_cast<std::size_t>(size) : sizeof head;
        if (got > 0 && !read(0, head, got))
            return false;
        if (got < sizeof signature || std::memcmp(head, signature, sizeof signature) != 0) {
            why = "is no save game";
            return true;
        }
        if (got < sizeof head) {
            why = "is damaged: it ends before its version";
            return true;
        }
        std::uint32_t written = 0;
        std::memcpy(&written, head + 4, 4);
        if (written != version) {
            why = "requires a newer version";
            return true;
        }
        // The records in the order a save holds them, each array behind its count.
        const struct {
            const char* what;
            std::uint64_t size;
        } arrays[] = {{"squadrons", sizeof(SquadronRecord)},
                      {"pilots", sizeof(PilotRecord)},
                      {"event lines", sizeof(EventLineRecord)},
                      {"historical squadrons", sizeof(HistoricalSquadronRecord)},
                      {"historical pilots", sizeof(HistoricalPilotRecord)}};
        std::uint64_t at = squadronsAt;
        for (const auto& array : arrays) {
            std::uint32_t count = 0;
            if (at + 4 > size || !read(at, &count, 4)) {
                why = std::string("is damaged: it ends before the number of ") + array.what;
                return true;
            }
            at += 4 + std::uint64_t(count) * array.size;
        }
        const std::uint64_t whole = at + 4 * 4;
        if (whole == size)
            return false;
        why = "is damaged: its records and invitation words take " + std::to_string(whole) + " bytes, but it holds " +
              std::to_string(size);
        return true;
    });
    if (told)
        zel::Log::log("Database", zel::String("File ") + name + " " + zel::String(why), 3);
    return told;
}
