#include "career/FlightDraw.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "career/Aircraft.h"
#include "career/Country.h"
#include "career/Database.h"
#include "career/EventLineWords.h"
#include "career/HistoricalData.h"
#include "career/RecordText.h"
#include "foundation/Log.h"
#include "platform/Preferences.h"

namespace {

const char* const logTag = "MissionGenerator";
const char* const selectionTag = "Mission Generator";

// Bounds of the "draw again until" loops. With the data checked first (a side
// has a squadron with a living pilot), a loop ends long before its bound; the
// bounds only stop a career that cannot make a flight from spinning forever.
const int maxSquadronDraws = 100000;
const int maxCountRounds = 100000;
const int maxPilotDraws = 100000;
const int maxRefillsWithoutCandidate = 3;
// Tries at a squadron that flies the type drawn.
const int maxUnitAttempts = 100;

bool validSquadron(const Database& db, int squadron)
{
    return squadron >= 0 && static_cast<std::size_t>(squadron) < db.squadrons.size();
}

bool validPilot(const Database& db, int pilot)
{
    return pilot >= 0 && static_cast<std::size_t>(pilot) < db.pilots.size();
}

int rosterSlots(const SquadronRecord& squadron)
{
    return std::min<int>(squadron.rosterCount, static_cast<int>(sizeof squadron.roster / sizeof squadron.roster[0]));
}

bool hasLivingPilot(const Database& db, int squadron)
{
    if (!validSquadron(db, squadron))
        return false;
    const SquadronRecord& record = db.squadrons[static_cast<std::size_t>(squadron)];
    for (int slot = 0; slot < rosterSlots(record); ++slot) {
        const int pilot = record.roster[slot];
        if (validPilot(db, pilot) && db.pilots[static_cast<std::size_t>(pilot)].alive != 0)
            return true;
    }
    return false;
}

bool onSide(bool entente, int country)
{
    return entente ? Country::isEntente(country) : Country::isGerman(country);
}

// A squadron can be drawn when it is on the side, takes part in the war on
// the day, and someone in it can fly: a unit before it was formed or after
// it ended flies no mission.
bool drawable(const Database& db, bool entente, int squadron, const zel::String& today)
{
    const SquadronRecord& record = db.squadrons[static_cast<std::size_t>(squadron)];
    return onSide(entente, record.country) && hasLivingPilot(db, squadron) &&
           HistoricalData::squadronServes(db, record.historicalSquadron, today);
}

// Generated squadrons are looked at first: they always serve, and asking a
// historical one reads its lines.
bool sideCanFly(const Database& db, bool entente, const zel::String& today)
{
    for (bool historical : {false, true})
        for (std::size_t s = 0; s < db.squadrons.size(); ++s)
            if ((db.squadrons[s].historicalSquadron >= 0) == historical &&
                drawable(db, entente, static_cast<int>(s), today))
                return true;
    return false;
}

zel::String historicalIdText(const Database& db, int squadron)
{
    const int historical = db.squadrons[static_cast<std::size_t>(squadron)].historicalSquadron;
    if (historical < 0 || static_cast<std::size_t>(historical) >= db.historicalSquadrons.size())
        return zel::String("");
    const HistoricalSquadronRecord& record = db.historicalSquadrons[static_cast<std::size_t>(historical)];
    return RecordText::of(record.idText);
}

bool isHistorical(const Database& db, int squadron)
{
    return db.squadrons[static_cast<std::size_t>(squadron)].historicalSquadron >= 0;
}

} // namespace

FlightDraw::FlightDraw(Database& db, zel::Random& random, zel::Random& typeDraws, bool forPlayer)
    : db(db), random(random), typeDraws(typeDraws), forPlayer(forPlayer), year(db.year), month(db.month),
      day(db.day), today(EventLineWords::date(db.year, db.month, db.day))
{
}

void FlightDraw::collect(std::vector<FlightEntry>& flights)
{
    if (db.squadrons.empty() || !placePlayer() || !sidesCanFly())
        return;
    Unit german;
    Unit entente;
    if (!drawGerman(german) || !drawEntente(entente))
        return;
    int germanPlanes = 1;
    int ententePlanes = 1;
    drawPlaneCounts(germanPlanes, ententePlanes);
    takePilots(german, germanPlanes, Side::German, flights);
    takePilots(entente, ententePlanes, Side::Entente, flights);
}

// The player's squadron flies for his side; false when he has none that can fly.
bool FlightDraw::placePlayer()
{
    if (!forPlayer)
        return true;
    if (!validPilot(db, db.playerPilot))
        return false;
    playerSquadron = db.pilots[static_cast<std::size_t>(db.playerPilot)].squadron;
    if (!hasLivingPilot(db, playerSquadron))
        return false;
    const int country = db.squadrons[static_cast<std::size_t>(playerSquadron)].country;
    playerGerman = Country::isGerman(country);
    playerEntente = Country::isEntente(country);
    return true;
}

// A player of neither side (a code from 200 to 499) flies with neither: both
// squadrons are drawn as enemies would be.
bool FlightDraw::sidesCanFly() const
{
    return (playerGerman || sideCanFly(db, false, today)) && (playerEntente || sideCanFly(db, true, today));
}

// Squadron and type are drawn again until they suit the flight or the tries
// run out; the player's own squadron then flies a type its lines name. False
// when no squadron of the side could be drawn.
template <typename DrawOnce>
bool FlightDraw::drawUnit(Side side, Unit& unit, DrawOnce drawOnce)
{
    bool found = false;
    for (int attempt = 0; attempt < maxUnitAttempts && !found; ++attempt) {
        if (!drawOnce())
            return false;
        found = suits(side, unit);
    }
    if (isPlayers(side) && !found)
        takeOwnType(side, unit);
    return true;
}

// The type first, then a squadron that can fly that day.
bool FlightDraw::drawGerman(Unit& unit)
{
    return drawUnit(Side::German, unit, [&] {
        unit.type = Aircraft::randomTypeForSide(false, year, month, day, typeDraws);
        if (playerGerman) {
            unit.squadron = playerSquadron;
            return true;
        }
        const int squadronCount = static_cast<int>(db.squadrons.size());
        int draws = 0;
        do {
            unit.squadron = random.getInt(0, squadronCount - 1);
        } while (!drawable(db, false, unit.squadron, today) && ++draws < maxSquadronDraws);
        return draws < maxSquadronDraws;
    });
}

// The type is drawn with each squadron, for its nation.
bool FlightDraw::drawEntente(Unit& unit)
{
    return drawUnit(Side::Entente, unit, [&] {
        const int squadronCount = static_cast<int>(db.squadrons.size());
        int draws = 0;
        do {
            unit.squadron = playerEntente ? playerSquadron : random.getInt(0, squadronCount - 1);
            unit.type = Aircraft::randomTypeForCountry(
                static_cast<std::int16_t>(db.squadrons[static_cast<std::size_t>(unit.squadron)].country), year, month,
                day, typeDraws);
        } while (!(playerEntente ? hasLivingPilot(db, unit.squadron) : drawable(db, true, unit.squadron, today)) &&
                 ++draws < maxSquadronDraws);
        return draws < maxSquadronDraws;
    });
}

bool FlightDraw::isPlayers(Side side) const
{
    return side == Side::German ? playerGerman : playerEntente;
}

// Any squadron suits a flight of the war. For the player's, his own squadron
// must fly the type if its lines say what it flies, and the enemy must be a
// historical squadron that flew it.
bool FlightDraw::suits(Side side, const Unit& unit) const
{
    if (!forPlayer)
        return true;
    if (isPlayers(side))
        return !isHistorical(db, unit.squadron) || flies(unit.squadron, unit.type);
    return isHistorical(db, unit.squadron) && flies(unit.squadron, unit.type);
}

bool FlightDraw::flies(int squadron, const zel::String& type) const
{
    zel::Log::log(selectionTag, zel::String("Checking squadron ") + squadron, 5);
    if (!HistoricalData::squadronHasAircraft(db, historicalIdText(db, squadron), type, today))
        return false;
    zel::Log::log(selectionTag, "Skin found", 5);
    return true;
}

// When no type drawn for the player's own historical squadron is one it
// flies that day, the last draw would put it in any plane of the period: it
// takes the first type of its side that its lines name for the day.
void FlightDraw::takeOwnType(Side side, Unit& unit) const
{
    if (!isHistorical(db, unit.squadron))
        return;
    const std::vector<zel::String> flown =
        HistoricalData::squadronAircraftOn(db, historicalIdText(db, unit.squadron), today);
    for (const zel::String& candidate : flown)
        if (Aircraft::isTypeOfSide(candidate, side == Side::Entente)) {
            unit.type = candidate;
            return;
        }
}

void FlightDraw::drawPlaneCounts(int& german, int& entente)
{
    for (int round = 0; round < maxCountRounds; ++round) {
        if (year <= 1916) {
            const int r = random.getInt(0, 2);
            const int most = r == 2 ? 3 : 2;
            german = random.getInt(1, most);
            entente = random.getInt(1, most);
            if ((german == 1 && entente == 1) || (german >= 2 && entente >= 2 && std::abs(german - entente) <= 1))
                break;
        } else if (year == 1917) {
            if (random.getInt(0, 11) == 0) {
                german = 1;
                entente = 1;
                break;
            }
            german = random.getInt(2, 4);
            entente = random.getInt(2, 4);
            if (std::abs(german - entente) <= 1)
                break;
        } else if (year == 1918) {
            const int least = random.getInt(0, 1) == 0 ? 2 : 3;
            german = random.getInt(least, 4);
            entente = random.getInt(least, 4);
            if (std::abs(german - entente) <= 1)
                break;
        } else {
            german = random.getInt(2, 4);
            entente = random.getInt(2, 4);
            if (std::abs(german - entente) <= 1)
                break;
        }
    }
}

void FlightDraw::takePilots(const Unit& unit, int planes, Side side, std::vector<FlightEntry>& flights)
{
    std::vector<int> taken;
    for (int plane = 0; plane < planes; ++plane) {
        const int pilot = drawPilot(unit.squadron, taken);
        if (pilot < 0) {
            zel::Log::log(logTag,
                          zel::String("Squadron ") + unit.squadron + " has no further pilot to fly: " + plane + " of " +
                              planes + " planes",
                          3);
            return;
        }
        taken.push_back(pilot);

        const PilotRecord& record = db.pilots[static_cast<std::size_t>(pilot)];
        FlightEntry entry;
        entry.pilot = pilot;
        entry.name = RecordText::of(record.name);
        entry.country = record.country;
        entry.skill = record.skill;
        entry.kills = record.kills;
        entry.missions = record.missions;
        entry.squadron = unit.squadron;
        entry.historicalPilot = record.historicalPilot;
        entry.aircraftType = unit.type;
        if (pilot == db.playerPilot)
            switchPlayerPlane(entry, side);
        flights.push_back(entry);
    }
}

// A living pilot of the squadron not taken yet; -1 when none is left. A dead
// one drawn now and then advances history, which replaces the dead.
int FlightDraw::drawPilot(int squadron, const std::vector<int>& taken)
{
    int refillsWithoutCandidate = 0;
    for (int draw = 0; draw < maxPilotDraws; ++draw) {
        // Read afresh: advanceHistory may have changed the roster.
        const SquadronRecord& record = db.squadrons[static_cast<std::size_t>(squadron)];
        const int slots = rosterSlots(record);
        bool candidate = false;
        bool dead = false;
        for (int slot = 0; slot < slots; ++slot) {
            const int p = record.roster[slot];
            if (!validPilot(db, p))
                continue;
            if (db.pilots[static_cast<std::size_t>(p)].alive == 0)
                dead = true;
            else if (std::find(taken.begin(), taken.end(), p) == taken.end())
                candidate = true;
        }
        if (!candidate && (!dead || refillsWithoutCandidate >= maxRefillsWithoutCandidate))
            break;

        const int p = record.roster[random.getInt(0, slots - 1)];
        if (!validPilot(db, p))
            continue;
        if (db.pilots[static_cast<std::size_t>(p)].alive == 0) {
            if (failures > 10) {
                db.advanceHistory();
                failures = 0;
                if (!candidate)
                    ++refillsWithoutCandidate;
            } else {
                ++failures;
            }
            continue;
        }
        if (std::find(taken.begin(), taken.end(), p) != taken.end())
            continue;
        return p;
    }
    return -1;
}

// The player's plane switches: the nearest type at or before the drawn one in
// the table that is switched on, if it is his side's.
void FlightDraw::switchPlayerPlane(FlightEntry& entry, Side side) const
{
    int position = -1;
    for (std::size_t i = 0; i < Aircraft::typeIds.size(); ++i)
        if (Aircraft::typeIds[i] == entry.aircraftType)
            position = static_cast<int>(i);
    for (int i = position; i >= 0; --i) {
        const zel::String& id = Aircraft::typeIds[static_cast<std::size_t>(i)];
        if (zel::Preferences::get(id, "1").toInt() == 0)
            continue;
        const bool ententeType =
            static_cast<std::size_t>(i) < Aircraft::ententeFlags.size() && Aircraft::ententeFlags[static_cast<std::size_t>(i)];
        if (ententeType == (side == Side::Entente))
            entry.aircraftType = id;
        break;
    }
}
