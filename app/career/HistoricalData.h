#pragma once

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

    static bool squadronHasAircraft(const Database& db, const zel::String& squadronId, const zel::String& type);
    static zel::String getSquadronSkin(const Database& db, const zel::String& squadronId, const zel::String& type);
    // An index outside the historical pilots answers like -1.
    static zel::String getPilotSkin(const Database& db, int historicalPilot, const zel::String& type);
    static bool pilotHasAircraft(const Database& db, int historicalPilot, const zel::String& type);
};
