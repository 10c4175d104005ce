#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "career/CombatReport.h"
#include "support/Files.h"
#include "support/ScratchFolder.h"

// The real log of the simulator, part by part, in the order of its numbers.
const char* const realLogStem = ZEL_EXTERNAL_TESTDATA "/rof-log/missionReport(2017-03-10_23-26-10)";
const int realLogParts = 19;

// A combat report over a test folder of its own, mapping to the flight the
// test builds.
class CombatReportTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(folder.empty()); }

    std::string path(const std::string& name) const { return folder + "/" + name; }

    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }

    std::vector<std::string> logLines() const
    {
        std::vector<std::string> lines;
        EntireFile copy = report.getLog();
        for (int i = 0; i < copy.getLineCount(); ++i)
            lines.push_back(copy.getLine(i).getText());
        return lines;
    }

    // The real log copied into the test folder, with LF or CR LF line ends.
    std::string copyRealLog(const std::string& folderName, bool crlf) const
    {
        const std::string target = path(folderName);
        EXPECT_EQ(std::system(("mkdir -p '" + target + "'").c_str()), 0);
        for (int n = 0; n < realLogParts; ++n) {
            const std::string name = "missionReport(2017-03-10_23-26-10)[" + std::to_string(n) + "].txt";
            std::string bytes = testsupport::readFile(std::string(realLogStem) + "[" + std::to_string(n) + "].txt");
            if (crlf) {
                std::string converted;
                for (char c : bytes) {
                    if (c == '\n')
                        converted += '\r';
                    converted += c;
                }
                bytes = converted;
            }
            std::ofstream(target + "/" + name, std::ios::binary) << bytes;
        }
        return target + "/missionReport(2017-03-10_23-26-10)[0].txt";
    }

    // Writes the lines as a one-file log, loads it and returns what the
    // analysis wrote to standard error, without the log lines.
    std::string analyseLog(const std::vector<std::string>& lines, bool* result = nullptr,
                           const std::string& name = "mission[0].txt")
    {
        std::string bytes;
        for (const std::string& line : lines)
            bytes += line + "\r\n";
        write(name, bytes);
        ::testing::internal::CaptureStderr();
        const bool loaded = report.loadLog(path(name));
        const std::string diagnostics = ::testing::internal::GetCapturedStderr();
        if (result != nullptr)
            *result = loaded;
        return withoutLogLines(diagnostics);
    }

    static std::string withoutLogLines(const std::string& text)
    {
        static const std::regex logLine("^(!! | w |d  |   )[0-9]+ \\[.*");
        std::istringstream in(text);
        std::string kept;
        for (std::string line; std::getline(in, line);) {
            if (!std::regex_match(line, logLine))
                kept += line + "\n";
        }
        return kept;
    }

    void addFlight(const char* name, int country, int pilot)
    {
        FlightEntry flight;
        flight.pilot = pilot;
        flight.name = name;
        flight.country = country;
        flight.skill = 40 + pilot;
        flight.kills = 10 + pilot;
        flight.missions = 20 + pilot;
        flights.push_back(flight);
    }

    testsupport::ScratchFolder scratch;
    std::string folder = scratch.path;
    // The flight of the mission written last, which the report maps to.
    std::vector<FlightEntry> flights;
    CombatReport report{&flights};
};
