#pragma once

#include <cstddef>
#include <string>

#include "foundation/String.h"

namespace zel {

// Replaces a file so that a crash or kill of the program or a full disk at
// any moment leaves either the old file or the complete new one, never a short
// one: the content goes to "<name>.tmp" in the same folder, every write and the
// close are checked, and only then is the temporary file renamed over the target.
// Used for every file a user would miss (preferences, save game, mission file).
//
//     AtomicFile out(path);
//     out.write(header, sizeof header);
//     out.write(records.data(), records.size());
//     if (!out.commit()) ... the old file is untouched, the reason is logged
class AtomicFile {
public:
    explicit AtomicFile(const String& path);
    // Without a successful commit the temporary file is removed.
    ~AtomicFile();

    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False once anything has failed; later writes are ignored.
    bool write(const void* data, std::size_t size);
    // Syncs, closes and renames; false (and the target untouched) when this or
    // any earlier step failed.
    bool commit();

    bool hasError() const { return failed; }
    // What went wrong, in the system's words ("Permission denied"); empty
    // while nothing has failed.
    const std::string& getReason() const { return reason; }
    // The target after path mapping.
    const std::string& getNativePath() const { return target; }

    // The whole job in one call.
    static bool replace(const String& path, const void* data, std::size_t size);

private:
    void fail(const char* step);
    void discard();

    std::string target;
    std::string temporary;
    std::string reason;
    int descriptor = -1;
    bool failed = false;
    bool committed = false;
};

} // namespace zel
