#pragma once

#include <vector>

#include "career/PilotRecord.h"

// Which career records belong to, whatever day they were saved on. A career's
// pilots are only ever appended, and each keeps for good the name, nation,
// skill and history he was made with; a new career draws thousands of them.
// The header says nothing of the kind: its seed is drawn anew after every
// mission and the player's pilot changes when he falls.
class CareerIdentity {
public:
    // Whether two careers' pilots agree on all of that as far as both have
    // pilots, and each has one at least: a career without pilots is no
    // career that can be told.
    static bool sameCareer(const std::vector<PilotRecord>& one, const std::vector<PilotRecord>& other);
};
