#include "career/MissionSimulator.h"

#include "career/Database.h"
#include "career/MissionGenerator.h"
#include "career/SquadronSimulator.h"
#include "foundation/Log.h"

unsigned int MissionSimulator::fixedSeed = 0;

namespace {

// Only the first sixteen planes of a flight can be drawn for an engagement.
constexpr int drawnPlanes = 15;

bool centralPowers(const CombatReportEntry& entry)
{
    return entry.country > 199;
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

void MissionSimulator::run(int draws)
{
    for (int i = 0; i < draws; ++i)
        if (drawEngagement())
            return;
}

bool MissionSimulator::drawEngagement()
{
    const int attacker = random.getInt(0, drawnPlanes);
    if (attacker >= static_cast<int>(participants.size()))
        return false;
    return resolveEngagement(attacker);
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

bool MissionSimulator::resolveEngagement(int attacker)
{
    const int target = random.getInt(0, drawnPlanes);
    const int count = static_cast<int>(participants.size());
    if (target >= count || attacker < 0 || attacker >= count)
        return false;
    CombatReportEntry& p = participants[static_cast<std::size_t>(attacker)];
    CombatReportEntry& q = participants[static_cast<std::size_t>(target)];
    if (!isFlying(p) || !isFlying(q) || centralPowers(p) == centralPowers(q))
        return false;

    const int attackLevel = SquadronSimulator::aiLevel(p.skill, p.careerKills, p.careerMissions);
    float attack = 0.06f * static_cast<float>(attackLevel);
    if (attackLevel > 2)
        attack = attack + 0.06f * static_cast<float>(p.skill);
    float score = random.getFloat(0.0f, attack);
    score = score + random.getFloat(0.0f, attack);

    const int defenceLevel = SquadronSimulator::aiLevel(q.skill, q.careerKills, q.careerMissions);
    float defence = 0.092f * static_cast<float>(defenceLevel) + 0.01f * static_cast<float>(q.skill);
    int killDivisions = 0;
    if (q.careerKills <= 0) {
        defence = defence / 1.2f;
        killDivisions = 4;
    } else if (q.careerKills < 5) {
        killDivisions = 5 - q.careerKills;
    }
    for (int i = 0; i < killDivisions; ++i)
        defence = defence / 1.05f;
    for (int k = 0; k <= 4; ++k)
        if (k > q.careerMissions)
            defence = defence / 1.05f;

    score = score - random.getFloat(0.0f, defence);
    score = score - random.getFloat(0.0f, defence);
    const int dodge = random.getInt(0, 13);
    if (q.skill > dodge)
        score = score - random.getFloat(0.0f, defence);
    if (score < 0.0f)
        score = 0.0f;
    for (int i = 0; i < 7; ++i)
        if (random.getInt(0, 15) > p.skill)
            score = random.getFloat(0.0f, score);

    float hit = score + random.getFloat(0.0f, 0.305f);
    hit = hit - random.getFloat(0.0f, 0.305f);
    if (hit < 0.0f)
        return false;
    const float damage = random.getFloat(0.0f, hit);
    float wound = 0.0f;
    if (damage > 0.1f)
        wound = 0.25f * static_cast<float>(random.getInt(0, 4));
    q.damage = q.damage + damage;
    q.injury = q.injury + wound;

    if (q.damage >= 1.0f) {
        q.shotDown = 1;
        q.finishedMission = 1;
        if (q.injury >= 1.0f) {
            q.dead = 1;
            q.pilotKilled = 1;
        }
        p.kills.push_back(target);
        q.shotDownBy = attacker;
    }
    return !sideHasFlyer(true) || !sideHasFlyer(false);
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
