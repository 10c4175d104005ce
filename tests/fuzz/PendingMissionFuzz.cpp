// Fuzz target: the mission kept beside the save ("Saves/pendingmission.txt"),
// as a career continued after a restart reads it back. A mission given back
// is kept again at once and must read back the same: its flight and the log
// listing taken before it; its booking saved, the file names its log. A refused file is never replaced unseen: every
// other one is written over at once and must be found kept aside, byte for
// byte; the rest leave their refusal standing while the next input takes the
// same name. A file read well is never set aside.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "FuzzCareer.h"
#include "FuzzFiles.h"
#include "career/PendingMission.h"
#include "support/Files.h"

namespace {

bool sameFlights(const std::vector<FlightEntry>& a, const std::vector<FlightEntry>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].pilot != b[i].pilot || a[i].name != b[i].name || a[i].country != b[i].country ||
            a[i].skill != b[i].skill || a[i].kills != b[i].kills || a[i].missions != b[i].missions ||
            a[i].squadron != b[i].squadron || a[i].historicalPilot != b[i].historicalPilot ||
            a[i].aircraftType != b[i].aircraftType)
            return false;
    return true;
}

std::vector<std::string> namesOf(const zel::Directory& listing)
{
    std::vector<std::string> names;
    for (unsigned i = 0; i < listing.getCount(); ++i)
        names.push_back(listing.getName(i).getText());
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzzfiles::ScratchFolder scratch("pendingfuzz");
    static Database& db = *[] {
        zel::Log::disable();
        if (::setenv("APPDATA", (scratch / "appdata").c_str(), 1) != 0)
            std::abort();
        Database* career = new Database();
        fuzzcareer::smallCareer(*career);
        return career;
    }();
    static MissionGenerator generator;
    static const std::string file = scratch / "appdata/Vorn/Saves/pendingmission.txt";
    static const std::string aside = file + ".refused";

    Database::instance = &db;
    generator.flights.clear();
    generator.logFolderBefore.clear();
    const std::string_view bytes = fuzzfiles::bytesOf(data, size);
    fuzzfiles::write(file, bytes);
    const PendingMission::Outcome outcome = generator.restorePending(db);
    if (outcome == PendingMission::Outcome::unreadable && size % 2 == 1) {
        if (!generator.storePending(db))
            std::abort();
        if (testsupport::readFile(aside) != bytes)
            __builtin_trap();
        // One copy at a time: the folder stays as small as the first input found it.
        ::unlink(aside.c_str());
        return 0;
    }
    if (outcome != PendingMission::Outcome::resumed)
        return 0;

    const std::vector<FlightEntry> flights = generator.flights;
    const std::vector<std::string> logs = namesOf(generator.logFolderBefore);
    if (!generator.storePending(db))
        std::abort();
    if (testsupport::pathExists(aside))
        __builtin_trap();
    generator.flights.clear();
    generator.logFolderBefore.clear();
    if (generator.restorePending(db) != PendingMission::Outcome::resumed ||
        !sameFlights(generator.flights, flights) || namesOf(generator.logFolderBefore) != logs)
        __builtin_trap();
    // Given back, flown, and its booking saved: the file names the log and
    // still reads as the same mission.
    if (PendingMission::giveBack(db).kind != PendingMission::Back::given)
        __builtin_trap();
    const std::string log = "missionReport(fuzz)[0].txt";
    PendingMission::noteBooked(db, generator.flights, log);
    if (!PendingMission::waitsForSave(db))
        __builtin_trap();
    if (!PendingMission::markSaved(db))
        std::abort();
    if (testsupport::readFile(file).find("\nsaved " + log + "\n") == std::string::npos ||
        generator.restorePending(db) != PendingMission::Outcome::resumed || !sameFlights(generator.flights, flights))
        __builtin_trap();
    return 0;
}
