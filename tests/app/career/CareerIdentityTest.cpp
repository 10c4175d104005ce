#include "career/CareerIdentity.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CareerRecords.h"
#include "career/Database.h"

namespace {

// A career as a new career makes it: every squadron with its first pilots.
void madeCareer(Database& db)
{
    fillCareer(db, 3, pilotsOfANewSquadron, 0, 0, 0, 21);
}

// A career against itself changed as the game changes it, or as only another
// career differs: whatever a continuation does to its pilots as it goes on,
// it stays itself, and a pilot it was made with differing in anything he
// keeps for good makes it another.
TEST(CareerIdentity, WhatACareerWasBornAsTellsItFromAnother)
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
        // Two continuations of one save draw other pilots past the fork.
        {"the war run on with other draws",
         [](Database& db) {
             db.squadrons[0].rosterCount = 0;
             db.squadrons[1].rosterCount = 0;
             for (int i = 0; i < 20; ++i)
                 appendPilot(db, i % 2, "Drawn " + std::to_string(i), true, i % 10, 0, 0);
         },
         true},
        {"a pilot of another name", [](Database& db) { setField(db.pilots[5].name, "Max Immelmann"); }, false},
        {"the last pilot made of another name",
         [](Database& db) { setField(db.pilots[3 * pilotsOfANewSquadron - 1].name, "Max Immelmann"); }, false},
        {"a name with other bytes past its end",
         [](Database& db) { db.pilots[5].name[sizeof db.pilots[5].name - 1] = 'x'; }, true},
        {"the same names with another skill", [](Database& db) { ++db.pilots[6].skill; }, false},
        {"another nation", [](Database& db) { db.pilots[0].country = 103; }, false},
        {"an ace of another history", [](Database& db) { db.pilots[1].historicalPilot = 3; }, false},
        {"a squadron more", [](Database& db) { db.squadrons.push_back(db.squadrons.back()); }, false},
        {"no pilots", [](Database& db) { db.pilots.clear(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Database made;
        madeCareer(made);
        Database changed;
        madeCareer(changed);
        // Asked before the change, the career held answers after it as a
        // first look does.
        const std::string before = changed.bornAs().getDigest();
        c.change(changed);
        const CareerIdentity one(made.squadrons, made.pilots);
        const CareerIdentity other(changed.squadrons, changed.pilots);
        EXPECT_EQ(one.sameCareer(other), c.same);
        EXPECT_EQ(other.sameCareer(one), c.same);
        EXPECT_EQ(changed.bornAs().getDigest(), other.getDigest());
        EXPECT_EQ(changed.bornAs().getFirstNames(), other.getFirstNames());
        EXPECT_EQ(changed.bornAs().getSquadrons(), other.getSquadrons());
        EXPECT_EQ(before == other.getDigest(), c.same);
        EXPECT_EQ(made.birthNow().isBornAs(changed.squadrons.size(), changed.pilots), c.same);
        // A pending mission of an earlier version kept the first names only.
        const CareerIdentity named("", one.getFirstNames());
        EXPECT_TRUE(named.sameCareer(one));
        EXPECT_EQ(named.sameCareer(CareerIdentity(other.getDigest(), other.getFirstNames())),
                  one.getFirstNames() == other.getFirstNames());
    }
}

TEST(CareerIdentity, NoCareerIsNone)
{
    const CareerIdentity none;
    EXPECT_FALSE(none.sameCareer(none));
    EXPECT_FALSE(CareerIdentity("", {}).sameCareer(CareerIdentity("", {})));
    Database made;
    madeCareer(made);
    EXPECT_FALSE(CareerIdentity(made.squadrons, made.pilots).sameCareer(none));
}

} // namespace
