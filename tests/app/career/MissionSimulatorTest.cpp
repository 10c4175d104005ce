/*
 * Plays air battles in the simulator and in a second, plainly written engagement, then checks how
 * the outcome reaches the career. The fixture builds one pilot and one flight entry per plane; a
 * simulator takes the flight in, runs a number of draws and books the result with applyResults().
 * Both engagements start from generators with the same seed, so their next values agree only if
 * both have drawn equally often. Planes, participants, flight entries and career pilots share one
 * index, and victories and the plane that scored them are recorded as such indices.
 */
#include "career/MissionSimulator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "career/Database.h"
#include "career/MissionGenerator.h"
#include "career/PilotRating.h"
#include "career/SquadronSimulator.h"

namespace {

// The engagement as the rules describe it, draw by draw, kept apart from the
// simulator so that a changed order or number of draws shows up.
struct Fighter {
    // Takes brace lists such as {501, 7, 3, 20} as country, skill, kills and missions; damage,
    // injury and the outcome keep their initial values.
    Fighter(int country = 0, int skill = 0, int kills = 0, int missions = 0)
        : country(country), skill(skill), kills(kills), missions(missions)
    {
    }

    int country = 0;
    int skill = 0;
    int kills = 0;
    int missions = 0;
    float damage = 0.0f;
    float injury = 0.0f;
    bool down = false;
    bool dead = false;
    // Indices into the flight of the planes this one brought down, in order; downBy is the reverse
    // link, -1 while nobody has.
    std::vector<int> victories;
    int downBy = -1;
};

// Splits the countries into two sides: 501 is above 199 and lands on one, 101 and 102 on the
// other.
bool german(const Fighter& f)
{
    return f.country > 199;
}

// True once at most one side still has a plane flying, so an empty flight counts as decided too.
bool decided(const std::vector<Fighter>& planes)
{
    bool central = false;
    bool entente = false;
    for (const Fighter& f : planes)
        if (!f.down && !f.dead)
            (german(f) ? central : entente) = true;
    return !central || !entente;
}

// One attempt at an engagement, true only if it ends the battle. An index beyond the flight ends
// the attempt at once, after one draw or two, and an unfit pair ends it after two. These exits
// return false without asking decided(), so a flight of one side uses up all its draws.
bool referenceEngagement(zel::Random& r, std::vector<Fighter>& planes)
{
    const int a = r.getInt(0, 15);
    if (a >= static_cast<int>(planes.size()))
        return false;
    const int t = r.getInt(0, 15);
    if (t >= static_cast<int>(planes.size()))
        return false;
    Fighter& p = planes[a];
    Fighter& q = planes[t];
    if (p.down || p.dead || q.down || q.dead || german(p) == german(q))
        return false;
    const int level = PilotRating::aiLevel(p.skill, p.kills, p.missions);
    float attack = 0.06f * level;
    // Skill counts for the attack only above level 2: with skill 10, level 2 gives 0.12 but level
    // 3 gives 0.18 + 0.6 = 0.78.
    if (level > 2)
        attack += 0.06f * p.skill;
    float s = r.getFloat(0.0f, attack);
    s += r.getFloat(0.0f, attack);
    float d = 0.092f * PilotRating::aiLevel(q.skill, q.kills, q.missions) + 0.01f * q.skill;
    // Divisions by 1.05 for a target with 0, 1, 2, 3, 4 and 5 or more kills. They are done one at
    // a time because the damage is later compared exactly, and a single combined division could
    // round differently.
    const int divisions[6] = {4, 4, 3, 2, 1, 0};
    if (q.kills <= 0)
        d /= 1.2f;
    for (int i = 0; i < divisions[q.kills <= 0 ? 0 : (q.kills >= 5 ? 5 : q.kills)]; ++i)
        d /= 1.05f;
    // Few missions weaken the defence further: none gives four divisions (k from 1 to 4), three
    // give one, four or more give none, and a negative count gives five.
    for (int k = q.missions < 0 ? 0 : q.missions + 1; k <= 4; ++k)
        d /= 1.05f;
    s -= r.getFloat(0.0f, d);
    s -= r.getFloat(0.0f, d);
    // The integer is drawn whatever the skill; only the third subtraction depends on it. Skill 0
    // never gets it, skill 14 always does.
    if (q.skill > r.getInt(0, 13))
        s -= r.getFloat(0.0f, d);
    // The score becomes the upper end of the ranges drawn below, so it must not be negative.
    if (s < 0.0f)
        s = 0.0f;
    // Seven integers are always drawn, and each one above the attacker's skill costs one more draw
    // that can only shrink the score. The number of draws therefore varies from 7 to 14.
    for (int i = 0; i < 7; ++i)
        if (r.getInt(0, 15) > p.skill)
            s = r.getFloat(0.0f, s);
    // Two statements, because C++ leaves the order of the two calls open within one expression,
    // and swapping them would swap the added and the subtracted value.
    float h = s + r.getFloat(0.0f, 0.305f);
    h -= r.getFloat(0.0f, 0.305f);
    if (h < 0.0f)
        return false;
    const float damage = r.getFloat(0.0f, h);
    // A hit of 0.1 or less draws no wound at all. A larger one adds 0 to 1 in quarters, so a
    // single hit can be deadly.
    const float wound = damage > 0.1f ? 0.25f * r.getInt(0, 4) : 0.0f;
    q.damage += damage;
    q.injury += wound;
    // Death is judged only when the plane goes down: a pilot with an injury of 1 flies on while
    // the damage stays below 1.
    if (q.damage >= 1.0f) {
        q.down = true;
        q.dead = q.injury >= 1.0f;
        p.victories.push_back(t);
        q.downBy = a;
    }
    return decided(planes);
}

class MissionSimulatorTest : public ::testing::Test {
protected:
    // applyResults() is handed no database yet writes into this one, so it has to exist before a
    // test books anything.
    void SetUp() override
    {
        db.reset(new Database());
        generator.reset(new MissionGenerator());
    }

    // One career pilot per plane, in flight order.
    void flight(const std::vector<Fighter>& planes)
    {
        // Both lists are refilled together, so that entry.pilot, the plane's index, is also the
        // pilot's index in the database.
        generator->flights.clear();
        db->pilots.clear();
        for (std::size_t i = 0; i < planes.size(); ++i) {
            PilotRecord pilot{};
            pilot.alive = 1;
            pilot.country = static_cast<std::uint16_t>(planes[i].country);
            pilot.kills = static_cast<std::uint16_t>(planes[i].kills);
            pilot.missions = static_cast<std::uint16_t>(planes[i].missions);
            pilot.historicalPilot = -1;
            db->pilots.push_back(pilot);
            FlightEntry entry;
            entry.pilot = static_cast<int>(i);
            entry.name = zel::String("Pilot ") + static_cast<int>(i);
            entry.country = planes[i].country;
            entry.skill = planes[i].skill;
            entry.kills = planes[i].kills;
            entry.missions = planes[i].missions;
            generator->flights.push_back(entry);
        }
    }

    void expectBattlesFollowTheRules();

    // The generator's flight; none without a generator.
    const std::vector<FlightEntry>& flights() const
    {
        // Static, because the function returns a reference and a local list would be gone by the
        // time the caller reads it.
        static const std::vector<FlightEntry> none;
        return generator ? generator->flights : none;
    }

    std::unique_ptr<Database> db;
    std::unique_ptr<MissionGenerator> generator;
};

TEST_F(MissionSimulatorTest, ParticipantsComeFromTheFlightInOrder)
{
    flight({{501, 7, 3, 20}, {102, 2, 0, 0}});
    MissionSimulator simulator;
    simulator.setupParticipants(flights());
    simulator.setupParticipants(flights());  // appends, keeps what is there
    ASSERT_EQ(simulator.participants.size(), 4u);
    const CombatReportEntry& e = simulator.participants[0];
    EXPECT_EQ(e.name.getText(), "Pilot 0");
    EXPECT_EQ(e.country, 501);
    EXPECT_EQ(e.careerPilot, 0);
    EXPECT_EQ(e.skill, 7);
    EXPECT_EQ(e.careerKills, 3);
    EXPECT_EQ(e.careerMissions, 20);
    EXPECT_EQ(e.objectId, -1);
    EXPECT_EQ(e.bodyId, -1);
    EXPECT_EQ(e.shotDownBy, -1);
    EXPECT_EQ(e.damage, 0.0f);
    // The second copy of the flight starts at index 2, so index 3 is again the plane of pilot 1.
    EXPECT_EQ(simulator.participants[3].careerPilot, 1);
    simulator.clear();
    EXPECT_TRUE(simulator.participants.empty());

    generator.reset();
    simulator.setupParticipants(flights());
    EXPECT_TRUE(simulator.participants.empty());
}

// Whole battles of flights of every size, compared with the rules engagement by
// engagement: outcome and the generator's position afterwards.
TEST_F(MissionSimulatorTest, BattlesFollowTheRulesDrawForDraw)
{
    expectBattlesFollowTheRules();
}

// The scan that takes a pair of draws at a time, for processors without the
// wide one, must find the same engagements.
TEST_F(MissionSimulatorTest, PortableScanFollowsTheRulesDrawForDraw)
{
    // The flag is static and outlives this test, so the destructor puts back the value found,
    // whichever it was, for the tests that follow.
    struct PortableScan {
        PortableScan() : wide(MissionSimulator::wideScan) { MissionSimulator::wideScan = false; }
        ~PortableScan() { MissionSimulator::wideScan = wide; }
        bool wide;
    } portable;
    expectBattlesFollowTheRules();
}

void MissionSimulatorTest::expectBattlesFollowTheRules()
{
    // Flights and draw counts come from a generator of their own, which leaves the battle's
    // generator at its seed for both sides of the comparison.
    zel::Random shapes(99);
    int shotDown = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::vector<Fighter> planes;
        // One to twenty planes, so some flights reach past index 15, the highest an engagement can
        // draw.
        const int count = 1 + shapes.getInt(0, 19);
        for (int i = 0; i < count; ++i) {
            Fighter f;
            f.country = shapes.getInt(0, 1) == 0 ? 501 : (shapes.getInt(0, 1) == 0 ? 101 : 102);
            f.skill = shapes.getInt(0, 14);
            f.kills = shapes.getInt(0, 2) == 0 ? 0 : shapes.getInt(0, 40);
            f.missions = shapes.getInt(0, 2) == 0 ? 0 : shapes.getInt(0, 90);
            planes.push_back(f);
        }
        // The flight is copied before the reference fights, since referenceEngagement() changes
        // the planes in place.
        flight(planes);
        MissionSimulator simulator;
        simulator.random = zel::Random(seed);
        simulator.setupParticipants(flights());
        const int draws = 1 + shapes.getInt(0, 5000);
        simulator.run(draws);

        zel::Random reference(seed);
        for (int i = 0; i < draws; ++i)
            if (referenceEngagement(reference, planes))
                break;
        // Compared after both battles have ended: a simulator that stopped one attempt early or
        // late would stand at another position.
        EXPECT_EQ(simulator.random.next(), reference.next()) << "seed " << seed;
        for (std::size_t i = 0; i < planes.size(); ++i) {
            const CombatReportEntry& e = simulator.participants[i];
            EXPECT_EQ(e.damage, planes[i].damage) << seed << " plane " << i;
            EXPECT_EQ(e.injury, planes[i].injury) << seed << " plane " << i;
            EXPECT_EQ(e.shotDown == 1, planes[i].down) << seed << " plane " << i;
            EXPECT_EQ(e.finishedMission == 1, planes[i].down) << seed << " plane " << i;
            EXPECT_EQ(e.dead == 1, planes[i].dead) << seed << " plane " << i;
            EXPECT_EQ(e.pilotKilled == 1, planes[i].dead) << seed << " plane " << i;
            EXPECT_EQ(e.kills, planes[i].victories) << seed << " plane " << i;
            EXPECT_EQ(e.shotDownBy, planes[i].downBy) << seed << " plane " << i;
            shotDown += e.shotDown;
        }
    }
    // Guards against an empty success: without planes shot down, the comparisons above would
    // hardly touch the downing rules.
    EXPECT_GT(shotDown, 20);
}

// One plane a side: a draw fights only when attacker and target are 0 and 1;
// every other draw stops after its first or second index.
TEST_F(MissionSimulatorTest, OnePlaneASideSpendsDrawsThatMissTheFlight)
{
    flight({{501, 5, 0, 0}, {101, 5, 0, 0}});
    MissionSimulator simulator;
    simulator.random = zel::Random(5);
    simulator.setupParticipants(flights());
    zel::Random mirror(5);
    int engagements = 0;
    for (int i = 0; i < 300; ++i) {
        const bool done = simulator.drawEngagement();
        // The mirror repeats just the index draws. Where the attempt ends there, next() takes one
        // more value from both generators and keeps them level for the next round.
        const int a = mirror.getInt(0, 15);
        if (a >= 2) {
            ASSERT_FALSE(done);
            ASSERT_EQ(simulator.random.next(), mirror.next());
            continue;
        }
        const int t = mirror.getInt(0, 15);
        // With one plane a side, an equal index is the only way to meet a plane of the same side.
        if (t >= 2 || t == a) {
            ASSERT_FALSE(done);
            ASSERT_EQ(simulator.random.next(), mirror.next());
            continue;
        }
        ++engagements;
        // An engagement draws more: resynchronise through the simulator.
        mirror = simulator.random;
        if (done)
            break;
    }
    EXPECT_GT(engagements, 0);
}

TEST_F(MissionSimulatorTest, FlightOfOneSideNeverFights)
{
    flight({{501, 10, 30, 90}, {501, 0, 0, 0}, {501, 3, 1, 1}});
    MissionSimulator simulator;
    simulator.random = zel::Random(17);
    simulator.setupParticipants(flights());
    // No pair is ever on opposite sides, so no draw can decide the battle and the whole count is
    // run through.
    simulator.run(20000);
    for (const CombatReportEntry& e : simulator.participants) {
        EXPECT_EQ(e.damage, 0.0f);
        EXPECT_TRUE(e.kills.empty());
    }
}

TEST_F(MissionSimulatorTest, RunStopsAtTheFirstDecidingEngagement)
{
    // A target already at the limit goes down at the first engagement that hits.
    flight({{501, 10, 40, 90}, {101, 0, 0, 0}});
    for (unsigned seed = 1; seed <= 20; ++seed) {
        MissionSimulator simulator;
        simulator.random = zel::Random(seed);
        simulator.setupParticipants(flights());
        simulator.participants[1].damage = 1.0f;
        // The count is only a ceiling; the comparison with the reference below shows that nothing
        // was drawn after the deciding engagement.
        simulator.run(1000000);
        ASSERT_EQ(simulator.participants[1].shotDown, 1) << seed;
        EXPECT_EQ(simulator.participants[0].kills, std::vector<std::int32_t>{1});

        std::vector<Fighter> planes = {{501, 10, 40, 90}, {101, 0, 0, 0}};
        planes[1].damage = 1.0f;
        zel::Random reference(seed);
        while (!referenceEngagement(reference, planes)) {
        }
        EXPECT_EQ(simulator.random.next(), reference.next()) << seed;
    }
}

TEST_F(MissionSimulatorTest, PlanesFromSixteenOnNeverFightButFlyTheMission)
{
    std::vector<Fighter> planes;
    // Indices 0 to 15 are all one side and the only opponents sit at 16 to 19, so a draw reaching
    // beyond 15 would show up as damage there.
    for (int i = 0; i < 20; ++i)
        planes.push_back({i < 16 ? 501 : 101, 5, 0, 0});
    flight(planes);
    MissionSimulator simulator;
    simulator.random = zel::Random(3);
    simulator.setupParticipants(flights());
    simulator.run(50000);
    for (int i = 16; i < 20; ++i)
        EXPECT_EQ(simulator.participants[i].damage, 0.0f);
    EXPECT_TRUE(simulator.applyResults());
    for (int i = 16; i < 20; ++i)
        EXPECT_EQ(db->pilots[i].missions, 1);
}

TEST_F(MissionSimulatorTest, ResultsAreBookedIntoTheCareerPilots)
{
    flight({{501, 5, 10, 20}, {101, 5, 0, 0}, {101, 5, 0, 0}, {102, 5, 0, 65535}});
    // 65534 + 2 is 65536, which would wrap to 0 in the 16-bit field; 65535 is expected instead.
    db->pilots[0].kills = 65534;  // two more victories saturate
    MissionSimulator simulator;
    simulator.setupParticipants(flights());
    CombatReportEntry& ace = simulator.participants[0];
    ace.kills = {1, 2};
    simulator.participants[1].shotDown = 1;
    simulator.participants[1].injury = 0.75f;  // shot down, but not dead
    simulator.participants[2].shotDown = 1;
    simulator.participants[2].dead = 1;
    simulator.participants[2].pilotKilled = 1;

    EXPECT_TRUE(simulator.applyResults());
    EXPECT_EQ(db->pilots[0].kills, 65535);
    EXPECT_EQ(db->pilots[0].missions, 21);
    EXPECT_EQ(db->pilots[0].alive, 1);
    EXPECT_EQ(db->pilots[1].missions, 1);
    EXPECT_EQ(db->pilots[1].alive, 1);
    // The mission counts for a pilot who died on it as well; only alive changes.
    EXPECT_EQ(db->pilots[2].missions, 1);
    EXPECT_EQ(db->pilots[2].alive, 0);
    EXPECT_EQ(db->pilots[3].missions, 65535);  // saturates, does not wrap to 0
}

TEST_F(MissionSimulatorTest, ParticipantsOutsideTheCareerBookNothing)
{
    flight({{501, 5, 0, 0}, {101, 5, 0, 0}});
    MissionSimulator simulator;
    simulator.setupParticipants(flights());
    simulator.participants[0].careerPilot = -1;
    simulator.participants[1].careerPilot = 7;  // beyond the two pilots
    simulator.participants[1].kills = {0};
    std::vector<PilotRecord> before = db->pilots;
    EXPECT_TRUE(simulator.applyResults());  // a participant names a career pilot
    ASSERT_EQ(db->pilots.size(), before.size());
    // Whole records are compared byte by byte, so a change to any field shows, not just to kills
    // or missions.
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(std::memcmp(&db->pilots[i], &before[i], sizeof(PilotRecord)), 0) << i;

    // Now both participants hold -1. The index 7 above still gave true although it matches no
    // pilot, so the answer depends on the number being set, not on a pilot being found.
    simulator.participants[1].careerPilot = -1;
    EXPECT_FALSE(simulator.applyResults());

    // Without a database nothing is booked, but the answer stays.
    simulator.participants[0].careerPilot = 0;
    db.reset();
    EXPECT_TRUE(simulator.applyResults());
}

TEST_F(MissionSimulatorTest, NoDrawsDoNothing)
{
    flight({{501, 5, 0, 0}, {101, 5, 0, 0}});
    MissionSimulator simulator;
    simulator.random = zel::Random(8);
    simulator.setupParticipants(flights());
    simulator.run(0);
    simulator.run(-5);
    // A fresh generator with the same seed: equal next values mean that neither the zero nor the
    // negative count drew anything.
    zel::Random untouched(8);
    EXPECT_EQ(simulator.random.next(), untouched.next());
}

} // namespace
