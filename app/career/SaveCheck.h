#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "career/EventLineRecord.h"
#include "career/HistoricalPilotRecord.h"
#include "career/HistoricalSquadronRecord.h"
#include "career/PilotRecord.h"
#include "career/SquadronRecord.h"

// Whether a career's records may stand in a save: a save is refused on both
// ways, read from a file or about to be written, for the same reasons, so
// that nothing is written that could not be continued.
class SaveCheck {
public:
    // A career as the check sees it.
    struct Career {
        std::int32_t player, year, month, day;
        const std::vector<SquadronRecord>& squadrons;
        const std::vector<PilotRecord>& pilots;
        const std::vector<EventLineRecord>& eventLines;
        const std::vector<HistoricalSquadronRecord>& historicalSquadrons;
        const std::vector<HistoricalPilotRecord>& historicalPilots;
        std::int32_t invitingSquadron, lastInvitingSquadron;
    };

    // Indices that point outside the career would make later code read out
    // of bounds, so a record that breaks them refuses the whole career; so
    // does a career the screens could not continue. The reason says which.
    static bool validate(const Career& save, std::string& reason);
};
