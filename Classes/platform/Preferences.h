#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>

#include "foundation/String.h"

namespace zel {

// Process-wide text values under text keys, kept across runs in "prefs.dat" in
// the user data folder. Loaded on first use; every set rewrites the whole file
// (through a temporary file, so a crash never leaves it short) unless saving is
// suspended for a batch. A save reads the file again under the folder's lock
// and writes it with what this run set or dropped on top: what another process
// kept there meanwhile of other keys stays. A change this run could not write
// yet (another process held the folder, a full disk) gives way where the file
// came to hold otherwise for its key than it did when the change was made:
// the other process chose later. A file that cannot be read whole when it is
// read again takes nothing from the table held.
//
// The file never grows past what its reader accepts (fileLimit): a set that
// would take it there is refused. A file the reader refuses, or finds damaged,
// is never written over: it is moved aside to "prefs.dat.refused" before the
// first save (RefusedFiles), and the records read before the damage stay.
//
// Its log lines show no value, and no key given to set: a peer's answer may
// choose the key, and any value may be a secret.
//
// "prefs.dat": records until the end of the file, no header, in key order; a
// record is the key's field then the value's; a field is a 32-bit little-endian
// count N (the text's length plus one) and N bytes, the text and a zero byte.
class Preferences {
public:
    // Saving held back while it lives; finish writes the file once, unless the
    // caller holds a batch of its own. The suspension goes back to what it was.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        // False when the file was not written; true once it was, or when an
        // outer batch holds the write (its own finish answers for it).
        bool finish() const;

    private:
        bool before;
    };

    // The largest file the store reads and writes.
    static constexpr std::size_t fileLimit = std::size_t(16) << 20;

    static String get(const String& key, const String& defaultValue);
    // True when the value is stored: in the file, or, while saving is
    // suspended, held for the write that ends the suspension (whose flush or
    // finish answers for it). False, with the value as it was, when the file
    // would pass fileLimit; false too when the file could not be written:
    // the value then holds for this run only, and getSaveProblem says why.
    static bool set(const String& key, const String& value);
    // The stored value; false when the key has none.
    static bool find(const String& key, String& value);
    // Removes the key's entry when its record takes more than maxRecordBytes,
    // logging the key and the sizes but never the value; true when it did. For
    // values whose bound is newer than the store that kept them, under a key
    // the program names itself, never one a peer chose: the line shows it.
    static bool dropIfLarger(const String& key, std::size_t maxRecordBytes);
    // Every entry whose key begins with prefix, in key order.
    static void forEachWithPrefix(const String& prefix,
                                  const std::function<void(const String& key, const String& value)>& visit);

    // A plain flag, not a count: callers put back the state they found.
    static void setSaveSuspended(bool suspended);
    static bool isSaveSuspended();

    // Why the last save did not reach the file, in the system's words (or
    // the folder lock's); empty when it did.
    static String getSaveProblem();

    // Save at once whatever the flag says; false when the file was not replaced.
    static bool flush();
    static bool saveNow();

    // Lets the table go without saving it: the next use reads the file
    // again, as a run that starts again in the same process does. Saving
    // stays suspended or not.
    static void unload();
    // The next use, or the next save, reads the file again and puts on top
    // of it what this run set or dropped that no save has written yet (but
    // for what gives way to a later choice, as above): for a table read
    // while another process wrote the file. Where the run has
    // such changes, the file is written with them at once, unless a save is
    // under way or saving is suspended (whose end writes them).
    static void readAgain();
    // Once a frame: while this run holds changes no save has written, reads
    // the file again when it changed since the last look, so that a choice
    // another process makes and undoes meanwhile is seen. Cheap otherwise.
    static void poll();

    static String getFilePath();
    // Whether the file at the native path reads whole as the store's file.
    static bool isWhole(const std::string& nativePath);

    // The file's bytes for a table, and the table read back from bytes. Reading
    // stops at the first field that does not lie wholly inside the bytes and
    // keeps the records before it (and then answers false); a later record for
    // a key wins.
    static std::string encode(const std::map<String, String>& table);
    static bool decode(const std::string& bytes, std::map<String, String>& table);
    // The bytes one entry takes in the file.
    static std::size_t recordSize(const String& key, const String& value);

private:
    static void load();
    static bool save();
    static String getFolder();
};

} // namespace zel
