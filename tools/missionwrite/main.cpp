// missionwrite --data DIR --out FOLDER
// Writes the next mission of a career of each service in 1917, as the
// program does, from the program data in DIR (its working folder), into FOLDER as
// VornMission-French.Mission, -English and -German. The simulator folder is a
// scratch one; nothing of the user's is read or written. Exit status 0 when
// all three were written, 1 otherwise, 2 on a usage error.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

#include "career/Aircraft.h"
#include "career/Configuration.h"
#include "career/Database.h"
#include "career/MissionGenerator.h"
#include "career/War.h"
#include "foundation/Log.h"
#include "platform/Preferences.h"

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    std::string data;
    std::string out;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--data") == 0)
            data = argv[i + 1];
        else if (std::strcmp(argv[i], "--out") == 0)
            out = argv[i + 1];
    }
    if (data.empty() || out.empty() || argc != 5) {
        zel::Log::say("usage: ", argv[0], " --data DIR --out FOLDER");
        return 2;
    }
    out = fs::absolute(out).string();
    fs::create_directories(out);

    char scratch[] = "/tmp/missionwrite-XXXXXX";
    if (::mkdtemp(scratch) == nullptr) {
        std::perror("missionwrite: mkdtemp");
        return 2;
    }
    const std::string rof = std::string(scratch) + "/Rise of Flight";
    fs::create_directories(rof + "/data/Missions");
    fs::create_directories(rof + "/bin_game/release");
    std::ofstream(rof + "/bin_game/release/ROF.exe").put('\0');
    std::ofstream(std::string(scratch) + "/settings.ini") << "rof.directory = " << rof << "\n";
    // No preference or save of the user's is read, no Wine prefix searched.
    ::setenv("APPDATA", scratch, 1);
    ::setenv("WINEPREFIX", (std::string(scratch) + "/no-wine").c_str(), 1);
    zel::Preferences::setSaveSuspended(true);
    zel::Log::setDefaultMaxLevel(2);

    if (::chdir(data.c_str()) != 0) {
        zel::Log::say("missionwrite: ", data, ": ", std::strerror(errno));
        return 2;
    }
    Configuration::load((std::string(scratch) + "/settings.ini").c_str());
    Aircraft::initNameTable();

    int status = 0;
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
            status = 1;
            continue;
        }
        const std::string target = out + "/VornMission-" + services[service] + ".Mission";
        std::error_code error;
        fs::copy_file(rof + "/data/Missions/VornMission.Mission", target, fs::copy_options::overwrite_existing,
                      error);
        if (error) {
            zel::Log::say("missionwrite: ", target, ": ", error.message());
            status = 1;
            continue;
        }
        std::printf("%s\n", zel::Log::shown(target).c_str());
    }
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return status;
}
