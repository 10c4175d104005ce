/*
 * Invents a mission log for a given flight of planes, records how each plane fared, and cuts the
 * log into numbered files. generate fills the shared lines and outcomes, drawing every random
 * choice from one state seeded in the constructor. fileCount, files and writeFiles only read those
 * lines, so generate has to run first for them to hold events. writeFiles saves what files builds,
 * and files takes its names from partName.
 */
#include "missionlog/MissionLogWriter.h"

#include <cstdio>
#include <fstream>
#include <utility>

namespace {

const char* const versionLine = "T:0 AType:15 VER:18";

// Countries up to 199 form one side and higher ones the other: 101 and 103 match, 101 and 501 do
// not.
bool sameSide(int a, int b)
{
    return (a <= 199) == (b <= 199);
}

} // namespace

// A zero state would stay zero through every shift and xor, so seed 0 becomes 1.
MissionLogWriter::MissionLogWriter(std::vector<Plane> planes, std::uint32_t seed)
    : flight(std::move(planes)), state(seed == 0 ? 1u : seed)
{
}

// xorshift32: the same log for the same seed on every machine.
std::uint32_t MissionLogWriter::next()
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Gives 0 to count - 1. The count is a divisor, so it must be above zero.
int MissionLogWriter::pick(int count)
{
    return static_cast<int>(next() % static_cast<std::uint32_t>(count));
}

std::string MissionLogWriter::position(bool spaced)
{
    char text[96];
    std::snprintf(text, sizeof text, spaced ? "POS(%d.%03d, %d.%03d, %d.%03d)" : "POS(%d.%03d,%d.%03d,%d.%03d)",
                  140000 + pick(10000), pick(1000), 80 + pick(600), pick(1000), 60000 + pick(10000), pick(1000));
    return text;
}

// Stamps the line with the current time, so callers advance time before they add.
void MissionLogWriter::add(const std::string& line)
{
    lines.push_back("T:" + std::to_string(time) + " " + line);
}

// Earlier lines and outcomes are dropped, but the random state runs on, so a second call on the
// same object continues the sequence instead of repeating the first log.
void MissionLogWriter::generate(int lineCount, bool finished)
{
    lines.clear();
    outcomes.assign(flight.size(), Outcome());
    time = 0;
    // Pushed directly because it carries its own T:0; files relies on it being at index 0.
    lines.push_back(versionLine);
    add("AType:0 GDate:1917.4.12 GTime:9:30:0 MFile:Missions/VornMission.Mission MID: GType:0 "
        "CNTRS:0:0,101:1,102:1,103:1,501:2 SETTS:01010100100000010000000110 MODS:1 PRESET:0");
    const int planeCount = static_cast<int>(flight.size());
    for (int i = 0; i < planeCount; ++i) {
        Outcome& o = outcomes[static_cast<std::size_t>(i)];
        // Crew ids start where the plane ids end, so none collide. Three planes get 1023, 2047 and
        // 3071, their crews 4095, 5119 and 6143.
        o.objectId = 1023 + 1024 * i;
        o.crewId = o.objectId + 1024 * planeCount;
        const Plane& p = flight[static_cast<std::size_t>(i)];
        time = 5;
        add("AType:12 ID:" + std::to_string(o.objectId) + " TYPE:" + p.type + " COUNTRY:" +
            std::to_string(p.country) + " NAME:" + p.name + " PID:-1");
        add("AType:12 ID:" + std::to_string(o.crewId) + " TYPE:Common Bot COUNTRY:" + std::to_string(p.country) +
            " NAME: PID:" + std::to_string(o.objectId));
        if (i == 0) {
            add("AType:10 PLID:" + std::to_string(o.objectId) + " PID:" + std::to_string(o.crewId) +
                " BUL:1000 SH:0 BOMB:0 RCT:0 (146027.000,86.880,65506.000) IDS:426134e6-422b-45e8-8237-cd17f85e0cd3 "
                "LOGIN:580c2eb7-fc7f-4d4e-b25f-098946515ce1 NAME:" + p.name + " TYPE:" + p.type + " COUNTRY:" +
                std::to_string(p.country) + " FORM:1 FIELD:0 INAIR:0 PARENT:-1 PAYLOAD:0 FUEL:0.700 SKIN: WM:1");
        }
    }
    for (int i = 0; i < planeCount; ++i) {
        time += 20 + pick(40);
        add("AType:5 PID:" + std::to_string(outcomes[static_cast<std::size_t>(i)].objectId) + " " + position(true));
    }

    std::vector<bool> down(flight.size(), false);
    int downCount = 0;
    // The end of the mission: a landing and the crew's end per survivor, then the closing line.
    const auto closingLines = [&]() { return finished ? 2 * (planeCount - downCount) + 1 : 0; };
    static const char* const ammo[] = {"BULLET_GER_792x57_SS", "BULLET_GER_792x57_SMK_AP", "BULLET_GBR_77x56R_MK7"};
    // Each pass adds exactly one line, so the finished log meets lineCount exactly unless the
    // opening and closing lines alone exceed it. Four planes need 15 + 9 = 24 lines, so asking for
    // 10 still gives 24.
    while (static_cast<int>(lines.size()) + closingLines() < lineCount) {
        time += 1 + pick(12);
        const int a = pick(planeCount);
        const int t = pick(planeCount);
        // A plane drawn against itself counts as the same side and lands here too.
        if (down[static_cast<std::size_t>(a)] || down[static_cast<std::size_t>(t)] ||
            sameSide(flight[static_cast<std::size_t>(a)].country, flight[static_cast<std::size_t>(t)].country)) {
            // Anti-aircraft guns and other objects outside the flight fire too.
            add("AType:1 AMMO:BULLET_GER_792x57_SS AID:" + std::to_string(900000 + pick(50)) + " TID:" +
                std::to_string(900100 + pick(50)));
            continue;
        }
        Outcome& attacker = outcomes[static_cast<std::size_t>(a)];
        Outcome& target = outcomes[static_cast<std::size_t>(t)];
        const std::string aid = " AID:" + std::to_string(attacker.objectId);
        const int roll = pick(1000);
        // Of 1000 rolls, 800 are hits, 190 damage and 10 a shoot-down.
        if (roll < 800) {
            add("AType:1 AMMO:" + std::string(ammo[pick(3)]) + aid + " TID:" + std::to_string(target.objectId));
        } else if (roll < 990 || t == 0 || downCount + 2 >= planeCount) {
            // The human player is never shot down, and two planes stay up.
            char damage[32];
            std::snprintf(damage, sizeof damage, "0.%03d", 1 + pick(30));
            add("AType:2 DMG:" + std::string(damage) + aid + " TID:" + std::to_string(target.objectId) + " " +
                position(false));
        } else {
            const bool headShot = pick(4) == 0;
            // A head shot names the crew id as the target, otherwise the plane id is used.
            add("AType:3" + aid + " TID:" + std::to_string(headShot ? target.crewId : target.objectId) + " " +
                position(false));
            // Holds an index into the flight, not an object id.
            target.shotDownBy = a;
            target.pilotKilled = headShot;
            attacker.kills += 1;
            down[static_cast<std::size_t>(t)] = true;
            ++downCount;
        }
    }
    if (!finished)
        return;
    for (int i = 0; i < planeCount; ++i) {
        if (down[static_cast<std::size_t>(i)])
            continue;
        Outcome& o = outcomes[static_cast<std::size_t>(i)];
        time += 30 + pick(200);
        add("AType:6 PID:" + std::to_string(o.objectId) + " " + position(true));
        add("AType:16 BOTID:" + std::to_string(o.crewId) + " " + position(false));
        o.landed = true;
    }
    add("AType:7 ");
}

// Rounds up, and must agree with the split in files: 101 lines at 34 per file leave 100 after the
// version line, 33 fit in each, giving 4 files.
int MissionLogWriter::fileCount(int linesPerFile) const
{
    if (linesPerFile < 2)
        linesPerFile = 2;
    // Every file but the first spends one line on the version line.
    const int body = static_cast<int>(lines.size()) - 1;
    const int perFile = linesPerFile - 1;
    return body <= 0 ? 1 : (body + perFile - 1) / perFile;
}

std::vector<std::pair<std::string, std::string>> MissionLogWriter::files(const std::string& basePath, int linesPerFile,
                                                                          bool crlf) const
{
    std::vector<std::pair<std::string, std::string>> made;
    if (partName(basePath, 0).empty())
        return made;
    // With room for the version line alone, the inner loop would never advance index and the outer
    // one would not end.
    if (linesPerFile < 2)
        linesPerFile = 2;
    const char* const end = crlf ? "\r\n" : "\n";
    std::size_t index = 1;  // the first line is the version line
    // The n == 0 test yields one file even when there is nothing beyond the version line.
    for (int n = 0; n == 0 || index < lines.size(); ++n) {
        std::string text = std::string(versionLine) + end;
        for (int written = 1; written < linesPerFile && index < lines.size(); ++written, ++index)
            text += lines[index] + end;
        made.emplace_back(partName(basePath, n), std::move(text));
    }
    return made;
}

// Replaces the first [0] in the file name, leaving folders alone: logs[0]/a[0].txt with part 2
// gives logs[0]/a[2].txt. An empty result means the name has no such marker.
std::string MissionLogWriter::partName(const std::string& basePath, int part)
{
    const std::size_t slash = basePath.find_last_of("/\\");
    const std::size_t bracket = basePath.find("[0]", slash == std::string::npos ? 0 : slash + 1);
    if (bracket == std::string::npos)
        return std::string();
    return basePath.substr(0, bracket) + "[" + std::to_string(part) + "]" + basePath.substr(bracket + 3);
}

// Stops at the first failure, leaving files already written in place. A path without the marker
// also returns false.
bool MissionLogWriter::writeFiles(const std::string& basePath, int linesPerFile, bool crlf) const
{
    const std::vector<std::pair<std::string, std::string>> made = files(basePath, linesPerFile, crlf);
    for (const auto& file : made) {
        // Binary mode keeps the line endings as files built them.
        std::ofstream out(file.first, std::ios::binary | std::ios::trunc);
        out << file.second;
        // Closing flushes the buffer, so a late write error shows in the check below.
        out.close();
        if (!out)
            return false;
    }
    return !made.empty();
}
