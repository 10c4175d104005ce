#pragma once

#include <cstdint>
#include <vector>

#include "career/EntireFile.h"
#include "career/EventLineRecord.h"
#include "career/HistoricalPilotRecord.h"
#include "career/HistoricalSquadronRecord.h"
#include "career/PilotRecord.h"
#include "career/SquadronRecord.h"
#include "foundation/Random.h"
#include "foundation/String.h"

// The whole state of one career. Screens and the war simulation read and write
// the fields directly; records refer to each other by index (-1 none), and
// records are only appended, so an index stays valid for the whole career.
class Database {
public:
    Database();
    virtual ~Database();

    static Database* instance;

    // Exchanges two pilots of different squadrons, fields and roster slots.
    // False, with nothing changed, unless both rosters hold their pilot.
    bool swapPilots(int pilotA, int pilotB);
    // The squadron's pilots, living before dead, then by kills, missions, skill.
    std::vector<int> getSortedRoster(int squadron) const;

    // The save game, in the user data folder. Written through a temporary file,
    // so a failed or interrupted save keeps the old one; false on any failure.
    bool storeFile(const zel::String& name) const;
    // Replaces the career only when the whole file is valid; on any failure the
    // career in memory is left exactly as it was.
    bool loadFile(const zel::String& name);

    std::int32_t playerPilot = 0;
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
    std::int32_t reserved1 = 0;
    std::int32_t reserved2 = 0;
    std::int32_t careerSeed = 0;

    std::vector<SquadronRecord> squadrons;
    std::vector<PilotRecord> pilots;
    std::vector<HistoricalSquadronRecord> historicalSquadrons;
    std::vector<HistoricalPilotRecord> historicalPilots;
    std::vector<EventLineRecord> eventLines;

    std::int32_t nextInvitationYear = 0;
    std::int32_t nextInvitationMonth = 0;
    std::int32_t invitingSquadron = 0;      // -2 none
    std::int32_t lastInvitingSquadron = 0;  // -2 none

    // French, English, German, American first names, then the family names in the same order.
    EntireFile nameLists[8];
    zel::Random random;

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
};
