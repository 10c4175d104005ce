#pragma once

// A career as large as a long war makes one, for the benchmarks of what is
// done with a save: 400 squadrons of 12 pilots plus 200 more pilots as aces'
// career pilots, with the historical records of a real career, on a day of
// the war.

#include <cstdio>

#include "career/Database.h"

namespace benchcareer {

inline void fillLargeCareer(Database& db)
{
    for (int l = 0; l < 3000; ++l) {
        EventLineRecord line{};
        std::snprintf(line.text, sizeof line.text, "date=1917%04d action=join unit=101%03d", l % 1300, l % 400);
        db.eventLines.push_back(line);
    }
    for (int h = 0; h < 150; ++h) {
        HistoricalSquadronRecord record{};
        std::snprintf(record.name, sizeof record.name, "%d", 101000 + h);
        for (int i = 0; i < 256; ++i)
            record.eventLines[i] = i < 15 ? (h * 15 + i) % 3000 : -1;
        db.historicalSquadrons.push_back(record);
    }
    for (int s = 0; s < 400; ++s) {
        SquadronRecord squadron{};
        std::snprintf(squadron.baseTown, sizeof squadron.baseTown, "Town %d", s);
        squadron.country = s % 2 ? 101 : 501;
        squadron.historicalSquadron = static_cast<std::int16_t>(s < 150 ? s : -1);
        squadron.rosterCount = 12;
        for (int i = 0; i < 32; ++i)
            squadron.roster[i] = i < 12 ? s * 12 + i : -1;
        db.squadrons.push_back(squadron);
    }
    for (int p = 0; p < 5000; ++p) {
        PilotRecord pilot{};
        std::snprintf(pilot.name, sizeof pilot.name, "Pilot %d", p);
        pilot.squadron = p < 4800 ? p / 12 : p % 400;
        pilot.alive = 1;
        pilot.historicalPilot = -1;
        db.pilots.push_back(pilot);
    }
    for (int h = 0; h < 200; ++h) {
        HistoricalPilotRecord record{};
        record.careerPilot = 4800 + h;
        for (int i = 0; i < 256; ++i)
            record.eventLines[i] = i < 10 ? (h * 10 + i) % 3000 : -1;
        db.historicalPilots.push_back(record);
        db.pilots[4800 + h].historicalPilot = h;
    }
    // A career on a day of the war, as the program saves one.
    db.year = 1917;
    db.month = 4;
    db.day = 12;
    db.nextInvitationYear = 1917;
    db.nextInvitationMonth = 6;
    db.invitingSquadron = -2;
    db.lastInvitingSquadron = -2;
}

} // namespace benchcareer
