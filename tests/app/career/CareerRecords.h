/*
 * Builds small careers in a Database for tests and turns them into strings that can be compared.
 * fillCareer replaces all five tables with data worked out from the counts and the seed, and
 * appendPilot can then add single pilots to a squadron. Records refer to each other by plain table
 * index, with -1 for no link, so an entry must keep its position once something points at it.
 * copyCareer and careerOf cover the same eleven numbers and five tables; a field added to one
 * belongs in the other too, or a comparison will miss it.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "career/Database.h"

// Writes the text into a fixed record field, cut to leave its closing zero.
template <std::size_t N>
inline void setField(char (&field)[N], const std::string& text)
{
    // Clearing the whole field first gives every byte after the text a known value, which careerOf
    // relies on because it compares raw bytes. With N = 8, a ten-letter text keeps seven letters
    // and the closing zero.
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// A pilot of the squadron's country at the end of its roster; his index.
inline int appendPilot(Database& db, int squadron, const std::string& name, bool alive, int skill, int kills,
                       int missions)
{
    // The squadron must already exist, as its index is not checked. The reference stays good
    // through the function because only the pilot table grows.
    SquadronRecord& record = db.squadrons[static_cast<std::size_t>(squadron)];
    PilotRecord pilot{};
    setField(pilot.name, name);
    pilot.squadron = squadron;
    pilot.alive = alive ? 1 : 0;
    pilot.country = record.country;
    pilot.skill = static_cast<std::uint8_t>(skill);
    pilot.kills = static_cast<std::uint16_t>(kills);
    pilot.missions = static_cast<std::uint16_t>(missions);
    pilot.historicalPilot = -1;
    // Taken before push_back, so the old size is the new pilot's index. The roster entry and the
    // return value both use it.
    const int index = static_cast<int>(db.pilots.size());
    record.roster[record.rosterCount++] = index;
    db.pilots.push_back(pilot);
    return index;
}

// A small but complete career: every index field points somewhere valid.
inline void fillCareer(Database& db, int squadronCount, int pilotsPerSquadron, int lineCount,
                       int historicalSquadronCount, int historicalPilotCount, unsigned seed)
{
    // The generator's raw output is fixed by the C++ standard and is reduced with plain
    // remainders, so the same arguments give the same career on every platform.
    std::mt19937 random(seed);
    db.squadrons.clear();
    db.pilots.clear();
    db.eventLines.clear();
    db.historicalSquadrons.clear();
    db.historicalPilots.clear();
    for (int l = 0; l < lineCount; ++l) {
        EventLineRecord line{};
        line.applied = l % 2;
        setField(line.text, "date=1917" + std::to_string(1000 + l % 12) + " action=join pilot=" + std::to_string(l));
        db.eventLines.push_back(line);
    }
    for (int h = 0; h < historicalSquadronCount; ++h) {
        HistoricalSquadronRecord record{};
        setField(record.name, std::to_string(101000 + h));
        setField(record.idText, std::to_string(101000 + h));
        setField(record.scratchDate, "19160101");
        // The first five slots take consecutive event lines, wrapping at the end of the table; the
        // other slots hold -1. With 12 lines, squadron 2 gets 10, 11, 0, 1, 2.
        for (int i = 0; i < 256; ++i)
            record.eventLines[i] = (lineCount > 0 && i < 5) ? (h * 5 + i) % lineCount : -1;
        db.historicalSquadrons.push_back(record);
    }
    for (int s = 0; s < squadronCount; ++s) {
        SquadronRecord squadron{};
        setField(squadron.idText, s < historicalSquadronCount ? std::to_string(101000 + s) : "");
        setField(squadron.baseTown, "Town " + std::to_string(s));
        squadron.channelMap = s % 2;
        squadron.baseX = 1000.5f * s;
        squadron.baseY = 12.25f;
        squadron.baseZ = -3.0f * s;
        // Countries repeat in threes: squadrons 0, 1, 2 and 3 get 501, 102, 103 and 501.
        squadron.country = s % 3 == 0 ? 501 : 101 + s % 3;
        setField(squadron.startDate, "19150401");
        squadron.active = 1;
        // Squadron s is tied to historical squadron s, whose id text was built from the same
        // 101000 + s. Squadrons past the end of that table get -1.
        squadron.historicalSquadron = static_cast<std::int16_t>(s < historicalSquadronCount ? s : -1);
        // Slots that the loop below doesn't reach must read as empty rather than as pilot 0.
        for (int& slot : squadron.roster)
            slot = -1;
        for (int p = 0; p < pilotsPerSquadron && p < 32; ++p) {
            PilotRecord pilot{};
            setField(pilot.name, "Pilot " + std::to_string(s) + "/" + std::to_string(p));
            pilot.squadron = s;
            // About one pilot in five starts dead. The four draws happen in this order for each
            // pilot, so adding or moving one changes all later pilots of the same seed.
            pilot.alive = random() % 5 != 0;
            pilot.country = squadron.country;
            pilot.skill = random() % 11;
            pilot.kills = random() % 30;
            pilot.missions = random() % 200;
            pilot.historicalPilot = -1;
            squadron.roster[p] = static_cast<std::int32_t>(db.pilots.size());
            db.pilots.push_back(pilot);
        }
        // Uses the same limit of 32 as the loop, so the count matches the slots filled: asking for
        // 40 pilots gives 32.
        squadron.rosterCount = static_cast<std::uint8_t>(std::min(pilotsPerSquadron, 32));
        db.squadrons.push_back(squadron);
    }
    for (int h = 0; h < historicalPilotCount; ++h) {
        HistoricalPilotRecord record{};
        setField(record.name, "Ace " + std::to_string(h));
        // Wraps when there are more historical pilots than career pilots. With three pilots,
        // historical pilots 1 and 4 both point at pilot 1, whose link back is overwritten and ends
        // as 4.
        record.careerPilot = db.pilots.empty() ? -1 : static_cast<std::int32_t>(h % db.pilots.size());
        record.joined = record.careerPilot >= 0;
        for (int i = 0; i < 256; ++i)
            record.eventLines[i] = (lineCount > 0 && i < 3) ? (h + i) % lineCount : -1;
        if (record.careerPilot >= 0)
            db.pilots[record.careerPilot].historicalPilot = h;
        db.historicalPilots.push_back(record);
    }
    db.playerPilot = db.pilots.empty() ? 0 : static_cast<std::int32_t>(seed % db.pilots.size());
    // The player may have been drawn dead above, so he is brought back to life here.
    if (!db.pilots.empty())
        db.pilots[static_cast<std::size_t>(db.playerPilot)].alive = 1;
    db.year = 1917;
    db.month = 4;
    // Stays within 1 to 28, which exists in every month; seed 30 gives day 3.
    db.day = static_cast<std::int32_t>(1 + seed % 28);
    db.reserved1 = 11;
    db.reserved2 = 22;
    db.careerSeed = static_cast<std::int32_t>(seed);
    db.nextInvitationYear = 1917;
    db.nextInvitationMonth = 7;
    db.invitingSquadron = squadronCount > 1 ? 1 : -2;
    db.lastInvitingSquadron = -2;
}

// Everything a save holds of the career, from one database to another.
inline void copyCareer(const Database& from, Database& to)
{
    // The vectors are copied by value, so later changes to one database don't show in the other.
    // Whatever isn't assigned here keeps its old value in the target.
    to.playerPilot = from.playerPilot;
    to.year = from.year;
    to.month = from.month;
    to.day = from.day;
    to.reserved1 = from.reserved1;
    to.reserved2 = from.reserved2;
    to.careerSeed = from.careerSeed;
    to.squadrons = from.squadrons;
    to.pilots = from.pilots;
    to.eventLines = from.eventLines;
    to.historicalSquadrons = from.historicalSquadrons;
    to.historicalPilots = from.historicalPilots;
    to.nextInvitationYear = from.nextInvitationYear;
    to.nextInvitationMonth = from.nextInvitationMonth;
    to.invitingSquadron = from.invitingSquadron;
    to.lastInvitingSquadron = from.lastInvitingSquadron;
}

// Takes the records as raw memory, unused text bytes and padding included. This suits only flat
// records: a pointer or std::string inside one would compare by address, not by content.
template <typename Record>
inline std::string bytesOf(const std::vector<Record>& records)
{
    return std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(Record));
}

// Everything a save holds, for comparing careers.
inline std::string careerOf(const Database& db)
{
    std::string words;
    // The comma keeps neighbours apart, so 1 and 23 don't read like 12 and 3. The braces need one
    // common type, so a field of another width won't compile here without a cast.
    for (std::int32_t w : {db.playerPilot, db.year, db.month, db.day, db.reserved1, db.reserved2, db.careerSeed,
                           db.nextInvitationYear, db.nextInvitationMonth, db.invitingSquadron,
                           db.lastInvitingSquadron})
        words += std::to_string(w) + ",";
    return words + "|" + bytesOf(db.squadrons) + "|" + bytesOf(db.pilots) + "|" + bytesOf(db.eventLines) + "|" +
           bytesOf(db.historicalSquadrons) + "|" + bytesOf(db.historicalPilots);
}
