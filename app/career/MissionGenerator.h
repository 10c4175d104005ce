#pragma once

#include <vector>

#include "career/FlightEntry.h"
#include "foundation/Random.h"

// The one mission writer. So far only what the aircraft draws and the combat
// report read of it: the global pointer, its generator and the last flight.
class MissionGenerator {
public:
    MissionGenerator();
    virtual ~MissionGenerator();

    static MissionGenerator* instance;

    // Owned; replaced before each generated mission by one seeded with the career seed.
    zel::Random* random = nullptr;
    // The planes of the mission last generated, in the order written.
    std::vector<FlightEntry> flights;

    MissionGenerator(const MissionGenerator&) = delete;
    MissionGenerator& operator=(const MissionGenerator&) = delete;
};
