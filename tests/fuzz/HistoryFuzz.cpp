// Fuzz target: the history files of a squadron and of an ace, as a new career
// reads them and as the war applies their lines through to its end. Two
// little-endian bytes give the length of the squadron's file, whose bytes
// follow; the rest is the ace's file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFiles.h"
#include "career/Database.h"
#include "career/Aircraft.h"
#include "career/HistoricalData.h"
#include "career/SquadronSimulator.h"
#include "career/War.h"
#include "foundation/Log.h"
#include "foundation/TickSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzzfiles::ScratchFolder scratch("historyfuzz");
    // One career for every input: its name lists are read once, and its
    // records keep their room from one new career to the next, so an input
    // costs the reading and the war of its own lines, not the growth of some
    // five thousand pilot records.
    static Database& db = *[] {
        zel::Log::disable();
        zel::TickSource::set([]() -> std::uint32_t { return 1000; });
        for (const char* list : {"France_1st", "England_1st", "Germany_1st", "USA_1st", "France_2nd",
                                 "England_2nd", "Germany_2nd", "USA_2nd"})
            fuzzfiles::write(scratch / (std::string("Data/Names/") + list + ".txt"), "Name\r\n");
        fuzzfiles::Inside inside(scratch.path);
        return new Database();
    }();
    const std::string_view bytes = fuzzfiles::bytesOf(data, size);
    const std::size_t squadronSize =
        size < 2 ? 0 : std::min<std::size_t>(size - 2, data[0] | static_cast<std::size_t>(data[1]) << 8);
    const std::string_view squadron = bytes.substr(size < 2 ? size : 2, squadronSize);
    const std::string_view ace = bytes.substr(std::min(size, 2 + squadronSize));
    fuzzfiles::write(scratch / "Data/Historical/Squadrons/501011.txt", squadron);
    fuzzfiles::write(scratch / "Data/Historical/Pilots/Manfred von Richthofen.txt", ace);
    fuzzfiles::Inside inside(scratch.path);

    // Each input draws the same numbers, whatever ran before it and in
    // whichever process: the generators made before main are seeded from the
    // ticks and a value each start draws anew. The new career reads the
    // files; the look-ups read what it read.
    db.random.seed(1000);
    Aircraft::random.seed(1001);
    SquadronSimulator::random.seed(1002);
    Database::instance = &db;
    War::newCareer(db, 2);
    for (const char* type : {"albatrosd3", "fokkerdr1", ""}) {
        HistoricalData::squadronHasAircraft(db, "501011", type);
        HistoricalData::getSquadronSkin(db, "501011", type);
        HistoricalData::pilotHasAircraft(db, 0, type);
        HistoricalData::getPilotSkin(db, 0, type);
    }
    db.year = 1918;
    db.month = 11;
    db.day = 11;
    db.advanceHistory();
    return 0;
}
