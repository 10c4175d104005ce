#pragma once

#include <cstddef>
#include <vector>

#include "career/CombatReportEntry.h"

class Database;

// One mission's planes booked into the career pilots they were mapped to:
// the same rules for a mission the player flew (CombatReport) and for one
// fought out by the war (MissionSimulator).
class CareerBooking {
public:
    struct Outcome {
        bool anyMapped = false;  // an entry has a career pilot, booked or not
        bool anyBooked = false;  // a pilot record was changed
    };
    // Told of an entry whose career pilot is not one of the career's pilots.
    using OutsideCareer = void (*)(const CombatReportEntry& entry, std::size_t pilotCount);

    // Every entry with a career pilot (0 or more), in order, into db's pilot
    // records: its kills, one mission and its death. Two entries of one pilot
    // both count. Without a database nothing is booked; an entry whose pilot
    // is not in it is skipped and handed to outside.
    static Outcome book(const std::vector<CombatReportEntry>& entries, Database* db, OutsideCareer outside);
};
