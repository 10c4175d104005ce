#pragma once

#include <cstdint>
#include <vector>

#include "foundation/String.h"

// One plane of a mission, from the simulator's log or a simulated battle.
// Index fields are positions in the list that holds the entries, -1 none. The
// numbers are left unset by the default constructor: the creator sets them all.
struct CombatReportEntry {
    zel::String name;
    zel::String type;
    std::int32_t humanPlayer;
    std::int32_t finishedMission;
    std::int32_t country;  // 199 and below Entente, 200 and above Central Powers
    std::int32_t objectId;
    std::int32_t bodyId;
    float damage;
    float injury;
    std::vector<std::int32_t> damagedEntries;
    std::vector<std::int32_t> damagedBy;
    std::int32_t shotDown;
    std::int32_t pilotKilled;
    std::int32_t flightState;  // 0 nothing reported, 1 landed, 2 taken off
    std::vector<std::int32_t> kills;
    std::int32_t shotDownBy;
    std::int32_t shotDownByOwn;
    std::int32_t dead;
    std::int32_t injuryPercent;
    std::int32_t careerPilot;
    std::int32_t skill;
    std::int32_t careerKills;
    std::int32_t careerMissions;
};
