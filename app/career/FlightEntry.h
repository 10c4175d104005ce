#pragma once

#include <cstdint>

#include "foundation/String.h"

// One plane of a chosen flight, made from a career pilot.
struct FlightEntry {
    std::int32_t pilot = -1;  // index in Database::pilots
    zel::String name;
    std::int32_t country = 0;
    std::int32_t skill = 0;
    std::int32_t kills = 0;
    std::int32_t missions = 0;
    std::int32_t squadron = -1;
    std::int32_t historicalPilot = -1;
    zel::String aircraftType;
};
