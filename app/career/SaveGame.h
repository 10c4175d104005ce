#pragma once

#include <cstddef>

#include "career/CareerIdentity.h"
#include "career/SaveFile.h"
#include "foundation/String.h"

class Database;

// The save game in the user data folder: a career's records as its format
// lays them out (SaveFormat), stored against what stands at the save's names
// (SaveJudge).
class SaveGame {
public:
    // The one save the career screens write and continue.
    static const char* const defaultName;
    // Far beyond any career; the reader holds the whole file at once.
    static constexpr std::size_t largestFile = SaveFile::largestFile;

    // Where a save of that name lies: the user data folder and the name. The
    // title looks for the save there, and store and load use it.
    static zel::String path(const zel::String& name);

    // Written through a temporary file, so a failed or interrupted save keeps
    // the old one; false on any failure, with the system's reason in reason
    // when given. The file there is replaced when it holds the bytes the
    // database was last loaded from or stored as there, or the very bytes
    // written now. Else it is read: one that holds another career
    // (CareerIdentity) is kept as the one backup, path + ".bak"; one that
    // holds this career with other bytes (saved by another window or machine,
    // or put back, since) is kept as path + ".kept" (".kept.2" ...), a name no
    // save replaces, and so is such a save, or one of the career left, found
    // as the backup at any save, while one whose first bytes tell such a save
    // but that does not load is set aside from there; one that does not load
    // as a save is set aside (RefusedFiles) and never takes the backup's
    // place. A second save put at the name while this one is written is kept
    // beside it. Note, when given, says in the player's words what was kept
    // or set aside where, also where the save then failed.
    static bool store(Database& db, const zel::String& name, zel::String* reason = nullptr,
                      zel::String* note = nullptr);
    // Replaces the career only when the whole file is valid; on any failure the
    // career in memory is left exactly as it was.
    static bool load(Database& db, const zel::String& name);

    // Whether the file at the native path reads as a whole save, as load
    // would take it; the career as held is left alone.
    static bool isWhole(const std::string& path);

    // The name of the backup kept beside a save.
    static zel::String backupPath(const zel::String& name);

    // The career whose save this window last loaded or stored, once it holds
    // another one (a new career); none while it holds that one. A file of
    // that career that this window did not read or write was made elsewhere
    // since, and is none of its to give up.
    static CareerIdentity careerLeft(const Database& db);
};
