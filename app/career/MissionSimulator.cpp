#include "career/MissionSimulator.h"

#include <algorithm>

#include "career/Database.h"
#include "career/MissionGenerator.h"
#include "career/SquadronSimulator.h"
#include "foundation/Log.h"

unsigned int MissionSimulator::fixedSeed = 0;

namespace {

bool centralPowers(const CombatReportEntry& entry)
{
    return entry.country > 199;
}

// The draws below are those of zel::Random::getInt and getFloat, written out
// so that the millions of draws of a war step need no call and no division:
// a war step must fit in one frame. The battles test holds them to the real ones.

// getInt(0, 15): only the first sixteen planes of a flight can be drawn.
inline int drawPlane(zel::Random& random)
{
    return static_cast<int>(random.next() & 15u);
}

inline int drawUpTo(zel::Random& random, std::uint32_t high)
{
    return static_cast<int>(random.next() % (high + 1u));
}

inline float drawFloat(zel::Random& random, float high)
{
    const double unit = static_cast<double>(random.next()) * (1.0 / 4294967296.0);
    return static_cast<float>(0.0 + unit * (static_cast<double>(high) - 0.0));
}

} // namespace

MissionSimulator::MissionSimulator()
    : random(fixedSeed)
{
}

MissionSimulator::~MissionSimulator() = default;

void MissionSimulator::clear()
{
    participants.clear();
}

void MissionSimulator::setupParticipants()
{
    const MissionGenerator* generator = MissionGenerator::instance;
    if (generator == nullptr)
        return;
    participants.reserve(participants.size() + generator->flights.size());
    for (const FlightEntry& flight : generator->flights) {
        CombatReportEntry entry;
        entry.name = flight.name;
        entry.type = zel::String("");
        entry.country = flight.country;
        entry.objectId = -1;
        entry.bodyId = -1;
        entry.careerPilot = flight.pilot;
        entry.skill = flight.skill;
        entry.careerKills = flight.kills;
        entry.careerMissions = flight.missions;
        participants.push_back(entry);
    }
}

MissionSimulator::Strength MissionSimulator::strengthOf(const CombatReportEntry& entry)
{
    Strength strength;
    const int level = SquadronSimulator::aiLevel(entry.skill, entry.careerKills, entry.careerMissions);
    strength.attack = 0.06f * static_cast<float>(level);
    if (level > 2)
        strength.attack = strength.attack + 0.06f * static_cast<float>(entry.skill);

    // An unproven target is the easiest to hit.
    float defence = 0.092f * static_cast<float>(level) + 0.01f * static_cast<float>(entry.skill);
    int killDivisions = 0;
    if (entry.careerKills <= 0) {
        defence = defence / 1.2f;
        killDivisions = 4;
    } else if (entry.careerKills < 5) {
        killDivisions = 5 - entry.careerKills;
    }
    for (int i = 0; i < killDivisions; ++i)
        defence = defence / 1.05f;
    for (int k = 0; k <= 4; ++k)
        if (k > entry.careerMissions)
            defence = defence / 1.05f;
    strength.defence = defence;
    return strength;
}

void MissionSimulator::run(int draws)
{
    const int count = std::min<int>(static_cast<int>(participants.size()), 16);
    if (count == 0) {
        // Every draw is spent on an attacker index that names nobody.
        for (int i = 0; i < draws; ++i)
            random.next();
        return;
    }
    // Who flies and for which side, as bits by participant index, so that the
    // many draws that pair a plane with its own side cost no more than the draw.
    Strength strengths[16];
    std::uint32_t flying = 0;
    std::uint32_t central = 0;
    for (int i = 0; i < count; ++i) {
        const CombatReportEntry& entry = participants[static_cast<std::size_t>(i)];
        strengths[i] = strengthOf(entry);
        flying |= static_cast<std::uint32_t>(isFlying(entry)) << i;
        central |= static_cast<std::uint32_t>(centralPowers(entry)) << i;
    }
    const int size = static_cast<int>(participants.size());
    for (int i = 0; i < draws; ++i) {
        const int attacker = drawPlane(random);
        if (attacker >= size)
            continue;
        const int target = drawPlane(random);
        if (target >= size)
            continue;
        const std::uint32_t pair = (1u << attacker) | (1u << target);
        if ((flying & pair) != pair || ((central >> attacker) & 1u) == ((central >> target) & 1u))
            continue;
        if (fight(attacker, target, strengths[attacker], strengths[target]))
            return;
        if (!isFlying(participants[static_cast<std::size_t>(target)]))
            flying &= ~(1u << target);
    }
}

bool MissionSimulator::drawEngagement()
{
    const int attacker = drawPlane(random);
    if (attacker >= static_cast<int>(participants.size()))
        return false;
    return resolveEngagement(attacker);
}

bool MissionSimulator::resolveEngagement(int attacker)
{
    const int target = drawPlane(random);
    const int count = static_cast<int>(participants.size());
    if (target >= count || attacker < 0 || attacker >= count)
        return false;
    return fight(attacker, target, strengthOf(participants[static_cast<std::size_t>(attacker)]),
                 strengthOf(participants[static_cast<std::size_t>(target)]));
}

bool MissionSimulator::isFlying(const CombatReportEntry& entry) const
{
    return entry.dead == 0 && entry.pilotKilled == 0 && entry.finishedMission == 0;
}

bool MissionSimulator::sideHasFlyer(bool central) const
{
    for (const CombatReportEntry& entry : participants)
        if (centralPowers(entry) == central && isFlying(entry))
            return true;
    return false;
}

bool MissionSimulator::fight(int attacker, int target, const Strength& attack, const Strength& defence)
{
    CombatReportEntry& p = participants[static_cast<std::size_t>(attacker)];
    CombatReportEntry& q = participants[static_cast<std::size_t>(target)];
    if (!isFlying(p) || !isFlying(q) || centralPowers(p) == centralPowers(q))
        return false;

    float score = drawFloat(random, attack.attack);
    score = score + drawFloat(random, attack.attack);
    score = score - drawFloat(random, defence.defence);
    score = score - drawFloat(random, defence.defence);
    if (q.skill > drawUpTo(random, 13))
        score = score - drawFloat(random, defence.defence);
    if (score < 0.0f)
        score = 0.0f;
    // A skilful attacker keeps more of its score.
    for (int i = 0; i < 7; ++i)
        if (drawPlane(random) > p.skill)
            score = drawFloat(random, score);

    float hit = score + drawFloat(random, 0.305f);
    hit = hit - drawFloat(random, 0.305f);
    if (hit < 0.0f)
        return false;
    const float damage = drawFloat(random, hit);
    float wound = 0.0f;
    if (damage > 0.1f)
        wound = 0.25f * static_cast<float>(drawUpTo(random, 4));
    q.damage = q.damage + damage;
    q.injury = q.injury + wound;

    if (q.damage < 1.0f)
        return false;
    q.shotDown = 1;
    q.finishedMission = 1;
    if (q.injury >= 1.0f) {
        q.dead = 1;
        q.pilotKilled = 1;
    }
    p.kills.push_back(target);
    q.shotDownBy = attacker;
    // Both sides were flying before; only the target's side can have run out.
    return !sideHasFlyer(centralPowers(q));
}

bool MissionSimulator::applyResults()
{
    Database* db = Database::instance;
    bool result = false;
    for (const CombatReportEntry& entry : participants) {
        if (entry.careerPilot < 0)
            continue;
        result = true;
        if (db == nullptr)
            continue;
        if (static_cast<std::size_t>(entry.careerPilot) >= db->pilots.size()) {
            zel::Log::log("Database", zel::String("Simulated mission: career pilot ") + entry.careerPilot + " of " +
                                          entry.name + " is not in the career; not booked",
                          3);
            continue;
        }
        PilotRecord& pilot = db->pilots[static_cast<std::size_t>(entry.careerPilot)];
        // The save format keeps 16-bit counters: saturate rather than wrap.
        const std::size_t kills = pilot.kills + entry.kills.size();
        pilot.kills = static_cast<std::uint16_t>(kills > 0xFFFFu ? 0xFFFFu : kills);
        if (pilot.missions < 0xFFFFu)
            pilot.missions = static_cast<std::uint16_t>(pilot.missions + 1);
        if (entry.dead == 1)
            pilot.alive = 0;
    }
    return result;
}
