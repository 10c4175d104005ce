#pragma once

#include <map>
#include <string>

#include "foundation/String.h"

namespace zel {

// Process-wide text values under text keys, kept across runs in "prefs.dat" in
// the user data folder. Loaded on first use; every set rewrites the whole file
// (through a temporary file, so a crash never leaves it short) unless saving is
// suspended for a batch.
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
        void finish() const;

    private:
        bool before;
    };

    static String get(const String& key, const String& defaultValue);
    static void set(const String& key, const String& value);

    // A plain flag, not a count: callers put back the state they found.
    static void setSaveSuspended(bool suspended);
    static bool isSaveSuspended();

    // Save at once whatever the flag says; false when the file was not replaced.
    static bool flush();
    static bool saveNow();

    static String getFilePath();

    // The file's bytes for a table, and the table read back from bytes. Reading
    // stops at the first field that does not lie wholly inside the bytes and
    // keeps the records before it; a later record for a key wins.
    static std::string encode(const std::map<String, String>& table);
    static void decode(const std::string& bytes, std::map<String, String>& table);

private:
    static void load();
    static bool save();
    static String getFolder();
};

} // namespace zel
