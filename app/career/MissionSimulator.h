#pragma once

#include <vector>

#include "career/CombatReportEntry.h"
#include "career/FlightEntry.h"
#include "foundation/Random.h"

// Fights out one simulated mission by random draws: the planes of the flight
// the mission generator chose last attack one another until one side has
// nobody flying or the allowed draws are spent, and the outcome is booked
// into the career pilots.
class MissionSimulator {
public:
    MissionSimulator();
    virtual ~MissionSimulator();

    void clear();
    // One participant per plane of the flight, appended.
    void setupParticipants(const std::vector<FlightEntry>& flights);
    void run(int draws);
    bool drawEngagement();
    bool resolveEngagement(int attacker);
    // Victories, one mission and death into the career pilots; true when any
    // participant has a career pilot.
    bool applyResults();

    // 0, the program's value, seeds every new simulator from the clock. Tests
    // set a number here to replay the battles of a whole war.
    static unsigned int fixedSeed;
    // Runs look at the draws 64 at a time, eight at once, where the processor
    // can (AVX2). Tests turn it off to hold the portable scan to the rules too.
    static bool wideScan;

    std::vector<CombatReportEntry> participants;
    zel::Random random;

private:
    // What a plane brings to an engagement; fixed for the length of a run.
    struct Strength {
        float attack;
        float defence;
    };

    static Strength strengthOf(const CombatReportEntry& entry);
    bool fight(int attacker, int target, const Strength& attack, const Strength& defence);
    bool isFlying(const CombatReportEntry& entry) const;
    bool sideHasFlyer(bool centralPowers) const;
};
