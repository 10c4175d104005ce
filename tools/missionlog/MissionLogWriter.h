#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Test and benchmark tool: writes a plausible mission log of the simulator for
// a flight list, split into "[0]", "[1]" ... files at a line limit as the
// simulator does. The first plane is the human player's. It keeps what it
// wrote (who shot down whom, who died) so readers can be checked against it.
class MissionLogWriter {
public:
    struct Plane {
        std::string name;
        int country = 0;  // 199 and below one side, above the other
        std::string type;
    };

    // What the log says happened to one plane, by position in the flight list.
    struct Outcome {
        int objectId = 0;
        int crewId = 0;
        int shotDownBy = -1;  // position of the credited enemy, -1 none
        int kills = 0;
        bool pilotKilled = false;
        bool landed = false;
    };

    MissionLogWriter(std::vector<Plane> flight, std::uint32_t seed);

    // Fills the log with about this many lines (never fewer than the spawns,
    // take-offs and the end of the mission need). With finished false the log
    // stops in the middle of the fight, as the simulator leaves it while the
    // mission runs.
    void generate(int lineCount, bool finished = true);

    // The files' names and contents: base path with "[0]" in its file name; a
    // new file after linesPerFile lines, each file starting with the version
    // line. None when the file name has no "[0]".
    std::vector<std::pair<std::string, std::string>> files(const std::string& basePath, int linesPerFile,
                                                            bool crlf = true) const;
    // Writes them. False when the base path has no "[0]" or a file cannot be
    // written.
    bool writeFiles(const std::string& basePath, int linesPerFile, bool crlf = true) const;
    // The name of the part numbered part of the log at base path, as the
    // reader finds it: its file name's first "[0]" numbered; empty where the
    // file name has none (a "[0]" of a folder numbers no part).
    static std::string partName(const std::string& basePath, int part);
    // Number of files the last writeFiles made or would make.
    int fileCount(int linesPerFile) const;

    const std::vector<std::string>& getLines() const { return lines; }
    const std::vector<Outcome>& getOutcomes() const { return outcomes; }

private:
    std::uint32_t next();
    int pick(int count);
    std::string position(bool spaced);
    void add(const std::string& line);

    std::vector<Plane> flight;
    std::vector<Outcome> outcomes;
    std::vector<std::string> lines;
    std::uint32_t state;
    int time = 0;
};
