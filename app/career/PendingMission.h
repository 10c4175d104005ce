#pragma once

#include "foundation/String.h"

class Database;
class MissionGenerator;

// The mission written last, kept in a file of its own beside the save: its
// flight, the mission file's text and the listing of the simulator's log
// folder taken when it was written, with the career's date and the names of
// its first pilots. A career
// continued from the save after a restart gets the mission back while it has
// not been booked, so that its log is booked once, as if Vorn had never closed.
class PendingMission {
public:
    // Beside the save, in the user data folder.
    static const char* const fileName;

    // Written atomically, with the generator's lines as the mission's text;
    // false, with the reason, when it could not be.
    static bool store(const Database& db, const MissionGenerator& generator, zel::String* reason = nullptr);
    // No mission is kept any more.
    static void discard();

    enum class Outcome {
        none,         // no mission is kept
        resumed,      // the generator holds the mission again
        booked,       // the career as held has moved on past it
        afterTheSave, // written after the career as held was saved
        otherCareer,  // it was written for another career
        unreadable,   // the file is damaged; why says how
    };
    // Puts the kept mission back into the generator (its flight, its text as
    // the generator's lines, the log listing, resumed) when it belongs to the
    // career as held and its pilots have not been booked since it was written.
    static Outcome restore(const Database& db, MissionGenerator& generator, zel::String* why = nullptr);
};
