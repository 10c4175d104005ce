#pragma once

#include <vector>

#include "foundation/String.h"

class Database;

// The historical and custom files of the working folder, read into a career's
// historical records and event lines, and the look-ups of aircraft types and
// skins over those lines.
class HistoricalData {
public:
    // Replaces the historical squadrons, pilots and event lines with those of
    // the historical and custom data files of the working folder.
    static void load(Database& db);

    // With a day (YYYYMMDD), only the lines in force on it count: those whose
    // "date" is not after it and whose "until" is not before it.
    static bool squadronHasAircraft(const Database& db, const zel::String& squadronId, const zel::String& type,
                                    const zel::String& onDay = zel::String(""));
    // Whether the historical squadron takes part in the war on the day: some
    // line of it is in force then. A squadron whose lines name no day, and a
    // generated squadron (index -1), always do.
    static bool squadronServes(const Database& db, int historicalSquadron, const zel::String& onDay);
    // The types, lower-cased, that the lines of the squadron in force on the
    // day name, in the order of its lines.
    static std::vector<zel::String> squadronAircraftOn(const Database& db, const zel::String& squadronId,
                                                       const zel::String& onDay);
    static zel::String getSquadronSkin(const Database& db, const zel::String& squadronId, const zel::String& type);
    // An index outside the historical pilots answers like -1.
    static zel::String getPilotSkin(const Database& db, int historicalPilot, const zel::String& type);
    static bool pilotHasAircraft(const Database& db, int historicalPilot, const zel::String& type);
};
