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

    // Replaces the historical squadrons, pilots and event lines with those of the
    // historical and custom data files of the working folder.
    void loadHistoricalData();
    // Applies the aces' lines that have come due by the career date, then
    // replaces every dead pilot of a roster with a new one of its nation.
    void advanceHistory();
    // One due line of an ace: its "unit" words join or move the ace. True when
    // the line took effect.
    bool applyEventLine(HistoricalPilotRecord& pilot, const std::vector<zel::String>& words, int historicalPilot);

    // Marks the squadrons in the war on that date: historical ones from their
    // start date, generated ones up to a monthly quota per country. Never clears.
    void updateActiveSquadrons(int year, int month, int day);
    // Runs a batch of simulated missions, then steps the war until the career
    // date is no longer before the target. Stops with a warning when a step
    // cannot move the date (a target after the war, a career outside it).
    void simulateWarUntil(int year, int month, int day);

    // A fresh career on 1 December 1915 for service 0 (French), 1 (British) or
    // 2 (German): historical and generated squadrons, their pilots and bases,
    // and the player's squadron. Any other service leaves the career as it was.
    void newCareer(int service);
    // Appends a squadron of that country with twelve new pilots and a base;
    // its index.
    int addSquadron(std::uint16_t country);

    bool squadronHasAircraft(const zel::String& squadronId, const zel::String& type) const;
    zel::String getSquadronSkin(const zel::String& squadronId, const zel::String& type) const;
    // An index outside the historical pilots answers like -1.
    zel::String getPilotSkin(int historicalPilot, const zel::String& type) const;
    bool pilotHasAircraft(int historicalPilot, const zel::String& type) const;

    // First name, a blank and family name from the nation's lists, the family
    // name drawn first. A code outside the four nations draws from the English
    // lists up to 499 and the German ones above; an empty list draws nothing
    // and gives unknownPilotName.
    zel::String randomPilotName(std::uint16_t country);
    static const char* const unknownPilotName;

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
