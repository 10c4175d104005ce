#include "career/CareerIdentity.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "CareerRecords.h"
#include "career/Database.h"

namespace {

// A career against itself changed as the game changes it, or as only another
// career differs: whatever a career does to its pilots as it goes on, it
// stays itself, and a pilot it was made with differing in anything he keeps
// for good makes it another.
TEST(CareerIdentity, PilotsAsMadeTellOneCareerFromAnother)
{
    struct Case {
        const char* title;
        std::function<void(Database&)> change;
        bool same;
    };
    const std::vector<Case> cases = {
        {"months on: pilots fell, flew, moved and were replaced",
         [](Database& db) {
             db.pilots[2].alive = 0;
             db.pilots[3].kills += 12;
             db.pilots[3].missions += 40;
             db.pilots[4].squadron = 0;
             db.playerPilot = appendPilot(db, 1, "Werner Voss", true, 7, 0, 0);
             db.careerSeed += 99;
         },
         true},
        {"a pilot of another name", [](Database& db) { setField(db.pilots[5].name, "Max Immelmann"); }, false},
        {"a name with other bytes past its end",
         [](Database& db) { db.pilots[5].name[sizeof db.pilots[5].name - 1] = 'x'; }, true},
        {"the same names with another skill", [](Database& db) { ++db.pilots[6].skill; }, false},
        {"another nation", [](Database& db) { db.pilots[0].country = 103; }, false},
        {"an ace of another history", [](Database& db) { db.pilots[1].historicalPilot = 3; }, false},
        {"no pilots", [](Database& db) { db.pilots.clear(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Database made;
        fillCareer(made, 2, 4, 0, 0, 0, 21);
        Database changed;
        fillCareer(changed, 2, 4, 0, 0, 0, 21);
        c.change(changed);
        EXPECT_EQ(CareerIdentity::sameCareer(made.pilots, changed.pilots), c.same);
        EXPECT_EQ(CareerIdentity::sameCareer(changed.pilots, made.pilots), c.same);
    }
}

} // namespace
