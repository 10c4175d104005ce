// Writes the seeds of the pending mission's fuzz target into the folder given:
// missions kept, as the generator keeps them, for the small career the target
// holds: a flight of both squadrons with the log folder as listed before it,
// and the player alone against one enemy with nothing listed, once with what
// windows add behind it.
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>

#include "FuzzCareer.h"
#include "FuzzFiles.h"
#include "career/PendingMission.h"

namespace {

void addFlight(const Database& db, MissionGenerator& generator, std::initializer_list<int> pilots)
{
    generator.flights.clear();
    for (const int index : pilots) {
        const PilotRecord& pilot = db.pilots[static_cast<std::size_t>(index)];
        FlightEntry entry;
        entry.pilot = index;
        entry.name = zel::String(std::string(pilot.name));
        entry.country = pilot.country;
        entry.skill = pilot.skill;
        entry.kills = pilot.kills;
        entry.missions = pilot.missions;
        entry.squadron = pilot.squadron;
        entry.historicalPilot = pilot.historicalPilot;
        entry.aircraftType = zel::String(pilot.country == Country::german ? "albatrosd3" : "sopcamel");
        generator.flights.push_back(entry);
    }
}

void listLogs(MissionGenerator& generator, std::initializer_list<const char*> names)
{
    generator.logFolderBefore.clear();
    for (const char* name : names) {
        zel::Directory::Entry entry;
        entry.name = zel::String(name);
        generator.logFolderBefore.add(entry);
    }
}

void keep(Database& db, const MissionGenerator& generator, const std::string& folder, const std::string& name)
{
    if (!generator.storePending(db))
        std::abort();
    fuzzfiles::keepSeed(PendingMission::fileName, folder, name);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::string folder = fuzzfiles::seedFolder(argv[1]);
    fuzzfiles::ScratchFolder scratch("pendingseeds");
    zel::Log::disable();
    if (::setenv("APPDATA", (scratch / "appdata").c_str(), 1) != 0)
        return 1;
    Database db;
    fuzzcareer::smallCareer(db);
    MissionGenerator generator;

    addFlight(db, generator, {0, 1, 2, 3, 12, 13, 14, 15});
    listLogs(generator, {"missionReport(2016-05-30_09-12-40)[0].txt", "missionReport(2016-05-31 evening)[0].txt",
              "100%[0].txt"});
    keep(db, generator, folder, "both-squadrons.txt");

    addFlight(db, generator, {0, 12});
    listLogs(generator, {});
    keep(db, generator, folder, "player-and-one-enemy.txt");

    // What windows added behind it: an earlier version's marks, then a log
    // booked into a save and a mission written after it and not kept.
    std::ifstream in(folder + "/player-and-one-enemy.txt", std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    kept.resize(kept.size() - std::string("end\n").size());
    kept += "taken 0123456789abcdef\nbooked missionReport(1)[0].txt\nsaved missionReport(1)[0].txt\n"
            "unkept 2016 6 2\nend\n";
    std::ofstream(folder + "/marks-behind.txt", std::ios::binary) << kept;
    return 0;
}
