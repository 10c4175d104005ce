/*
 * Checks how the mission generator picks the planes of a flight, both for the player's missions
 * and for the war's own. Each test fills a career, fixes the random draw with reseed, lets
 * chooseFlight or collectPlanes rebuild the generator's flights list, and checks each entry
 * against the pilots and squadrons in the database. Because the choice is random, rules are tried
 * over many seeds or missions, not on one draw. The later tests damage the career or switch
 * aircraft types off, to show which flights are then shortened, changed or left empty.
 */
#include "career/MissionGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "MissionGeneratorFixture.h"
#include "career/HistoricalData.h"

namespace {

// Country numbers from 500 up are the German side; lower ones are the Entente.
bool isGerman(const FlightEntry& entry)
{
    return entry.country >= 500;
}

TEST_F(MissionGeneratorTest, PlayerFlightIsBuiltAroundThePlayer)
{
    makeCareer();
    // One dead pilot inside the player's own roster gives the draws a chance to pick him by
    // mistake.
    db->pilots[static_cast<std::size_t>(db->squadrons[0].roster[3])].alive = 0;
    for (unsigned seed = 1; seed <= 150; ++seed) {
        reseed(seed);
        generator->chooseFlight(true);
        const std::vector<FlightEntry>& flights = generator->flights;
        // Stops the test here on a short list, since the first entry is read next.
        ASSERT_GE(flights.size(), 2u) << seed;
        EXPECT_EQ(flights[0].pilot, db->playerPilot);
        bool otherCountry = false;
        std::set<int> taken;
        int germanSquadron = -1;
        for (std::size_t i = 0; i < flights.size(); ++i) {
            const FlightEntry& entry = flights[i];
            const PilotRecord& pilot = db->pilots[static_cast<std::size_t>(entry.pilot)];
            EXPECT_EQ(pilot.alive, 1) << "a dead pilot never flies";
            EXPECT_TRUE(taken.insert(entry.pilot).second) << "a pilot flies once";
            EXPECT_EQ(entry.name.getText(), std::string(pilot.name));
            EXPECT_EQ(entry.squadron, pilot.squadron);
            // Once an entry of another country has been seen, the flag stays set and no countryman
            // of the player may follow. An order of 101, 101, 501 passes; 101, 501, 101 fails at
            // the third entry.
            if (entry.country != flights[0].country)
                otherCountry = true;
            else
                EXPECT_FALSE(otherCountry) << "the player's countrymen come first";
            if (isGerman(entry)) {
                // The first German entry fixes the squadron, and the later ones must come from the
                // same one.
                if (germanSquadron < 0)
                    germanSquadron = entry.squadron;
                EXPECT_EQ(entry.squadron, germanSquadron);
                const SquadronRecord& squadron = db->squadrons[static_cast<std::size_t>(entry.squadron)];
                // Must hold before the next check, which uses this number as an index into the
                // historical squadrons.
                ASSERT_GE(squadron.historicalSquadron, 0) << "the enemy is a historical squadron";
                EXPECT_TRUE(HistoricalData::squadronHasAircraft(
                    *db,
                    db->historicalSquadrons[static_cast<std::size_t>(squadron.historicalSquadron)].idText,
                    entry.aircraftType));
            } else {
                EXPECT_EQ(entry.squadron, 0) << "the player's side is his own squadron";
            }
        }
        EXPECT_TRUE(otherCountry);
        EXPECT_TRUE(generator->season == "su");
    }
}

TEST_F(MissionGeneratorTest, WarFlightLeavesThePlayerOutAndFollowsTheSeed)
{
    makeCareer();
    std::vector<std::string> firstRun;
    for (int run = 0; run < 2; ++run) {
        // Reseeded once per run and not per mission, so the hundred missions are one continuous
        // sequence of draws. The second run must repeat it mission by mission; an extra or missing
        // draw would shift what follows.
        reseed(99);
        for (int mission = 0; mission < 100; ++mission) {
            generator->chooseFlight(false);
            ASSERT_GE(generator->flights.size(), 2u);
            std::string flight;
            for (const FlightEntry& entry : generator->flights) {
                EXPECT_NE(entry.pilot, db->playerPilot);
                EXPECT_EQ(entry.country, db->pilots[static_cast<std::size_t>(entry.pilot)].country);
                // Pilot and type together make the fingerprint, so pilot 12 in a spad7 adds
                // "12spad7,". A change of crew, aircraft or order then shows as a different text.
                flight += std::to_string(entry.pilot) + entry.aircraftType.getText() + ",";
            }
            const std::vector<FlightEntry>& flights = generator->flights;
            for (std::size_t i = 1; i < flights.size(); ++i) {
                // If an entry has the leading country, the one before it must have it too. Applied
                // along the list, this means that the leading side forms one block at the front.
                if (flights[i].country == flights[0].country) {
                    EXPECT_EQ(flights[i - 1].country, flights[0].country) << "the first entry's country leads";
                }
            }
            if (run == 0)
                firstRun.push_back(flight);
            else
                EXPECT_EQ(flight, firstRun[static_cast<std::size_t>(mission)]);
        }
    }
}

// A unit before its first day or after its last flies no mission, neither in
// the war's flights nor against the player (date 14 June 1917).
TEST_F(MissionGeneratorTest, UnitsFlyOnlyWhileTheyServe)
{
    makeCareer();
    // Each of the three units gets eight pilots, so an empty roster cannot be the reason it stays
    // on the ground. Only its dates rule it out: the first begins in 1918, and the other two ended
    // in 1916.
    const int notYet = addSquadron(501, 8, addHistoricalSquadron("501062", {"date=19180101 aircraft=albatrosd3"}));
    const int ended = addSquadron(501, 8, addHistoricalSquadron("501262", {"date=19150701 until=19160831 "
                                                                           "aircraft=albatrosd3"}));
    const int endedFrench = addSquadron(101, 8, addHistoricalSquadron("101012", {"date=19150101 until=19161231 "
                                                                                "aircraft=spad7"}));
    // Units are drawn for both kinds of flight, so both must respect the dates.
    for (bool forPlayer : {false, true}) {
        for (unsigned seed = 1; seed <= 120; ++seed) {
            reseed(seed);
            generator->chooseFlight(forPlayer);
            ASSERT_GE(generator->flights.size(), 2u) << seed;
            for (const FlightEntry& entry : generator->flights) {
                EXPECT_NE(entry.squadron, notYet) << seed;
                EXPECT_NE(entry.squadron, ended) << seed;
                EXPECT_NE(entry.squadron, endedFrench) << seed;
            }
        }
    }
}

// When no type drawn is one the player's own historical unit flies that day,
// it flies a type its lines name, not whatever was drawn last; a unit whose
// lines have all ended still flies the player's missions.
TEST_F(MissionGeneratorTest, PlayersOwnUnitKeepsToItsTypes)
{
    makeCareer();
    // June 1917 draws only the Albatros D. III for the Germans.
    const int own = addSquadron(501, 8, addHistoricalSquadron("501010", {"date=19170101 until=19171231 "
                                                                         "aircraft=pfalzd3a skin=Yellow"}));
    // No line covers the day any more, so the expected type is the one drawn for the month, not
    // the fokkere3 of its last line.
    const int ended = addSquadron(501, 8, addHistoricalSquadron("501262", {"date=19150701 until=19160831 "
                                                                           "aircraft=fokkere3"}));
    struct Case {
        int squadron;
        const char* type;
    };
    const Case cases[] = {{own, "pfalzd3a"}, {ended, "albatrosd3"}};
    for (const Case& c : cases) {
        // Making a pilot of the unit the player is what brings that unit into the flight, even
        // after its lines have ended.
        db->playerPilot = db->squadrons[static_cast<std::size_t>(c.squadron)].roster[0];
        for (unsigned seed = 1; seed <= 10; ++seed) {
            reseed(seed);
            generator->chooseFlight(true);
            ASSERT_GE(generator->flights.size(), 2u) << c.type;
            EXPECT_EQ(generator->flights[0].pilot, db->playerPilot);
            for (const FlightEntry& entry : generator->flights) {
                // Only the player's unit is held to the type; his opponents fly their own.
                if (entry.squadron == c.squadron) {
                    EXPECT_EQ(entry.aircraftType.getText(), c.type) << seed;
                }
            }
        }
    }
}

TEST_F(MissionGeneratorTest, OnlyThePlayersFlightsAreNumbered)
{
    makeCareer();
    reseed(7);
    // The counter's starting value is not assumed; only its steps are checked. One player flight
    // adds one, three war flights add nothing, and the next player flight makes it two.
    const std::uint32_t before = generator->playerFlightNumber;
    generator->chooseFlight(true);
    EXPECT_EQ(generator->playerFlightNumber, before + 1);
    for (int mission = 0; mission < 3; ++mission)
        generator->chooseFlight(false);
    EXPECT_EQ(generator->playerFlightNumber, before + 1) << "the war's flights are not the player's";
    generator->chooseFlight(true);
    EXPECT_EQ(generator->playerFlightNumber, before + 2);
}

TEST_F(MissionGeneratorTest, PlaneCountsPerYear)
{
    makeCareer();
    using Pair = std::pair<int, int>;
    // Each pair is German planes, then Entente planes. The sides differ by at most one, and from
    // 1918 on single combats no longer occur.
    struct Case {
        int year;
        std::set<Pair> counts;
    };
    const std::vector<Case> cases = {
        {1915, {{1, 1}, {2, 2}, {2, 3}, {3, 2}, {3, 3}}},
        {1916, {{1, 1}, {2, 2}, {2, 3}, {3, 2}, {3, 3}}},
        {1917, {{1, 1}, {2, 2}, {2, 3}, {3, 2}, {3, 3}, {3, 4}, {4, 3}, {4, 4}}},
        {1918, {{2, 2}, {2, 3}, {3, 2}, {3, 3}, {3, 4}, {4, 3}, {4, 4}}},
        {1919, {{2, 2}, {2, 3}, {3, 2}, {3, 3}, {3, 4}, {4, 3}, {4, 4}}},
    };
    for (const Case& c : cases) {
        db->year = c.year;
        std::set<Pair> seen;
        int duels = 0;
        const int missions = 600;
        reseed(static_cast<unsigned>(c.year));
        for (int mission = 0; mission < missions; ++mission) {
            // Calls the collecting step directly, so the Germans are expected in front here,
            // whereas a finished flight for the player starts with him.
            generator->collectPlanes(false);
            int german = 0;
            for (const FlightEntry& entry : generator->flights)
                german += isGerman(entry) ? 1 : 0;
            const int entente = static_cast<int>(generator->flights.size()) - german;
            // This check rejects pairs outside the table; the comparison after the loop also
            // requires each listed pair to turn up within the 600 missions.
            ASSERT_TRUE(c.counts.count({german, entente})) << c.year << ": " << german << " against " << entente;
            ASSERT_GE(german, 1);
            ASSERT_TRUE(isGerman(generator->flights.front())) << "German planes are collected first";
            seen.insert({german, entente});
            duels += german == 1 ? 1 : 0;
        }
        EXPECT_EQ(seen, c.counts) << c.year;
        if (c.year == 1917) {
            // About one mission in twelve should be a duel in 1917, 50 of 600. The bounds allow a
            // factor of three either way, so 17 to 149 pass. In the 1917 table a single German
            // meets only a single opponent, so counting the German side is enough.
            EXPECT_GT(duels, missions / 12 / 3);
            EXPECT_LT(duels, missions / 12 * 3);
        }
    }
}

TEST_F(MissionGeneratorTest, DeadDrawsRefillTheRosterThroughHistory)
{
    // The career is built by hand here, without makeCareer, so that the only German squadron is
    // the one prepared below.
    const int player = addSquadron(101, 6);
    db->playerPilot = db->squadrons[static_cast<std::size_t>(player)].roster[0];
    const int jasta = addSquadron(501, 0, addJasta("501011"));
    addPilot(jasta, "Lone survivor");
    // With the survivor this makes 32 pilots, of whom 31 are dead, so most draws from this roster
    // hit a dead man.
    for (int p = 0; p < 31; ++p)
        addPilot(jasta, "Fallen " + std::to_string(p), false);
    db->year = 1918;
    // Replacements are added to the pilot list, so its growth shows that new men were created and
    // not old ones revived.
    const std::size_t pilotsBefore = db->pilots.size();

    reseed(5);
    generator->chooseFlight(true);
    int german = 0;
    for (const FlightEntry& entry : generator->flights) {
        german += isGerman(entry) ? 1 : 0;
        EXPECT_EQ(db->pilots[static_cast<std::size_t>(entry.pilot)].alive, 1);
    }
    // One living pilot cannot fill the smallest German side of 1918, which is two, so a second
    // plane proves a replacement was made.
    EXPECT_GE(german, 2) << "a 1918 flight needs two planes a side: the dead were replaced";
    EXPECT_GT(db->pilots.size(), pilotsBefore);
}

TEST_F(MissionGeneratorTest, CareersThatCannotMakeAFlightGiveAnEmptyOne)
{
    struct Case {
        const char* what;
        void (*change)(Database&);
        bool forPlayer;
    };
    // Each change breaks one thing in an otherwise working career. Giving the German squadrons
    // country 102, or the Entente ones 501, removes a side without changing the number of
    // squadrons.
    const Case cases[] = {
        {"no German squadron",
         [](Database& d) {
             for (SquadronRecord& s : d.squadrons)
                 if (s.country >= 500)
                     s.country = 102;
         },
         true},
        {"no German squadron, war flight",
         [](Database& d) {
             for (SquadronRecord& s : d.squadrons)
                 if (s.country >= 500)
                     s.country = 102;
         },
         false},
        {"no Entente squadron, war flight",
         [](Database& d) {
             for (SquadronRecord& s : d.squadrons)
                 if (s.country < 500)
                     s.country = 501;
         },
         false},
        {"every German roster empty",
         [](Database& d) {
             for (SquadronRecord& s : d.squadrons)
                 if (s.country >= 500)
                     s.rosterCount = 0;
         },
         true},
        {"every German pilot dead",
         [](Database& d) {
             for (PilotRecord& p : d.pilots)
                 if (p.country >= 500)
                     p.alive = 0;
         },
         false},
        {"player index past the pilots", [](Database& d) { d.playerPilot = static_cast<int>(d.pilots.size()); },
         true},
        {"negative player index", [](Database& d) { d.playerPilot = -1; }, true},
        {"player's squadron index broken",
         [](Database& d) { d.pilots[static_cast<std::size_t>(d.playerPilot)].squadron = 99; },
         true},
        {"player missing from his roster",
         [](Database& d) {
             // His record still names the squadron, but his slot now repeats the pilot of slot 1.
             // The two directions of the link disagree, and no flight may be built on that.
             const int squadron = d.pilots[static_cast<std::size_t>(d.playerPilot)].squadron;
             SquadronRecord& s = d.squadrons[static_cast<std::size_t>(squadron)];
             for (int& slot : s.roster)
                 if (slot == d.playerPilot)
                     slot = s.roster[1];
         },
         true},
        {"no squadrons at all", [](Database& d) { d.squadrons.clear(); }, false},
    };
    for (const Case& c : cases) {
        // The old database is destroyed before the next one is made, so the two never exist
        // together. The new one then needs its date and its career again.
        db.reset();
        db.reset(new Database());
        db->year = 1917;
        db->month = 6;
        db->day = 14;
        makeCareer();
        c.change(*db);
        reseed(3);
        // Three leftover entries show that a failed choice empties the list; without them an
        // untouched list would pass as well.
        generator->flights.resize(3);
        generator->chooseFlight(c.forPlayer);
        EXPECT_TRUE(generator->flights.empty()) << c.what;
    }
}

TEST_F(MissionGeneratorTest, BrokenRosterSlotsAndShortRostersAreSkipped)
{
    makeCareer();
    db->year = 1918;
    // Free and stale slots inside the counted roster, and a count beyond the array.
    for (SquadronRecord& squadron : db->squadrons) {
        if (squadron.country < 500)
            continue;
        // The counted roster is cut to three slots, of which one is free and one points past the
        // pilots. Only the man in slot 0 remains usable in each German squadron.
        squadron.roster[1] = -1;
        squadron.roster[2] = 5000;
        squadron.rosterCount = 3;
    }
    // This count is larger than the roster array, so the draw must be bounded by the array and not
    // by the count alone.
    db->squadrons[0].rosterCount = 200;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        reseed(seed);
        generator->chooseFlight(true);
        ASSERT_GE(generator->flights.size(), 2u);
        int german = 0;
        for (const FlightEntry& entry : generator->flights) {
            ASSERT_GE(entry.pilot, 0);
            ASSERT_LT(static_cast<std::size_t>(entry.pilot), db->pilots.size());
            german += isGerman(entry) ? 1 : 0;
        }
        // A German side of 1918 normally has at least two planes. When the squadron has no second
        // usable pilot the flight still takes place with one.
        EXPECT_EQ(german, 1) << "one living pilot in each Jasta: the side stays short";
    }
}

TEST_F(MissionGeneratorTest, PlayerPlaneSwitches)
{
    struct Case {
        int playerCountry;
        std::vector<const char*> off;
        std::set<std::string> allowed;  // empty: the type as drawn
    };
    std::vector<const char*> allButDh2;
    std::vector<const char*> allGerman(std::begin(germanTypes), std::end(germanTypes));
    // Starts at 1, so the first type in the table stays switched on while the next eleven are
    // switched off.
    for (std::size_t i = 1; i < 12; ++i)
        allButDh2.push_back(Aircraft::typeIds[i].c_str());
    // In the first case one Entente type is left, so the player must get it. In the second no
    // German type is left to change to, and a German type is still expected. In the third only the
    // spad13 is off, and the player must be given something else.
    const std::vector<Case> cases = {
        {101, allButDh2, {"dh2"}},
        {501, allGerman, {}},
        {101, {"spad13"}, {}},
    };
    // Preferences outlive the database and are shared by the whole program. Saving is suspended
    // before the first switch is changed, and the earlier state is put back at the end.
    const bool suspended = zel::Preferences::isSaveSuspended();
    zel::Preferences::setSaveSuspended(true);
    for (const Case& c : cases) {
        db.reset();
        db.reset(new Database());
        db->year = 1918;
        db->month = 8;
        db->day = 1;
        makeCareer();
        // Squadron 3 of the filled career is a German one; otherwise the player stays the pilot
        // that makeCareer chose.
        if (c.playerCountry >= 500)
            db->playerPilot = db->squadrons[3].roster[0];
        for (const char* type : c.off)
            zel::Preferences::set(type, "0");
        for (unsigned seed = 1; seed <= 40; ++seed) {
            reseed(seed);
            generator->chooseFlight(true);
            ASSERT_FALSE(generator->flights.empty());
            const std::string type = generator->flights[0].aircraftType.getText();
            // A named set of types is binding. With none given, a German player must still have a
            // German type, and the remaining case rules out only the type switched off.
            if (!c.allowed.empty())
                EXPECT_TRUE(c.allowed.count(type)) << type;
            else if (c.playerCountry >= 500)
                EXPECT_TRUE(std::find(std::begin(germanTypes), std::end(germanTypes), type) != std::end(germanTypes))
                    << type;
            else
                EXPECT_NE(type, "spad13") << "the type before it in the table is on";
            // Holds only for the case that leaves just the dh2 on. The player is moved to that
            // type, while his companions keep the types drawn for August 1918, so the switches do
            // not reach them.
            for (std::size_t i = 1; i < generator->flights.size(); ++i) {
                if (generator->flights[i].country == generator->flights[0].country && c.off.size() > 1 &&
                    c.playerCountry < 500) {
                    EXPECT_NE(generator->flights[i].aircraftType.getText(), "dh2") << "only the player's plane";
                }
            }
        }
        // Switched on again after each case, since a new database does not reset preferences and
        // the next case expects only its own types to be off.
        for (const char* type : c.off)
            zel::Preferences::set(type, "1");
    }
    zel::Preferences::setSaveSuspended(suspended);
}

} // namespace
