#pragma once

#include <cstdint>

#include "foundation/String.h"

class Database;

// A career's war from outside its records: a new career, and the run of
// simulated missions and war steps up to a chosen date. The career is passed
// in; the steps themselves are SquadronSimulator's, on Database::instance.
class War {
public:
    // A fresh career on 1 December 1915 for service 0 (French), 1 (British) or
    // 2 (German): historical and generated squadrons, their pilots and bases,
    // and the player's squadron, one that serves and flies its type on the day
    // the player's career is to start. Where the history has them, that is a
    // squadron with a name flying a type of the aircraft tables, and the start
    // moves to the first day on which one does. The day the player's career
    // starts (YYYYMMDD); any other service leaves the career as it was, and "".
    static zel::String newCareer(Database& db, int service, int startYear = 1915, int startMonth = 12,
                                 int startDay = 1);
    // Appends a squadron of that country with twelve new pilots and a base;
    // its index.
    static int addSquadron(Database& db, std::uint16_t country);
    // Runs a batch of simulated missions, then steps the war until the career
    // date is no longer before the target; onTheDay ends the last step on the
    // target itself instead of the day drawn past it. Stops with a warning when
    // a step cannot move the date (a target after the war, a career outside it).
    static void simulateWarUntil(Database& db, int year, int month, int day, bool onTheDay = false);
};
