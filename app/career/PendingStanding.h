#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "career/FlightEntry.h"

class Database;

// How the career as held stands to a kept mission of that day and flight.
// The career only moves forward: days, missions and kills grow and the dead
// stay dead, so a career ahead of the mission's flight has booked it (or
// passed it by), and one that lacks what the flight shows was saved before
// the mission was written (or, held in a window, has moved since).
struct PendingStanding {
    enum { booked, unsaved, current } kind = current;
    // For unsaved progress on the day of the save: what the save lacks, in
    // the log's words and in the player's.
    std::string lacking;
    std::string shown;

    static PendingStanding of(const Database& db, const std::int32_t (&date)[3],
                              const std::vector<FlightEntry>& flights);

    // Days in order as numbers.
    static long dayNumber(std::int32_t year, std::int32_t month, std::int32_t day)
    {
        return year * 10000L + month * 100L + day;
    }
    static long dayNumber(const std::int32_t (&date)[3]) { return dayNumber(date[0], date[1], date[2]); }
};
