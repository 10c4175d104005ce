#include "career/War.h"

#include <set>
#include <string>
#include <string_view>

#include "career/Aircraft.h"
#include "career/Calendar.h"
#include "career/Country.h"
#include "career/Database.h"
#include "career/EventLineWords.h"
#include "career/HistoricalData.h"
#include "career/MissionGenerator.h"
#include "career/MissionSimulator.h"
#include "career/RecordText.h"
#include "career/SquadronSimulator.h"
#include "foundation/Log.h"

namespace {

// Diagnostic lines that go to the console whatever the log levels say.
void say(const zel::String& line)
{
    zel::Log::say(line.getText());
}

bool isBefore(int yearA, int monthA, int dayA, int yearB, int monthB, int dayB)
{
    if (yearA != yearB)
        return yearA < yearB;
    if (monthA != monthB)
        return monthA < monthB;
    return dayA < dayB;
}

// Past this many tries the player's squadron is the first of the service's
// country: the draw can only keep failing on a career that has too few.
constexpr int maxPlayerSquadronTries = 100000;

// A squadron the player can join on the day: one of the history with a name,
// in the war then, flying a type of its side that the aircraft tables know.
bool joinable(const Database& db, const SquadronRecord& squadron, const zel::String& day)
{
    if (squadron.historicalSquadron < 0 ||
        !SquadronSimulator::hasProperName(SquadronSimulator::getSquadronId(squadron.historicalSquadron)) ||
        !HistoricalData::squadronServes(db, squadron.historicalSquadron, day))
        return false;
    for (const zel::String& type : HistoricalData::squadronAircraftOn(db, RecordText::of(squadron.idText), day))
        if (Aircraft::isTypeOfSide(type, Country::isBelowGerman(static_cast<std::int16_t>(squadron.country))))
            return true;
    return false;
}

// The first day from the one given on which a squadron of the country is
// joinable; empty when none ever is. Squadrons come into the war and to new
// types only on the dates of their lines, so those are the days to try.
zel::String firstJoinableDay(const Database& db, std::uint16_t country, const zel::String& from)
{
    std::set<std::string> days = {from.getText()};
    for (const SquadronRecord& squadron : db.squadrons) {
        if (squadron.country != country || squadron.historicalSquadron < 0)
            continue;
        if (static_cast<std::size_t>(squadron.historicalSquadron) >= db.historicalSquadrons.size())
            continue;
        const HistoricalSquadronRecord& record =
            db.historicalSquadrons[static_cast<std::size_t>(squadron.historicalSquadron)];
        for (std::int32_t index : record.eventLines) {
            if (index < 0 || static_cast<std::size_t>(index) >= db.eventLines.size())
                continue;
            EventLineWords::forEachPair(db.eventLines[static_cast<std::size_t>(index)],
                                        [&](std::string_view key, std::string_view value) {
                                            if (EventLineWords::keyIs(key, "date") &&
                                                value > std::string_view(from.getText()))
                                                days.insert(std::string(value));
                                        });
        }
    }
    for (const std::string& day : days)
        for (const SquadronRecord& squadron : db.squadrons)
            if (squadron.country == country && joinable(db, squadron, zel::String(day)))
                return zel::String(day);
    return zel::String("");
}

} // namespace

void War::simulateWarUntil(Database& db, int targetYear, int targetMonth, int targetDay, bool onTheDay)
{
    MissionGenerator* generator = MissionGenerator::instance;
    MissionGenerator* made = nullptr;
    if (generator == nullptr) {
        made = new MissionGenerator();
        generator = made;
    }
    {
        MissionSimulator simulator;
        const int missions = db.random.getInt(200, 300);
        for (int i = 0; i < missions; ++i) {
            generator->chooseFlight(false);
            simulator.clear();
            simulator.setupParticipants(generator->flights);
            simulator.run(1000);
            simulator.applyResults();
        }
    }
    say("SIMULATED MISSIONS");

    const Calendar target(targetYear, targetMonth, targetDay);
    while (isBefore(db.year, db.month, db.day, targetYear, targetMonth, targetDay)) {
        const int beforeYear = db.year;
        const int beforeMonth = db.month;
        const int beforeDay = db.day;
        SquadronSimulator::simulateSquadrons(onTheDay ? &target : nullptr);
        // The war steps move the date only from 1915 to 1918; a target past
        // that would otherwise keep the loop going for ever.
        if (db.year == beforeYear && db.month == beforeMonth && db.day == beforeDay) {
            zel::Log::log("Database",
                          zel::String("The war stands still on ") + EventLineWords::date(db.year, db.month, db.day) +
                              "; it cannot reach " + EventLineWords::date(targetYear, targetMonth, targetDay),
                          3);
            break;
        }
    }
    delete made;
}

zel::String War::newCareer(Database& db, int service, int startYear, int startMonth, int startDay)
{
    if (service < 0 || service > 2) {
        zel::Log::log("Database", zel::String("No new career for service ") + service +
                                      ": only 0 (French), 1 (British) and 2 (German) exist; the career is kept",
                      3);
        return zel::String("");
    }
    const std::uint16_t country = Country::services[service];

    HistoricalData::load(db);
    db.savedAs = zel::String("");
    // No booking made here is of the new career.
    db.pending.forgetBookings(CareerIdentity());
    db.pilots.clear();
    db.squadrons.clear();
    db.year = 1915;
    db.month = 12;
    db.day = 1;
    db.nextInvitationYear = 0;
    db.nextInvitationMonth = 0;
    db.invitingSquadron = -2;
    db.lastInvitingSquadron = -2;
    SquadronSimulator::progressInvitationDate(db.random.getInt(1, db.random.getInt(2, 4)));

    for (std::size_t h = 0; h < db.historicalSquadrons.size(); ++h) {
        HistoricalSquadronRecord& historical = db.historicalSquadrons[h];
        const zel::String idText = RecordText::of(historical.idText);
        const int code = idText.left(3).toInt();
        const int s = addSquadron(db, static_cast<std::uint16_t>(code));
        SquadronRecord& squadron = db.squadrons[static_cast<std::size_t>(s)];
        squadron.historicalSquadron = static_cast<std::int16_t>(h);
        idText.copyTo(squadron.idText, sizeof squadron.idText);

        for (std::int32_t index : historical.eventLines) {
            if (index < 0 || static_cast<std::size_t>(index) >= db.eventLines.size())
                continue;
            const zel::String line = EventLineWords::text(db.eventLines[static_cast<std::size_t>(index)]);
            for (const zel::String& word : line.split(" ")) {
                zel::String key;
                zel::String value;
                if (!EventLineWords::split(word, key, value) || key != "date")
                    continue;
                value.copyTo(historical.scratchDate, sizeof historical.scratchDate);
                if (value.length() <= 3)
                    continue;
                const zel::String earliest = RecordText::of(squadron.startDate);
                if (earliest.isEmpty() || value.getText() < earliest.getText())
                    value.copyTo(squadron.startDate, sizeof squadron.startDate);
            }
        }
        if (zel::Log::isLogged("Database", 5))
            zel::Log::log("Database", zel::String("Earliest date for squadron ") + RecordText::of(squadron.idText) +
                                          " is: " + RecordText::of(squadron.startDate),
                          5);
    }

    while (db.squadrons.size() < 400) {
        addSquadron(db, Country::services[db.squadrons.size() % 3]);
    }

    // The player's squadron is chosen for the day his career starts, after the
    // war has run up to it: a unit that does not yet (or no longer) serve then,
    // or a type it does not fly then, would put him where no one flew. Where
    // the history has a named squadron flying a known type, he joins only such
    // a one, on a later day when none is on the day chosen.
    zel::String startText = EventLineWords::date(startYear, startMonth, startDay);
    const zel::String joinDay = firstJoinableDay(db, country, startText);
    if (joinDay.isEmpty())
        zel::Log::log("Database", zel::String("No squadron of the history of country ") + static_cast<int>(country) +
                                      " flies a known type on or after " + startText +
                                      ": the player may join one without a name",
                      3);
    else if (joinDay != startText)
        zel::Log::log("Database", zel::String("No squadron of country ") + static_cast<int>(country) +
                                      " with a name flies a known type on " + startText +
                                      ": the career begins on " + joinDay,
                      3);
    const bool joinableOnly = !joinDay.isEmpty();
    if (joinableOnly)
        startText = joinDay;

    // With 398 or more historical squadrons a service's country may have none
    // that serves on that day, and no try could ever be accepted.
    bool countryServes = joinableOnly;
    for (const SquadronRecord& squadron : db.squadrons)
        countryServes = countryServes || (squadron.country == country &&
                                          HistoricalData::squadronServes(db, squadron.historicalSquadron, startText));
    if (!countryServes) {
        zel::Log::log("Database", zel::String("No squadron of country ") + static_cast<int>(country) +
                                      " in the career; one is added for the player",
                      3);
        addSquadron(db, country);
    }

    int joinYear = 0;
    int joinMonth = 0;
    int joinDayOfMonth = 0;
    EventLineWords::dateParts(startText, joinYear, joinMonth, joinDayOfMonth);
    const int squadronCount = static_cast<int>(db.squadrons.size());
    const auto serves = [&](const SquadronRecord& squadron) {
        return joinableOnly ? joinable(db, squadron, startText)
                            : HistoricalData::squadronServes(db, squadron.historicalSquadron, startText);
    };
    zel::String type;
    int attempt = 1;
    for (;; ++attempt) {
        const int k = db.random.getInt(0, squadronCount - 1);
        const SquadronRecord& squadron = db.squadrons[static_cast<std::size_t>(k)];
        db.playerPilot = squadron.roster[0];
        const bool countryMatches = squadron.country == country;
        type = Aircraft::randomTypeForCountry(static_cast<std::int16_t>(squadron.country), joinYear, joinMonth,
                                              joinDayOfMonth, MissionGenerator::aircraftDraws());
        // The type is drawn on every try; the look-ups, which draw nothing,
        // are made only while the squadron is still in the running: made on
        // every try, they took most of a new career's time.
        const auto named = [&] {
            return SquadronSimulator::hasProperName(SquadronSimulator::getSquadronId(squadron.historicalSquadron));
        };
        const auto flies = [&] {
            return HistoricalData::squadronHasAircraft(db, RecordText::of(squadron.idText), type, startText);
        };
        if (countryMatches && serves(squadron) && (attempt >= 1250 || named()) && (attempt >= 2500 || flies()))
            break;
        if (attempt >= maxPlayerSquadronTries) {
            for (const SquadronRecord& candidate : db.squadrons)
                if (candidate.country == country && serves(candidate)) {
                    db.playerPilot = candidate.roster[0];
                    break;
                }
            zel::Log::log("Database", zel::String("No squadron drawn for the player in ") + attempt +
                                          " tries; the first of his country is taken",
                          3);
            break;
        }
    }
    say(zel::String("Selected aircraft: ") + type);
    say(zel::String("Counter: ") + attempt);

    db.updateActiveSquadrons(db.year, db.month, db.day);
    return startText;
}

int War::addSquadron(Database& db, std::uint16_t country)
{
    SquadronRecord record{};
    record.country = country;
    record.historicalSquadron = -1;
    for (std::int32_t& slot : record.roster)
        slot = -1;
    db.squadrons.push_back(record);
    const int s = static_cast<int>(db.squadrons.size() - 1);
    const bool known = Country::isKnown(country);

    for (int i = 0; i < pilotsOfANewSquadron; ++i) {
        if (!known)
            say(zel::String("UNKNOWN NATION: ") + static_cast<unsigned>(country));
        PilotRecord pilot{};
        db.randomPilotName(country).copyTo(pilot.name, sizeof pilot.name);
        pilot.skill = static_cast<std::uint8_t>(db.random.getInt(0, db.random.getInt(2, 10)));
        // The pilot that takes the index of the player's pilot starts with no missions.
        if (static_cast<std::int64_t>(db.pilots.size()) != db.playerPilot)
            pilot.missions = static_cast<std::uint16_t>(
                db.random.getInt(0, db.random.getInt(0, db.random.getInt(0, db.random.getInt(5, 75)))));
        pilot.squadron = s;
        pilot.alive = 1;
        pilot.country = country;
        pilot.historicalPilot = -1;
        db.pilots.push_back(pilot);
        SquadronRecord& squadron = db.squadrons[static_cast<std::size_t>(s)];
        squadron.roster[squadron.rosterCount] = static_cast<std::int32_t>(db.pilots.size() - 1);
        ++squadron.rosterCount;
    }

    SquadronSimulator::assignBase(s, Country::isBelowGerman(static_cast<std::int16_t>(country)), true);
    return s;
}
