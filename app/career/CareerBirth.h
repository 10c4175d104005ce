#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "career/CareerIdentity.h"
#include "career/PilotRecord.h"
#include "career/SquadronRecord.h"

// What the career held was born as, digested again only where the pilots it
// was born with differ from those it was last made out of: a store asks it
// of every file it judges, and the pending mission's writer too, while a
// look at those pilots costs a small share of their digest. Whatever sets the
// records (a load, a New Career, records written in place) is seen, so no
// answer is ever one of another career.
class CareerBirth {
public:
    const CareerIdentity& of(const std::vector<SquadronRecord>& squadrons, const std::vector<PilotRecord>& pilots);
    // The identity of the records last asked of.
    const CareerIdentity& last() const { return identity; }
    // Whether a career of that many squadrons and those first pilots was
    // born as the one last asked of, as sameCareer tells it of the two
    // identities, told without a digest of either.
    bool isBornAs(std::size_t squadronCount, const std::vector<PilotRecord>& pilots) const;

private:
    // What a pilot keeps for good. The whole name, bytes past its end too:
    // those changing digest again, to the same career.
    struct Born {
        char name[sizeof(PilotRecord::name)];
        std::uint16_t country;
        std::uint8_t skill;
        std::uint8_t fromHistory;
        std::int32_t historicalPilot;
    };

    bool madeOutOf(std::size_t squadronCount, const std::vector<PilotRecord>& pilots) const;

    bool known = false;
    std::size_t squadrons = 0;
    std::vector<Born> born;
    CareerIdentity identity;
};
