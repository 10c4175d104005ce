// Writes the seeds of the save game's fuzz target into the folder given: a
// career of two squadrons, small enough for thousands of inputs in the CTest
// run's time. With "whole" after the folder, for longer campaigns, also a new
// career of each service made from the program's data (about a megabyte
// each) and the German one again after a few steps of the war. Made where the
// fuzzer runs, so that they follow the data and the format.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzCareer.h"
#include "FuzzFiles.h"
#include "career/SaveGame.h"
#include "career/SquadronSimulator.h"

namespace {

void keep(Database& db, const std::string& folder, const std::string& name)
{
    if (!SaveGame::store(db, ("Saves/" + name).c_str()))
        std::abort();
    fuzzfiles::keepSeed("Saves/" + name, folder, name);
}

} // namespace

int main(int argc, char** argv)
{
    const bool whole = argc == 3 && std::string(argv[2]) == "whole";
    if (argc != 2 && !whole)
        return 2;
    const std::string folder = fuzzfiles::seedFolder(argv[1]);
    fuzzcareer::CareerScene scene;
    fuzzfiles::Inside inside(fuzzcareer::dataFolder());
    for (int service = 0; whole && service < 3; ++service) {
        Database db;
        War::newCareer(db, service);
        keep(db, folder, "new-career-" + std::to_string(service) + ".vorn");
        if (service == 2) {
            SquadronSimulator::random.seed(5);
            for (int step = 0; step < 6; ++step)
                SquadronSimulator::simulateSquadrons();
            keep(db, folder, "six-steps-on.vorn");
        }
    }
    Database small;
    fuzzcareer::smallCareer(small);
    keep(small, folder, "two-squadrons.vorn");
    return 0;
}
