#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "career/FlightEntry.h"
#include "foundation/String.h"

class Database;
class EntireFile;

namespace zel {
class Directory;
}

// The mission written last, kept in a file of its own beside the save
// (PendingMissionText): its flight, the mission file's text and the listing
// of the simulator's log folder taken when it was written, with the career's
// date and what the career was born as (CareerIdentity). A career continued
// from the save after a restart gets the mission back while no save of the
// career has booked its log, so that its log is booked once, as if Vorn had
// never closed.
//
// What decides is what still holds: the career as held, the file's mission
// and the lock on the saves' folder, held by the Vorn that runs with it. A
// log booked into a save is named behind the mission ("saved", written once
// a save holds the booking, and carried into the file of each later mission
// of the career), and that very log is booked into no other save. No mark of
// a window that may have ended decides anything.
class PendingMission {
public:
    // Beside the save, in the user data folder.
    static const char* const fileName;
    // A flight has a few planes a side and a log folder some thousands of names.
    static constexpr std::size_t largestFile = std::size_t(16) << 20;
    // Where it is kept, after path mapping.
    static std::string nativePath();

    // The file of a mission as written for the career as held now: its day,
    // its career, the flight, the log folder's listing and the mission's
    // text. Empty, with the reason, when it would not fit the file's bound.
    static std::string recordOf(const Database& db, const std::vector<FlightEntry>& flights,
                                const EntireFile& mission, const zel::Directory& logFolderBefore,
                                zel::String* reason = nullptr);
    // Keeps a record recordOf made, written atomically, with the logs the
    // file this window holds there names as booked into saves of this career
    // carried behind it; false, with the reason, when it could not be, and
    // then the file found there stays as it stood. The file found there is
    // replaced when it holds bytes this window wrote or read there
    // (Database::pendingBytes), the very bytes written now, or a mission of
    // another career; another mission of this career (kept by another window
    // or machine, or written after the save this window continues) is kept
    // as the file's name + ".kept" (".kept.2" ...), and note, when given,
    // says so in the player's words; a file that reads as no kept mission is
    // set aside (RefusedFiles).
    static bool store(Database& db, const std::string& record, zel::String* reason = nullptr,
                      zel::String* note = nullptr);
    // No mission is kept any more; what is found there is judged as store
    // judges it, and note, when given, says where one was kept.
    static void discard(Database& db, zel::String* note = nullptr);
    // Whether the file at the native path reads as a kept mission, whole.
    static bool isWhole(const std::string& path);

    enum class Outcome {
        none,            // no mission is kept
        resumed,         // the mission is back in the lists given
        booked,       // the career as held has moved on past it
        afterTheSave, // written after the career as held was saved
        otherCareer,  // it was written for another career
        unreadable,   // the file is damaged; why says how
    };
    // Puts the kept mission's flight, text and log listing back into the ones
    // given when it belongs to the career as held and its pilots have not
    // been booked since it was written; otherwise leaves them as they are.
    // day, when given, receives the mission's day as the pages write it.
    static Outcome restore(Database& db, std::vector<FlightEntry>& flights, EntireFile& mission,
                           zel::Directory& logFolderBefore, zel::String* why = nullptr,
                           zel::String* day = nullptr);

    // At a briefing, the mission read at Continue is given back while its
    // file still holds it, the career as held still stands as it did when it
    // was written, and no other Vorn runs with the folder of the saves (this
    // window holds it from then on).
    struct Back {
        enum Kind {
            given,
            replaced,  // the file holds another mission, or none
            moved,     // the player moved since (an invitation, a transfer)
            held,      // another Vorn runs with the saves, or they cannot be held
        } kind = replaced;
        // For moved, what stands otherwise; for held, who holds the folder.
        std::string why;
    };
    static Back giveBack(Database& db);

    // The finish page books a flight's log once: not where the kept mission's
    // file names that very log as booked into a save of the career (by
    // another window continuing another save, or another machine flying in
    // this simulator).
    static bool bookedElsewhere(const std::string& logName);
    // The log booked in this window for the flight given, noted when that is
    // the kept mission's: its file is told once a save holds the booking.
    static void noteBooked(Database& db, const std::vector<FlightEntry>& flights, const std::string& logName);
    // Whether the kept mission's flight is booked in this window, into its
    // career as held, and no save holds the booking yet: the mission stays
    // the kept one until a save does (a later mission could come back to no
    // save on disk before then).
    static bool waitsForSave(const Database& db);
    // After a save: adds the noted booking to the file while it holds this
    // window's bytes of that career. False, with the reason, when the file
    // could not be written; the next save tries again, unless the file had
    // no room for the line within its bound: then the booking is given up.
    static bool markSaved(Database& db, zel::String* reason = nullptr);
};
