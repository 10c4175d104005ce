#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "foundation/Log.h"
#include "missionlog/MissionLogWriter.h"
#include "platform/WholeFile.h"
#include "toolrun/OutputFiles.h"
#include "toolrun/ToolRun.h"

// missionlog FLIGHTS OUT[0].txt [LINES [LINES_PER_FILE [SEED]]]
// FLIGHTS: one plane a line, "country;type;name"; the first is the human player.
// Exit status 0 when the files were written (all of them: else none is), 1
// otherwise, 2 on a usage error.
namespace {

// A whole decimal number from first to last, or false.
bool parseNumber(const char* text, long long first, long long last, long long& value)
{
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || parsed < first || parsed > last)
        return false;
    value = parsed;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    return ToolRun::run("missionlog", [&] {
        // A million lines make a log of about 60 MB, past any the program reads.
        long long lines = 5000;
        long long perFile = 500;
        long long seed = 1;
        if (argc < 3 || argc > 6 || (argc > 3 && !parseNumber(argv[3], 1, 1000000, lines)) ||
            (argc > 4 && !parseNumber(argv[4], 2, INT_MAX, perFile)) ||
            (argc > 5 && !parseNumber(argv[5], 0, UINT_MAX, seed))) {
            ToolRun::sayUsage(argc, argv, "missionlog",
                              "FLIGHTS OUT[0].txt [LINES (1 to 1000000) [LINES_PER_FILE (2 or more) [SEED]]]");
            return 2;
        }
        // A list of planes is a few lines: a FIFO, a device or a file past
        // the limit is refused before anything waits on it or fills memory.
        std::string text;
        std::string reason;
        if (!zel::WholeFile::read(argv[1], zel::WholeFile::textLimit, text, &reason)) {
            zel::Log::say("missionlog: ", argv[1], ": cannot be read", reason.empty() ? "" : ": ", reason);
            return 1;
        }
        std::istringstream in(text);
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
                zel::Log::say("missionlog: ", argv[1], ":", lineNumber, ": expected country;type;name, found \"", line,
                              "\"");
                return 1;
            }
            flight.push_back({line.substr(second + 1), std::atoi(line.substr(0, first).c_str()),
                              line.substr(first + 1, second - first - 1)});
        }
        if (flight.size() < 2) {
            zel::Log::say("missionlog: ", argv[1], ": a flight needs at least two planes");
            return 1;
        }
        MissionLogWriter writer(flight, static_cast<unsigned>(seed));
        writer.generate(static_cast<int>(lines));
        const auto files = writer.files(argv[2], static_cast<int>(perFile));
        if (files.empty()) {
            zel::Log::say("missionlog: ", argv[2], ": the name needs \"[0]\"");
            return 2;
        }
        OutputFiles out;
        for (const auto& file : files)
            out.add(file.first, file.second);
        // The folder is looked at once what a killed run left there is mended.
        std::string error;
        if (!out.take(error)) {
            zel::Log::say("missionlog: ", error);
            return 1;
        }
        // The reader takes every part that follows, so a part of another log
        // after this one's last would be read as this log's.
        const std::string after = MissionLogWriter::partName(argv[2], static_cast<int>(files.size()));
        struct stat info;
        if (::stat(after.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
            zel::Log::say("missionlog: ", after,
                          ": a part of another log stands after this log's last, and a reader would take it as this "
                          "log's",
                          OutputFiles::nothingWritten);
            return 1;
        }
        if (!out.commit(error)) {
            zel::Log::say("missionlog: ", error);
            return 1;
        }
        std::printf("%zu lines in %zu files\n", writer.getLines().size(), files.size());
        return 0;
    });
}
