#pragma once

#include <cstdint>
#include <vector>

#include "foundation/String.h"

// One plane of a mission, from the simulator's log or a simulated battle.
// Index fields are positions in the list that holds the entries, -1 none.
// Creators set every field; the defaults are those of a new plane of a log, so
// a forgotten field is never an indeterminate value.
struct CombatReportEntry {
    zel::String name;
    zel::String type;
    std::int32_t humanPlayer = 0;
    std::int32_t finishedMission = 0;
    std::int32_t country = 0;  // its side by Country::isEntente
    std::int32_t objectId = 0;
    std::int32_t bodyId = -1;
    float damage = 0.0f;
    float injury = 0.0f;
    std::vector<std::int32_t> damagedEntries;
    std::vector<std::int32_t> damagedBy;
    std::int32_t shotDown = 0;
    std::int32_t pilotKilled = 0;
    std::int32_t flightState = 0;  // 0 nothing reported, 1 landed, 2 taken off
    std::vector<std::int32_t> kills;
    std::int32_t shotDownBy = -1;
    std::int32_t shotDownByOwn = -1;
    std::int32_t dead = 0;
    std::int32_t injuryPercent = 0;
    std::int32_t careerPilot = -1;
    std::int32_t skill = -1;
    std::int32_t careerKills = -1;
    std::int32_t careerMissions = -1;
};
