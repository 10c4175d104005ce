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

// The mission written last, kept in a file of its own beside the save: its
// flight, the mission file's text and the listing of the simulator's log
// folder taken when it was written, with the career's date and what the
// career was born as (CareerIdentity). A career continued from the save after
// a restart gets the mission back while it has not been booked, so that its
// log is booked once, as if Vorn had never closed.
class PendingMission {
public:
    // Beside the save, in the user data folder.
    static const char* const fileName;
    // A flight has a few planes a side and a log folder some thousands of names.
    static constexpr std::size_t largestFile = std::size_t(16) << 20;
    // Where it is kept, after path mapping.
    static std::string nativePath();

    // Written atomically; false, with the reason, when it could not be. The
    // file found there is replaced when it holds bytes this window wrote or
    // read there (Database::pendingBytes), the very bytes written now, or a
    // mission of another career; a mission of this career with other bytes
    // (kept by another window or machine, or written after the save this
    // window continues) is kept as the file's name + ".kept" (".kept.2" ...),
    // and note, when given, says so in the player's words; a file that reads
    // as no kept mission is set aside (RefusedFiles).
    static bool store(Database& db, const std::vector<FlightEntry>& flights, const EntireFile& mission,
                      const zel::Directory& logFolderBefore, zel::String* reason = nullptr,
                      zel::String* note = nullptr);
    // No mission is kept any more; what is found there is judged as store
    // judges it, and note, when given, says where one was kept.
    static void discard(Database& db, zel::String* note = nullptr);
    // Whether the file at the native path reads as a kept mission, whole.
    static bool isWhole(const std::string& path);

    // The kept mission as its file holds it now, against the one this window
    // last wrote or took up there: the same mission (the bytes as written,
    // what windows added behind them aside), the very bytes this window
    // wrote or read there, and the same mission with no log booked.
    struct Held {
        bool same = false;
        bool ours = false;
        bool unbooked = false;
    };
    static Held held(const Database& db);
    // The mission read at Continue, given back at a briefing, is this
    // window's from then on: its file gets this window's mark, so that a
    // window that wrote or took it up before books no log for it. Both add
    // to the file only while it holds this window's bytes; false, said in
    // the log, when they did not.
    static bool takeUp(Database& db);
    // Adds the log booked for the mission, so that no window gives it back.
    static bool markBooked(Database& db, const std::string& logName);
    // Whether a log may be booked for the mission this window wrote or took
    // up: not once another window or machine took it up or booked it since.
    static bool mayBook(const Database& db)
    {
        const Held now = held(db);
        return !now.same || now.ours;
    }

    enum class Outcome {
        none,         // no mission is kept
        resumed,      // the mission is back in the lists given
        booked,       // the career as held has moved on past it, or a window booked its log
        afterTheSave, // written after the career as held was saved
        otherCareer,  // it was written for another career
        unreadable,   // the file is damaged; why says how
    };
    // Puts the kept mission's flight, text and log listing back into the ones
    // given when it belongs to the career as held and its pilots have not been
    // booked since it was written; otherwise leaves them as they are.
    static Outcome restore(Database& db, std::vector<FlightEntry>& flights, EntireFile& mission,
                           zel::Directory& logFolderBefore, zel::String* why = nullptr);
};
