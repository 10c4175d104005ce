#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/String.h"
#include "platform/WholeFile.h"

struct stat;

// The files of one mission log of the simulator: the base file, whose name
// holds "[0]", and its numbered continuations "[1]", "[2]" ... up to the
// first that is missing or empty.
class MissionLogFiles {
public:
    // What a log's files looked like, from the base file on up to and
    // including the first that ends the log (missing, empty, or no regular
    // file): equal stamps mean the same bytes, unless a file was rewritten
    // to its old size within the same clock tick. The file's identity and
    // change time tell a file moved away and back, or given other rights.
    // The path is where the file was found (empty where it was not).
    struct FileStamp {
        bool regular = false;
        std::int64_t size = -1;
        std::int64_t seconds = 0;
        std::int64_t nanoseconds = 0;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t changeSeconds = 0;
        std::int64_t changeNanoseconds = 0;
        std::string path;
        bool operator==(const FileStamp& other) const
        {
            return regular == other.regular && size == other.size && seconds == other.seconds &&
                   nanoseconds == other.nanoseconds && device == other.device && inode == other.inode &&
                   changeSeconds == other.changeSeconds && changeNanoseconds == other.changeNanoseconds &&
                   path == other.path;
        }
    };
    using Stamp = std::vector<FileStamp>;
    // Looks at the files without opening them.
    static Stamp stampOf(const zel::String& fileName);
    // How a file of the log, looked at now, stands against the stamp's look
    // at it. The same: the same file (device and inode) with the size and
    // both times seen. Grown: the same device and inode number with more
    // bytes, as the simulator's log grows while it writes; its first bytes,
    // as many as were seen, are taken for those seen, since only the bytes
    // could tell a file written on from one rewritten longer, or from a
    // longer file handed the inode number again. Anything else changed,
    // whatever inode number the file system handed out: a file moved over
    // it at its size, its bytes rewritten in place, its times touched, its
    // rights changed, or cut short. Bytes rewritten at the same size within
    // the clock tick of the look leave nothing to tell them by.
    enum class Since { same, grown, changed };
    static Since since(const FileStamp& seen, const struct stat& now);
    // The bytes of the log's files that a stamp saw.
    static std::uint64_t bytesOf(const Stamp& stamp);

    // Base and suffix of the continuation files: "x[0].txt" continues as
    // "x[1].txt", "x[2].txt" ...
    static void splitName(const std::string& path, std::string& base, std::string& suffix);
    // The name of the log's file n, as it is looked for.
    static zel::String partName(const std::string& base, int n, const std::string& suffix);

    // A file of the log as a stamp saw it, open for reading at the path it
    // was found: none when it cannot be opened, is no regular file, holds
    // more than limit bytes, or is empty (a size to read by is needed), with
    // why in reason. The stamp's look at a regular file stands for the look
    // before opening.
    static bool open(const FileStamp& seen, std::size_t limit, std::optional<zel::WholeFile>& file,
                     std::string& reason);
};
