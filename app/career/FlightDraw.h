#pragma once

#include <vector>

#include "career/FlightEntry.h"
#include "foundation/Random.h"
#include "foundation/String.h"

class Database;

// One draw of the planes of a flight, for MissionGenerator::collectPlanes: a
// German and an Entente squadron with the type each flies, how many planes
// each side sends, and their pilots. Squadrons, counts and pilots are drawn
// from the generator's own random numbers, the types from those the aircraft
// tables draw from (MissionGenerator::aircraftDraws).
class FlightDraw {
public:
    FlightDraw(Database& db, zel::Random& random, zel::Random& typeDraws, bool forPlayer);

    // Appends the planes drawn, the German squadron's first; none when the
    // career cannot make a flight, fewer when a squadron runs out of pilots.
    void collect(std::vector<FlightEntry>& flights);

    FlightDraw(const FlightDraw&) = delete;
    FlightDraw& operator=(const FlightDraw&) = delete;

private:
    enum class Side { German, Entente };

    // A squadron of the flight and the type it flies.
    struct Unit {
        int squadron = -1;
        zel::String type;
    };

    bool placePlayer();
    bool sidesCanFly() const;
    template <typename DrawOnce>
    bool drawUnit(Side side, Unit& unit, DrawOnce drawOnce);
    bool drawGerman(Unit& unit);
    bool drawEntente(Unit& unit);
    bool isPlayers(Side side) const;
    bool suits(Side side, const Unit& unit) const;
    bool flies(int squadron, const zel::String& type) const;
    void takeOwnType(Side side, Unit& unit) const;
    void drawPlaneCounts(int& german, int& entente);
    void takePilots(const Unit& unit, int planes, Side side, std::vector<FlightEntry>& flights);
    int drawPilot(int squadron, const std::vector<int>& taken);
    void switchPlayerPlane(FlightEntry& entry, Side side) const;

    Database& db;
    zel::Random& random;
    zel::Random& typeDraws;
    const bool forPlayer;
    const int year;
    const int month;
    const int day;
    const zel::String today;
    int playerSquadron = -1;
    bool playerGerman = false;
    bool playerEntente = false;
    // Dead pilots drawn, across both sides, since history last advanced.
    int failures = 0;
};
