#pragma once

#include <cstdint>
#include <vector>

#include "career/FlightEntry.h"
#include "foundation/String.h"

class Database;

// The blocks that put the planes of a flight into a mission, 51 lines a
// plane: a "Plane" block, which has the simulator create the aircraft with
// its pilot's name, place, skin, AI level and payload, and an "MCU_TR_Entity"
// block through which the mission's other objects address it. Each plane
// takes the next two object indices.
class PlaneBlocks {
public:
    // Where the flight starts: the two sides in rows either side of the
    // anchor, facing each other.
    struct Placement {
        float anchorX;
        float anchorY;
        float anchorZ;
        float distance;     // from the anchor, along Z
        float ententeRise;  // above the anchor's height, plus 100
        float germanRise;
        float ententeTurn;  // off the heading, 90 for the Entente, 270 for the Germans
        float germanTurn;
    };

    // The indices and the list of the first plane of each side are the
    // generator's, carried on.
    PlaneBlocks(const Database* db, const Placement& placement, std::int32_t& highestIndex,
                std::vector<std::int32_t>& newPlaneIndices);

    // The lines of the flight's planes, in its order; the player's first.
    std::vector<zel::String> write(const std::vector<FlightEntry>& flights);

    // Every AI plane is raised by the same number of missions, the fewest
    // that makes one of them a strong pilot; the player's entry takes no part
    // and keeps 0.
    static std::vector<int> aiLevels(const std::vector<FlightEntry>& flights);

    // Text that goes between double quotes in the mission file: quotes and
    // control characters would end the value early or start a new line there.
    static zel::String quotable(const zel::String& text);

    PlaneBlocks(const PlaneBlocks&) = delete;
    PlaneBlocks& operator=(const PlaneBlocks&) = delete;

private:
    void addPlane(const FlightEntry& entry, int aiLevel);
    zel::String skinOf(const FlightEntry& entry) const;
    void put(const zel::String& line) { lines.push_back(line); }

    const Database* db;
    const Placement placement;
    std::int32_t& highestIndex;
    std::vector<std::int32_t>& newPlaneIndices;
    std::vector<zel::String> lines;
    // Planes of one country in a row fly in one formation, behind its first.
    int previousCountry = 0;
    int formation = 0;
    int firstPlane[2] = {-1, -1};
};
