#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/String.h"

namespace zel {

// Replaces a file so that a crash or kill of the program or a full disk at
// any moment leaves either the old file or the complete new one, never a short
// one: the content goes to a temporary file of its own in the same folder,
// every write and the close are checked, and only then is the temporary file
// renamed over the target. Used for every file a user would miss (preferences,
// save game, mission file).
//
// The temporary is "<name>.tmp." and six random capital letters or digits,
// created new and exclusively: a file or a link planted at that name makes it
// try another name, so nothing is ever written through a link. Temporaries of
// the same target left by a killed run are removed when the next one is made:
// names of exactly that form, and no other. A file at the target that its
// reader refused is moved aside first (RefusedFiles), never replaced unseen.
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
    // Closes and renames; false (and the target untouched) when this or any
    // earlier step failed. With a backup name, a file already at the target
    // is renamed to it first (replacing an older backup), and put back when
    // the new file cannot take its place.
    bool commit(const String& backup = String(""));

    bool hasError() const { return failed; }
    // What went wrong, in the system's words ("Permission denied"); empty
    // while nothing has failed.
    const std::string& getReason() const { return reason; }
    // The target after path mapping.
    const std::string& getNativePath() const { return target; }
    // True when the commit moved an earlier file to the backup name.
    bool keptBackup() const { return backedUp; }

    // The whole job in one call.
    static bool replace(const String& path, const void* data, std::size_t size);

    // Removes the temporaries a killed run left for the file, as the next
    // write of it would: at start-up, since that write may be long in coming
    // (a backup's, for good). They are never a file's only copy.
    static void removeLeftTemporaries(const String& path);

    // Where the random letters of the temporary names come from; nullptr
    // restores the system's random source. For tests that plant files at the
    // names the writer will try.
    using NameSource = std::uint32_t (*)();
    static void setNameSource(NameSource source);

private:
    void create();
    bool keepPrevious(const std::string& kept);
    void fail(const char* step, const std::string& file);
    void discard();

    std::string target;
    std::string temporary;
    std::string reason;
    int descriptor = -1;
    bool failed = false;
    bool committed = false;
    bool backedUp = false;
};

} // namespace zel
