#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "foundation/Log.h"
#include "missionlog/MissionLogWriter.h"

// missionlog FLIGHTS OUT[0].txt [LINES [LINES_PER_FILE [SEED]]]
// FLIGHTS: one plane a line, "country;type;name"; the first is the human player.
int main(int argc, char** argv)
{
    if (argc < 3 || argc > 6) {
        std::cerr << "usage: missionlog FLIGHTS OUT[0].txt [LINES [LINES_PER_FILE [SEED]]]\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        zel::Log::say(argv[1], ": cannot be read");
        return 1;
    }
    std::vector<MissionLogWriter::Plane> flight;
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t first = line.find(';');
        const std::size_t second = first == std::string::npos ? first : line.find(';', first + 1);
        if (second == std::string::npos) {
            zel::Log::say(argv[1], ":", lineNumber, ": expected country;type;name, found \"", line, "\"");
            return 1;
        }
        flight.push_back({line.substr(second + 1), std::atoi(line.substr(0, first).c_str()),
                          line.substr(first + 1, second - first - 1)});
    }
    if (flight.size() < 2) {
        zel::Log::say(argv[1], ": a flight needs at least two planes");
        return 1;
    }
    const int lines = argc > 3 ? std::atoi(argv[3]) : 5000;
    const int perFile = argc > 4 ? std::atoi(argv[4]) : 500;
    const unsigned seed = argc > 5 ? static_cast<unsigned>(std::strtoul(argv[5], nullptr, 10)) : 1u;
    MissionLogWriter writer(flight, seed);
    writer.generate(lines);
    if (!writer.writeFiles(argv[2], perFile)) {
        zel::Log::say(argv[2], ": cannot be written (the name needs \"[0]\")");
        return 1;
    }
    std::cout << writer.getLines().size() << " lines in " << writer.fileCount(perFile) << " files\n";
    return 0;
}
