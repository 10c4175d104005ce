#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "career/CareerIdentity.h"
#include "career/FlightEntry.h"
#include "career/PendingHeld.h"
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
// and the lock on the saves' folder, held by the Vorn that runs with it. One
// rule says what the file names: every write of it names every log a save of
// this window holds, whichever mission's flight it was, and carries the logs
// the file it replaces named, so that a log booked into a save is booked into
// no other save of the career. No mark of a window that may have ended
// decides anything.
class PendingMission {
public:
    // Beside the save, in the user data folder.
    static const char* const fileName;
    // A flight has a few planes a side and a log folder some thousands of names.
    static constexpr std::size_t largestFile = std::size_t(16) << 20;
    // Where it is kept, after path mapping.
    static std::string nativePath();

    // The file of a mission as written for the career as held now, with what
    // a window holds of it once it is kept: its day, career and flight.
    struct Record {
        std::string text;
        std::int32_t date[3] = {};
        CareerIdentity career;
        std::vector<FlightEntry> flights;
        bool empty() const { return text.empty(); }
    };
    // Empty, with the reason, when it would not fit the file's bound.
    static Record recordOf(const Database& db, const std::vector<FlightEntry>& flights, const EntireFile& mission,
                           const zel::Directory& logFolderBefore, zel::String* reason = nullptr);
    // Keeps a record recordOf made, written atomically, with the logs named
    // behind it that the file found there names (when it is of this career)
    // and those a save of this window holds; false, with the reason, when it
    // could not be, and then the file found there stays as it stood. The file
    // found there is replaced when it holds this window's mission (with what
    // other windows or machines added behind it), the very bytes written now,
    // or a mission of another career; another mission of this career (kept
    // by another window or machine, or written after the save this window
    // continues) is kept as the file's name + ".kept" (".kept.2" ...), and
    // note, when given, says so in the player's words; a file that reads as
    // no kept mission is set aside (RefusedFiles).
    // What stood at the name before store replaced it or kept it aside:
    // the file as it stood (another's mission, or this window's with what
    // others named behind it), where it was kept, and the words that hold
    // only while the mission stored stands there (where that one was kept,
    // and the logs it had no room to name), given here rather than in note.
    struct Stood {
        std::string bytes;
        // Those bytes are this window's own mission.
        bool own = false;
        std::string keptAs;
        zel::String said;
    };
    static bool store(Database& db, const Record& record, zel::String* reason = nullptr,
                      zel::String* note = nullptr, Stood* stood = nullptr);
    // Whether the file at the native path reads as a kept mission, whole.
    static bool isWhole(const std::string& path);

    enum class Outcome {
        none,         // no mission is kept
        resumed,      // the mission is back in the lists given
        booked,       // the career as held has moved on past it
        afterTheSave, // written for the career as it stood after the save
        otherCareer,  // it was written for another career
        unreadable,   // the file is damaged; why says how
    };
    // What restore tells the pages, in their words: the kept mission's day;
    // for unreadable, what is wrong; for afterTheSave, how the career stands
    // otherwise; and the day of a mission written into the simulator after
    // the kept one and not kept with any save, where the career held has not
    // gone past it (empty when none).
    struct Told {
        zel::String day;
        zel::String why;
        zel::String unkeptDay;
    };
    // Puts the kept mission's flight, text and log listing back into the ones
    // given when it belongs to the career as held and its pilots have not
    // been booked since it was written; otherwise leaves them as they are.
    static Outcome restore(Database& db, std::vector<FlightEntry>& flights, EntireFile& mission,
                           zel::Directory& logFolderBefore, Told* told = nullptr);

    // At a briefing, the mission read at Continue is given back while its
    // file still holds it, the career as held still stands as it did when it
    // was written, and no other Vorn runs with the folder of the saves (this
    // window holds it from then on).
    struct Back {
        enum Kind {
            given,
            replaced,  // the file holds another mission, or none
            moved,     // the career stands otherwise than when it was written
            held,      // another Vorn runs with the saves, or they cannot be held
        } kind = replaced;
        // For moved, what stands otherwise; for held, who holds the folder.
        std::string why;
    };
    static Back giveBack(Database& db);
    // Whether the career as held stands as it did when a mission of that day
    // and flight was written: neither flown since nor moved.
    static bool standsAsWritten(const Database& db, const std::int32_t (&date)[3],
                                const std::vector<FlightEntry>& flights);

    // The finish page books a flight's log once: not where the kept mission's
    // file names that very log as booked into a save of the career (by
    // another window continuing another save, or another machine flying in
    // this simulator).
    static bool bookedElsewhere(const std::string& logName);
    // A log booked in this window for the flight given: named in the file
    // once a save holds it, and, where it is the kept mission's flight, the
    // mission stays the kept one until then.
    static void noteBooked(Database& db, const std::vector<FlightEntry>& flights, const std::string& logName);
    // Whether the kept mission's flight is booked in this window and no save
    // holds the booking yet: a later mission could come back to no save on
    // disk before then, and waits for the next save to be kept.
    static bool waitsForSave(const Database& db);
    // Whether the file still holds the mission of that flight this window
    // kept there.
    static bool stillKept(const Database& db, const std::vector<FlightEntry>& flights);
    // A mission of that day written into the simulator and not kept (it
    // waits for the next save, or could not be kept): noted behind the kept
    // mission, so that the next start names it. False, with the reason, when
    // the file could not be written.
    static bool noteUnkept(Database& db, const std::int32_t (&date)[3], const CareerIdentity& career,
                           zel::String* reason = nullptr);
    // The simulator never had the mission just kept or noted (its file could
    // not be written): another's mission that stood at the name (stood, from
    // store) stands there again, its copy kept aside gone; else the kept
    // mission's file goes back to the window's own mission as it stood there
    // (else as the window held it before: before), with every log named
    // since still named, room permitting, or, where the window held none,
    // the mission just kept goes. False where the file changed meanwhile or
    // could not be written: it stays as it stands.
    static bool takeBack(Database& db, const PendingHeld& before, const Stood& stood);
    // After a save: every log it holds named in the file, in one write with
    // the mission that waited for it (given, kept in the file's place), else
    // behind the mission of this career the file holds. False, with the
    // reason and what names them later, when they could not be named: the
    // file could not be written, had no room for them, or holds no mission
    // of this career.
    static bool markSaved(Database& db, const Record* waited = nullptr, zel::String* reason = nullptr,
                          zel::String* note = nullptr);
};
