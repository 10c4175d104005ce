#pragma once

#include "foundation/String.h"

class Database;

// The save game: a raw image of a career's records in the user data folder,
// behind a signature and a version.
class SaveGame {
public:
    // Written through a temporary file, so a failed or interrupted save keeps
    // the old one; false on any failure.
    static bool store(const Database& db, const zel::String& name);
    // Replaces the career only when the whole file is valid; on any failure the
    // career in memory is left exactly as it was.
    static bool load(Database& db, const zel::String& name);
};
