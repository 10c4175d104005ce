// Generating and writing one mission against copying the template with plain
// fread/fwrite; and the flights the war simulation chooses between missions.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/career/CareerRecords.h"
#include "career/Aircraft.h"
#include "career/Configuration.h"
#include "career/Database.h"
#include "career/MissionGenerator.h"
#include "support/ScratchFolder.h"

namespace {

// The authored template, found from this file's place in the tree.
std::string templatePath()
{
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/bench/")) + "/data/Data/Missions/GenericTemplate.Mission";
}

// The road writes its fixed lines to standard error; the benchmark measures
// the work, not the terminal.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// A war-sized career: 400 squadrons of 12 pilots, half of them German, the
// first 100 of each side historical with files naming their types, and a
// simulator folder in /tmp.
struct Career {
    Career()
    {
        if (folder.empty())
            std::abort();
        std::system(("mkdir -p '" + folder + "/rof/bin_game/release' '" + folder + "/rof/data/Missions'").c_str());
        std::fclose(std::fopen((folder + "/rof/bin_game/release/ROF.exe").c_str(), "wb"));
        FILE* settings = std::fopen((folder + "/vornsettings.ini").c_str(), "wb");
        std::fprintf(settings, "rof.directory = %s/rof\n", folder.c_str());
        std::fclose(settings);
        Configuration::reset();
        Configuration::load((folder + "/vornsettings.ini").c_str());
        // The mission is kept beside the save, in a user data folder of its own.
        ::setenv("APPDATA", (folder + "/appdata").c_str(), 1);
        Aircraft::initNameTable();

        const char* const types[] = {"fokkere3", "halberstadtd2", "albatrosd2", "albatrosd2late", "albatrosd3",
                                     "albatrosd5", "pfalzd3a", "fokkerdr1", "fokkerd7", "pfalzd12",
                                     "fokkerd7f", "fokkerd8", "nieuport11", "nieuport17", "spad7early",
                                     "spad7", "spad13", "sopcamel", "se5a", "soppup"};
        for (int s = 0; s < 400; ++s) {
            const bool german = s % 2 == 0;
            SquadronRecord squadron{};
            squadron.country = german ? 501 : static_cast<std::uint16_t>(101 + (s / 2) % 2);
            squadron.baseX = 100000.0f + 10.0f * s;
            squadron.baseY = 40.0f;
            squadron.baseZ = 60000.0f;
            squadron.historicalSquadron = -1;
            if (s < 200) {
                HistoricalSquadronRecord record{};
                const std::string id = std::to_string(squadron.country * 1000 + s);
                setField(record.idText, id);
                for (int& slot : record.eventLines)
                    slot = -1;
                for (int t = 0; t < 20; ++t) {
                    EventLineRecord line{};
                    setField(line.text, std::string("date=19150101 aircraft=") + types[t] + " skin=" + id);
                    record.eventLines[t] = static_cast<int>(db.eventLines.size());
                    db.eventLines.push_back(line);
                }
                squadron.historicalSquadron = static_cast<std::int16_t>(db.historicalSquadrons.size());
                db.historicalSquadrons.push_back(record);
            }
            for (int& slot : squadron.roster)
                slot = -1;
            for (int p = 0; p < 12; ++p) {
                PilotRecord pilot{};
                setField(pilot.name, "Pilot " + std::to_string(s) + "-" + std::to_string(p));
                pilot.squadron = s;
                pilot.alive = 1;
                pilot.country = squadron.country;
                pilot.skill = static_cast<std::uint8_t>(p % 11);
                pilot.kills = static_cast<std::uint16_t>(p);
                pilot.missions = static_cast<std::uint16_t>(p * 7);
                pilot.historicalPilot = -1;
                squadron.roster[p] = static_cast<int>(db.pilots.size());
                db.pilots.push_back(pilot);
            }
            squadron.rosterCount = 12;
            db.squadrons.push_back(squadron);
        }
        db.playerPilot = 12;  // first pilot of the first French squadron
        db.year = 1917;
        db.month = 7;
        db.day = 3;
        db.careerSeed = 1917;
    }

    ~Career()
    {
        Configuration::reset();
    }

    testsupport::ScratchFolder scratch;
    std::string folder = scratch.path;
    Database db;
    MissionGenerator generator;
};

Career& career()
{
    static Career instance;
    return instance;
}

void BM_GenerateAndWriteMission(benchmark::State& state)
{
    Career& c = career();
    const zel::String path(templatePath());
    NullBuffer null;
    std::streambuf* previous = std::cerr.rdbuf(&null);
    for (auto _ : state) {
        if (!c.generator.generateMission(path))
            state.SkipWithError("no mission written");
    }
    std::cerr.rdbuf(previous);
}
BENCHMARK(BM_GenerateAndWriteMission)->Unit(benchmark::kMicrosecond);

void BM_CopyTemplatePlainly(benchmark::State& state)
{
    Career& c = career();
    const std::string from = templatePath();
    const std::string to = c.folder + "/rof/data/Missions/Copy.Mission";
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        FILE* in = std::fopen(from.c_str(), "rb");
        FILE* out = std::fopen(to.c_str(), "wb");
        std::size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
            std::fwrite(buffer.data(), 1, n, out);
        std::fclose(in);
        std::fclose(out);
    }
}
BENCHMARK(BM_CopyTemplatePlainly)->Unit(benchmark::kMicrosecond);

// The same copy made as safe as the mission file's write: a temporary file,
// flushed to the disk, renamed over the target. Puts the figure above in
// proportion: most of the difference is the disk, not the generator.
void BM_CopyTemplateSafely(benchmark::State& state)
{
    Career& c = career();
    const std::string from = templatePath();
    const std::string to = c.folder + "/rof/data/Missions/Copy.Mission";
    const std::string temporary = to + ".tmp";
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        FILE* in = std::fopen(from.c_str(), "rb");
        FILE* out = std::fopen(temporary.c_str(), "wb");
        std::size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0)
            std::fwrite(buffer.data(), 1, n, out);
        std::fclose(in);
        std::fflush(out);
        fsync(fileno(out));
        std::fclose(out);
        std::rename(temporary.c_str(), to.c_str());
    }
}
BENCHMARK(BM_CopyTemplateSafely)->Unit(benchmark::kMicrosecond);

void BM_ChooseWarFlight(benchmark::State& state)
{
    Career& c = career();
    delete c.generator.random;
    c.generator.random = new zel::Random(7u);
    for (auto _ : state) {
        c.generator.chooseFlight(false);
        benchmark::DoNotOptimize(c.generator.flights.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChooseWarFlight);

void BM_ChoosePlayerFlight(benchmark::State& state)
{
    Career& c = career();
    delete c.generator.random;
    c.generator.random = new zel::Random(7u);
    for (auto _ : state) {
        c.generator.chooseFlight(true);
        benchmark::DoNotOptimize(c.generator.flights.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChoosePlayerFlight);

} // namespace
