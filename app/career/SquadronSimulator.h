#pragma once

#include "foundation/String.h"

// The war around the player between missions. No instances: the rules here
// are static and draw no random numbers.
class SquadronSimulator {
public:
    virtual ~SquadronSimulator();

    // 1 to 4: what a pilot's skill, victories and missions are worth to the AI.
    static int aiLevel(int skill, int kills, int missions);
    // The squadron's strength by the kills of its five best pilots; 0 for an
    // index outside the squadrons.
    static float squadronRating(int squadron);

    // -1 for an index outside the historical squadrons.
    static int getSquadronId(int historicalSquadron);
    static zel::String makeSquadronName(int squadronId);
    static bool hasProperName(int squadronId);
};
