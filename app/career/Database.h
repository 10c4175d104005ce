#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "career/CareerBirth.h"
#include "career/CareerIdentity.h"
#include "career/EntireFile.h"
#include "career/EventLineRecord.h"
#include "career/HistoricalPilotRecord.h"
#include "career/HistoricalSquadronRecord.h"
#include "career/PendingHeld.h"
#include "career/PilotRecord.h"
#include "career/SquadronRecord.h"
#include "foundation/Random.h"
#include "foundation/String.h"

class SaveImage;

// The whole state of one career, and the advance of its history by date.
// Screens and the war simulation read and write the fields directly; records
// refer to each other by index (-1 none), and records are only appended, so an
// index stays valid for the whole career. The save game (SaveGame), the
// historical files (HistoricalData) and the war (War) work on it from outside.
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

    // Applies the aces' lines that have come due by the career date, then
    // replaces every dead pilot of a roster with a new one of its nation.
    void advanceHistory();
    // One due line of an ace: its "unit" words join or move the ace. True when
    // the line took effect.
    bool applyEventLine(HistoricalPilotRecord& pilot, const std::vector<zel::String>& words, int historicalPilot);

    // Marks the squadrons in the war on that date: historical ones from their
    // start date, generated ones up to a monthly quota per country. Never clears.
    void updateActiveSquadrons(int year, int month, int day);

    // First name, a blank and family name from the nation's lists, the family
    // name drawn first. A code outside the four nations draws from the English
    // lists up to 499 and the German ones above; an empty list draws nothing
    // and gives unknownPilotName.
    zel::String randomPilotName(std::uint16_t country);
    static const char* const unknownPilotName;

    // What the career held was born as (CareerIdentity): every judge of a
    // file's career and the pending mission's writer ask this one.
    const CareerIdentity& bornAs() const { return birth.of(squadrons, pilots); }
    // The same, brought up to date, with what tells another career from it
    // without a digest (CareerBirth::isBornAs): for a caller, such as a
    // store, that changes no record while it holds it.
    const CareerBirth& birthNow() const
    {
        birth.of(squadrons, pilots);
        return birth;
    }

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

    // The save file (native path) that holds this career, as last loaded or
    // stored; empty for a career that was never saved. Not part of the save.
    zel::String savedAs;
    // The bytes last loaded from or stored to it, as they were: other bytes
    // found there are not this career's save. Kept whole, since comparing
    // them costs less than a digest of either.
    std::shared_ptr<const SaveImage> savedBytes;
    // What the career of savedBytes was born as, where a load or a store
    // made it out already; unknown otherwise, and then read from savedBytes.
    CareerIdentity savedCareer;
    // The kept mission's file as this window holds it, and the logs booked
    // here that a save is to name there. Not part of the save.
    PendingHeld pending;

    // French, English, German, American first names, then the family names in the same order.
    EntireFile nameLists[8];
    zel::Random random;

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

private:
    // Asked of a career held as it is: the answer follows the records.
    mutable CareerBirth birth;
};
