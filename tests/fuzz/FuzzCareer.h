#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzFiles.h"
#include "career/Aircraft.h"
#include "career/Configuration.h"
#include "career/Country.h"
#include "career/Database.h"
#include "career/MissionGenerator.h"
#include "career/SquadronSimulator.h"
#include "career/War.h"
#include "foundation/Log.h"
#include "foundation/TickSource.h"

// A career made from the program's data (ZEL_SOURCE_DIR/data), a simulator
// folder for its missions and a user data folder for its saves, both in a
// scratch folder; for the fuzz targets of the career's own files.
namespace fuzzcareer {

inline const std::string& dataFolder()
{
    static const std::string folder = std::string(ZEL_SOURCE_DIR) + "/data";
    return folder;
}

// A career of two squadrons on a day of the war, the same in every process
// whatever name lists were read: the small career that targets hold and
// seed with. Its pilots' names need the escapes of the files that keep them.
inline void smallCareer(Database& db)
{
    Database::instance = &db;
    db.random.seed(7);
    db.historicalSquadrons.clear();
    db.historicalPilots.clear();
    db.eventLines.clear();
    db.squadrons.clear();
    db.pilots.clear();
    War::addSquadron(db, Country::german);
    War::addSquadron(db, Country::british);
    static const char* const names[] = {"Max von M\xc3\xbcller", "Jean O'Neil", "100% Hauptmann", "Tab\tTom"};
    for (std::size_t i = 0; i < db.pilots.size(); ++i) {
        const std::string name = i < 4 ? names[i] : "Pilot " + std::to_string(i);
        std::memset(db.pilots[i].name, 0, sizeof db.pilots[i].name);
        std::memcpy(db.pilots[i].name, name.data(), name.size());
    }
    db.playerPilot = 0;
    db.year = 1916;
    db.month = 6;
    db.day = 1;
    db.invitingSquadron = -2;
    db.lastInvitingSquadron = -2;
}

class CareerScene {
public:
    CareerScene() : scratch("careerfuzz")
    {
        zel::Log::disable();
        zel::TickSource::set([]() -> std::uint32_t { return 1000; });
        // Pinned ticks do not make a time-seeded generator draw alike in two
        // processes (each start mixes in a value of its own), so every one the
        // career draws from is seeded: an input found failing fails again when
        // it is run alone.
        Aircraft::random.seed(11);
        SquadronSimulator::random.seed(13);
        if (::setenv("APPDATA", (scratch / "appdata").c_str(), 1) != 0)
            std::abort();
        rof = scratch / "rof";
        fuzzfiles::write(rof + "/bin_game/release/ROF.exe", "");
        fuzzfiles::write(rof + "/data/Missions/.keep", "");
        fuzzfiles::write(scratch / "vornsettings.ini", "rof.directory = " + rof + "\n");
        Configuration::reset();
        Configuration::load((scratch / "vornsettings.ini").c_str());
        fuzzfiles::Inside inside(dataFolder());
        career = std::make_unique<Database>();
        career->random.seed(17);
        career->careerSeed = 19;
        War::newCareer(*career, 2);
        generator = std::make_unique<MissionGenerator>();
        generator->random->seed(23);
    }

    // The simulator's mission file as the generator last wrote it.
    std::string missionPath() const { return rof + "/data/Missions/" + MissionGenerator::missionFileName; }

    fuzzfiles::ScratchFolder scratch;
    std::string rof;
    // The generator and the war reach them as instances.
    std::unique_ptr<Database> career;
    std::unique_ptr<MissionGenerator> generator;
};

} // namespace fuzzcareer
