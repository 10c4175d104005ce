#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/String.h"

namespace zel {
class AtomicFile;
}

// What a save says of the files it found at its name and at its backup's
// and moved instead of replacing them: in the log, and on the squadron
// office in the player's words.
class SaveWords {
public:
    // The save's name as the career screens give it, its native path and
    // its backup's path.
    SaveWords(const zel::String& name, const std::string& target, const zel::String& backup);

    // What a save kept beside the save's name was to the career stored.
    enum class Kept {
        thisCareer,          // another save of the career being stored
        careerLeft,          // of the career this window left for a new one
        careerNowTheBackup,  // of the career whose save became the backup
    };
    // A save judged to be kept, in the order the judges kept them; atBackup
    // when it was the backup.
    void kept(Kept kind, bool atBackup, std::int32_t year, std::int32_t month, std::int32_t day);

    // Once the commit is done: logs what it did with each file and adds the
    // player's words to note, when given.
    void say(const zel::AtomicFile& out, zel::String* note) const;

private:
    struct Entry {
        zel::String logged;
        zel::String said;
    };

    zel::String name;
    std::string target;
    zel::String backup;
    std::vector<Entry> entries;
};
