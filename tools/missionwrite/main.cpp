// missionwrite --data DIR --out FOLDER
// Writes the next mission of a career of each service in 1917, as the
// program does, from the program data in DIR (its working folder), into FOLDER as
// VornMission-French.Mission, -English and -German. The simulator folder is a
// scratch one; nothing of the user's is read or written. Exit status 0 when
// all three were written, 1 otherwise (and then none is), 2 on a usage error
// or when it cannot run.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "career/Aircraft.h"
#include "career/Configuration.h"
#include "career/Database.h"
#include "career/MissionGenerator.h"
#include "career/War.h"
#include "foundation/Log.h"
#include "platform/Preferences.h"
#include "toolrun/OutputFiles.h"
#include "toolrun/ScratchFolder.h"
#include "toolrun/ToolRun.h"

namespace fs = std::filesystem;

namespace {

std::string readWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(path + ": cannot be read");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw std::runtime_error(path + ": cannot be read");
    return bytes;
}

int writeMissions(const std::string& data, const std::string& outFolder)
{
    const std::string out = fs::absolute(outFolder).string();
    const ScratchFolder scratch("missionwrite");
    const std::string rof = scratch.path() + "/Rise of Flight";
    fs::create_directories(rof + "/data/Missions");
    fs::create_directories(rof + "/bin_game/release");
    std::ofstream(rof + "/bin_game/release/ROF.exe").put('\0');
    std::ofstream(scratch.path() + "/settings.ini") << "rof.directory = " << rof << "\n";
    // No preference or save of the user's is read, no Wine prefix searched.
    ::setenv("APPDATA", scratch.path().c_str(), 1);
    ::setenv("WINEPREFIX", (scratch.path() + "/no-wine").c_str(), 1);
    zel::Preferences::setSaveSuspended(true);
    zel::Log::setDefaultMaxLevel(2);
    if (::chdir(data.c_str()) != 0) {
        zel::Log::say("missionwrite: ", data, ": ", std::strerror(errno));
        return 2;
    }
    Configuration::load((scratch.path() + "/settings.ini").c_str());
    Aircraft::initNameTable();
    // All three or none: a set with one missing would pass for a whole one.
    OutputFiles missions;
    const char* const services[3] = {"French", "English", "German"};
    for (int service = 0; service < 3; ++service) {
        Database db;
        db.random.seed(static_cast<std::uint32_t>(1916 + service));
        War::newCareer(db, service, 1917, 6 + service, 1);
        // Far enough into the war for full flights and the squadrons' own skins.
        War::simulateWarUntil(db, 1917, 6 + service, 1);
        db.careerSeed = 20170110 + service;
        MissionGenerator generator;
        generator.random->seed(static_cast<std::uint32_t>(77 + service));
        if (!generator.generateMission()) {
            zel::Log::say("missionwrite: no ", services[service], " mission: ", generator.problem.getText());
            return 1;
        }
        missions.add(out + "/VornMission-" + services[service] + ".Mission",
                     readWhole(rof + "/data/Missions/VornMission.Mission"));
    }
    std::string error;
    if (!missions.makeFolder(out, error)) {
        zel::Log::say("missionwrite: ", error);
        return 2;
    }
    if (!missions.commit(error)) {
        zel::Log::say("missionwrite: ", error);
        return 1;
    }
    for (const std::string& path : missions.paths())
        std::printf("%s\n", zel::Log::shown(path).c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return ToolRun::run("missionwrite", [&] {
        std::string data;
        std::string out;
        for (int i = 1; i + 1 < argc; i += 2) {
            if (std::strcmp(argv[i], "--data") == 0)
                data = argv[i + 1];
            else if (std::strcmp(argv[i], "--out") == 0)
                out = argv[i + 1];
        }
        if (data.empty() || out.empty() || argc != 5) {
            ToolRun::sayUsage(argc, argv, "missionwrite", "--data DIR --out FOLDER");
            return 2;
        }
        return writeMissions(data, out);
    });
}
