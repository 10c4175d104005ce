#include "career/MissionSimulator.h"

#include <algorithm>
#include <utility>

#if defined(__x86_64__) && (defined(__clang__) || defined(__GNUC__))
#include <immintrin.h>
#define MISSION_SIMULATOR_WIDE_SCAN 1
#endif

#include "career/CareerBooking.h"
#include "career/Country.h"
#include "career/Database.h"
#include "career/PilotRating.h"
#include "foundation/Log.h"
#include "foundation/Windows1252.h"

unsigned int MissionSimulator::fixedSeed = 0;

namespace {

bool centralPowers(const CombatReportEntry& entry)
{
    return Country::isCentralPowers(entry.country);
}

// The draws below are those of zel::Random::getInt and getFloat, written out
// over outputs peeked from the generator, so that the millions of draws of a
// war step need no call, no division and no test for the end of a block: a war
// step must fit in one frame. The battles test holds them to the real ones.

// getInt(0, 15): only the first sixteen planes of a flight can be drawn.
inline std::uint32_t planeOf(std::uint32_t output)
{
    return output & 15u;
}

inline float floatOf(std::uint32_t output, float high)
{
    const double unit = static_cast<double>(output) * (1.0 / 4294967296.0);
    return static_cast<float>(0.0 + unit * (static_cast<double>(high) - 0.0));
}

// The most draws one engagement can take once both planes are drawn.
constexpr std::uint32_t mostFightDraws = 4 + 2 + 7 * 2 + 2 + 2;
static_assert(mostFightDraws <= zel::Random::lookahead, "an engagement must fit in one peek");

// A run scans the peeked outputs 64 at a time as bit masks, one bit a draw.
static_assert(zel::Random::lookahead == 64, "one peek is one 64-bit mask");

// Given the draws that name a plane, starting with an attacker draw: the
// positions of target draws. A naming attacker draw is followed by its target
// draw, and the draw after a target draw is an attacker draw again, so in a
// run of naming draws every second one is a target draw, counted from the
// run's start or, where the run starts on a target draw, from the one after.
// The carry of one addition sorts the runs by the parity of their start.
inline std::uint64_t targetDraws(std::uint64_t naming)
{
    const std::uint64_t even = 0x5555555555555555u;
    const std::uint64_t follows = naming << 1;
    const std::uint64_t oddStarts = naming & ~follows & ~even;
    return (even ^ ((oddStarts + naming) << 1)) & follows;
}

#ifdef MISSION_SIMULATOR_WIDE_SCAN
// Over 64 peeked outputs, eight at a time: bit j of `naming` says output j
// names one of the first `count` planes; bit j of `engaging` (j < 63) says
// outputs j and j + 1, as attacker and target, name two flying planes of
// opposite sides.
__attribute__((target("avx2"))) void scanOutputs(const std::uint32_t* output, std::uint32_t count,
                                                 std::uint32_t flying, std::uint32_t central,
                                                 std::uint64_t& naming, std::uint64_t& engaging)
{
    const __m256i fifteen = _mm256_set1_epi32(15);
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i counted = _mm256_set1_epi32(static_cast<int>(count));
    const __m256i flyers = _mm256_set1_epi32(static_cast<int>(flying));
    const __m256i centrals = _mm256_set1_epi32(static_cast<int>(central));
    // The last target lane would read past the peek; its bit is never used.
    const __m256i nextLane = _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 7);
    naming = 0;
    engaging = 0;
    for (int k = 0; k < 64; k += 8) {
        const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(output + k));
        const __m256i attacker = _mm256_and_si256(words, fifteen);
        const __m256i targetWords =
            k < 56 ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(output + k + 1))
                   : _mm256_permutevar8x32_epi32(words, nextLane);
        const __m256i target = _mm256_and_si256(targetWords, fifteen);
        const __m256i names = _mm256_cmpgt_epi32(counted, attacker);

        const __m256i attackerBit = _mm256_sllv_epi32(one, attacker);
        const __m256i targetBit = _mm256_sllv_epi32(one, target);
        const __m256i grounded = _mm256_or_si256(_mm256_cmpeq_epi32(_mm256_and_si256(attackerBit, flyers), zero),
                                                 _mm256_cmpeq_epi32(_mm256_and_si256(targetBit, flyers), zero));
        const __m256i sides = _mm256_xor_si256(_mm256_cmpeq_epi32(_mm256_and_si256(attackerBit, centrals), zero),
                                               _mm256_cmpeq_epi32(_mm256_and_si256(targetBit, centrals), zero));
        const __m256i engages = _mm256_andnot_si256(grounded, sides);

        naming |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(names))))
                  << k;
        engaging |= static_cast<std::uint64_t>(
                        static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(engages))))
                    << k;
    }
}

bool processorScansWide()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#endif

} // namespace

#ifdef MISSION_SIMULATOR_WIDE_SCAN
bool MissionSimulator::wideScan = processorScansWide();
#else
bool MissionSimulator::wideScan = false;
#endif

MissionSimulator::MissionSimulator()
    : random(fixedSeed)
{
}

MissionSimulator::~MissionSimulator() = default;

void MissionSimulator::clear()
{
    participants.clear();
}

void MissionSimulator::setupParticipants(const std::vector<FlightEntry>& flights)
{
    participants.reserve(participants.size() + flights.size());
    for (const FlightEntry& flight : flights) {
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
        participants.push_back(std::move(entry));
    }
}

MissionSimulator::Strength MissionSimulator::strengthOf(const CombatReportEntry& entry)
{
    Strength strength;
    const int level = PilotRating::aiLevel(entry.skill, entry.careerKills, entry.careerMissions);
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
    if (draws <= 0)
        return;
    const int size = static_cast<int>(participants.size());
    if (size == 0) {
        // Every draw is spent on an attacker index that names nobody.
        for (std::uint32_t left = static_cast<std::uint32_t>(draws); left > 0;) {
            const std::uint32_t taken = std::min(left, zel::Random::lookahead);
            random.peek(taken);
            random.skip(taken);
            left -= taken;
        }
        return;
    }
    // Who flies and for which side, as bits by participant index.
    const int count = std::min(size, 16);
    Strength strengths[16];
    std::uint32_t flying = 0;
    std::uint32_t central = 0;
    for (int i = 0; i < count; ++i) {
        const CombatReportEntry& entry = participants[static_cast<std::size_t>(i)];
        strengths[i] = strengthOf(entry);
        flying |= static_cast<std::uint32_t>(isFlying(entry)) << i;
        central |= static_cast<std::uint32_t>(centralPowers(entry)) << i;
    }
    // An engagement; true when it decides the run.
    auto engage = [&](std::uint32_t attacker, std::uint32_t target) {
        if (fight(static_cast<int>(attacker), static_cast<int>(target), strengths[attacker], strengths[target]))
            return true;
        if (!isFlying(participants[target]))
            flying &= ~(1u << target);
        return false;
    };
    int left = draws;

#ifdef MISSION_SIMULATOR_WIDE_SCAN
    if (wideScan) {
        // Attacker draws are looked for at the first 63 positions of a peek,
        // so that each has its target draw inside the peek.
        constexpr std::uint64_t firstPositions = ~(std::uint64_t{1} << 63);
        while (left > 0) {
            const std::uint32_t* const output = random.peek(zel::Random::lookahead);
            std::uint64_t naming = 0;
            std::uint64_t engaging = 0;
            scanOutputs(output, static_cast<std::uint32_t>(count), flying, central, naming, engaging);
            const std::uint64_t targets = targetDraws(naming);
            std::uint64_t attackers = ~targets & firstPositions;
            const bool ends = __builtin_popcountll(attackers) > left;
            if (ends) {
                // The run ends inside this peek: only the first `left` attacker draws are made.
                std::uint64_t beyond = attackers;
                for (int k = 0; k < left; ++k)
                    beyond &= beyond - 1;
                attackers &= ~beyond;
            }
            const std::uint64_t engaged = attackers & engaging;
            if (engaged == 0) {
                // The next attacker draw is at 63, unless 63 is the target draw of 62.
                std::uint32_t taken = 63u + static_cast<std::uint32_t>(targets >> 63);
                if (ends) {
                    const int last = 63 - __builtin_clzll(attackers);
                    taken = static_cast<std::uint32_t>(last) + 1u +
                            static_cast<std::uint32_t>((naming >> last) & 1u);
                }
                left -= __builtin_popcountll(attackers);
                random.skip(taken);
                continue;
            }
            const int at = __builtin_ctzll(engaged);
            left -= __builtin_popcountll(attackers & ((std::uint64_t{2} << at) - 1u));
            const std::uint32_t attacker = planeOf(output[at]);
            const std::uint32_t target = planeOf(output[at + 1]);
            random.skip(static_cast<std::uint32_t>(at) + 2u);
            if (engage(attacker, target))
                return;
        }
        return;
    }
#endif

    // One pair of draws at a time. An attacker draw that names no plane is
    // followed at once by the next attacker draw, without a target draw; by
    // attacker index, `targets` holds the targets that make an engagement.
    const std::uint32_t named = (1u << count) - 1u;
    std::uint32_t targets[16];
    auto aim = [&] {
        for (std::uint32_t a = 0; a < 16; ++a) {
            const std::uint32_t enemies = ((central >> a) & 1u) != 0 ? ~central : central;
            targets[a] = ((flying >> a) & 1u) != 0 ? flying & enemies : 0u;
        }
    };
    aim();
    while (left > 0) {
        const std::uint32_t* const first = random.peek(zel::Random::lookahead);
        // A pair needs its second output inside the peeked ones.
        const std::uint32_t* const last = first + zel::Random::lookahead - 1;
        const std::uint32_t* output = first;
        std::uint32_t attacker = 0;
        std::uint32_t target = 0;
        bool engaged = false;
        while (output < last && left > 0) {
            attacker = planeOf(output[0]);
            target = planeOf(output[1]);
            engaged = ((targets[attacker] >> target) & 1u) != 0;
            output += 1 + ((named >> attacker) & 1u);
            --left;
            if (engaged)
                break;
        }
        random.skip(static_cast<std::uint32_t>(output - first));
        if (!engaged)
            continue;
        const std::uint32_t before = flying;
        if (engage(attacker, target))
            return;
        if (flying != before)
            aim();
    }
}

bool MissionSimulator::drawEngagement()
{
    const int attacker = static_cast<int>(planeOf(random.next()));
    if (attacker >= static_cast<int>(participants.size()))
        return false;
    return resolveEngagement(attacker);
}

bool MissionSimulator::resolveEngagement(int attacker)
{
    const int target = static_cast<int>(planeOf(random.next()));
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

    const std::uint32_t* const first = random.peek(mostFightDraws);
    const std::uint32_t* output = first;
    float score = floatOf(*output++, attack.attack);
    score = score + floatOf(*output++, attack.attack);
    score = score - floatOf(*output++, defence.defence);
    score = score - floatOf(*output++, defence.defence);
    if (q.skill > static_cast<int>(*output++ % 14u))
        score = score - floatOf(*output++, defence.defence);
    if (score < 0.0f)
        score = 0.0f;
    // A skilful attacker keeps more of its score.
    for (int i = 0; i < 7; ++i)
        if (static_cast<int>(planeOf(*output++)) > p.skill)
            score = floatOf(*output++, score);

    float hit = score + floatOf(*output++, 0.305f);
    hit = hit - floatOf(*output++, 0.305f);
    if (hit < 0.0f) {
        random.skip(static_cast<std::uint32_t>(output - first));
        return false;
    }
    const float damage = floatOf(*output++, hit);
    float wound = 0.0f;
    if (damage > 0.1f)
        wound = 0.25f * static_cast<float>(*output++ % 5u);
    random.skip(static_cast<std::uint32_t>(output - first));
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
    const CareerBooking::OutsideCareer outside = [](const CombatReportEntry& entry, std::size_t) {
        zel::Log::log("Database", zel::String("Simulated mission: career pilot ") + entry.careerPilot + " of " +
                                      zel::Windows1252::toUtf8(entry.name.getText()) +
                                      " is not in the career; not booked",
                      3);
    };
    return CareerBooking::book(participants, Database::instance, outside).anyMapped;
}
