#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzFiles.h"
#include "career/Configuration.h"
#include "career/Database.h"
#include "career/MissionGenerator.h"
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

class CareerScene {
public:
    CareerScene() : scratch("careerfuzz")
    {
        zel::Log::disable();
        // Every generator seeded from the ticks draws the same numbers each run.
        zel::TickSource::set([]() -> std::uint32_t { return 1000; });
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
        War::newCareer(*career, 2);
        generator = std::make_unique<MissionGenerator>();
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
