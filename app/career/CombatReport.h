#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "career/CombatReportEntry.h"
#include "career/EntireFile.h"
#include "career/FlightEntry.h"
#include "career/MissionLogReader.h"
#include "career/ParsedLogLine.h"
#include "foundation/Log.h"
#include "foundation/String.h"

// The game's rules over one mission log of the simulator: works out who shot
// down whom from the events of its lines, maps the planes to the career
// pilots of the last generated flight and books the result into the career.
// The log itself is read and split by a MissionLogReader. The finish-mission
// screen keeps one for the whole run and hands it to the combat report screen.
class CombatReport : private MissionLogReader::Listener {
public:
    // The planes are mapped to the flight given, which must outlive the
    // report: the mission generator's, whose flight is the one last written.
    // Without one nobody is mapped.
    explicit CombatReport(const std::vector<FlightEntry>* flight);
    virtual ~CombatReport();

    CombatReport(const CombatReport&) = delete;
    CombatReport& operator=(const CombatReport&) = delete;

    // Above it a pilot's wounds are deadly.
    static constexpr float deadlyInjury = 0.977f;

    // Reads the log with its continuation files and analyses it. False when
    // the base file cannot be read (the report then keeps what it held), when
    // a continuation changed while the log was read, or when the log is not a
    // finished mission of the career with a mapped pilot.
    bool loadLog(zel::String fileName);
    // The same, of the files as the stamp of that name saw them.
    bool loadLog(const zel::String& fileName, const MissionLogFiles::Stamp& stamp);
    // Splits one log line into key/value pairs and appends the record.
    void tokenizeLine(const zel::String& line);
    // Rebuilds the parsed lines and the entries from the lines read; true when
    // the human player finished or died and at least one pilot was mapped.
    bool analyse();
    // True when the last log loaded told a finished mission none of whose
    // pilots flew the flight last written.
    bool mappedNobody() const { return unmapped; }

    // Index of the first entry with the id as plane or crew id, plane first; -1 none.
    int findEntry(int id) const;
    // True when the first entry holding the id holds it as crew id only.
    bool isPilotId(int id) const;

    // Adds kills, one mission and death to the mapped career pilots. True when
    // any entry has a career pilot. A log among the last booked is refused.
    bool applyToDatabase();
    // True while the log of that base file is among the last booked.
    bool hasBooked(const zel::String& fileName) const;
    // Empties the log, the parsed lines and the entries; the booked logs stay known.
    void clear();

    static zel::String nameBeforeSlash(const zel::String& text);

    // Read by the combat report screen; refer to each other by position.
    const std::vector<CombatReportEntry>& getEntries() const { return entries; }
    const std::vector<ParsedLogLine>& getParsedLines() const { return reader.getParsedLines(); }
    const EntireFile& getLog() const { return reader.getLog(); }

private:
    // One bit per hash of every plane and crew id the entries held since the
    // analysis began: most events name ground objects and bullets, which a
    // clear bit answers without a look-up. A set bit may be another id's.
    class IdFilter {
    public:
        void add(int id);
        bool mayHold(int id) const;
        void clear() { bits.fill(0); }

    private:
        static std::uint32_t bitOf(int id);
        std::array<std::uint64_t, 64> bits{};
    };

    // The entries by the ids they hold, in one open-addressed table: every
    // event looks its ids up, and in a log of a hundred thousand planes a
    // tree or a chained table would cost a cache miss per level or node.
    class IdIndex {
    public:
        struct Holders {
            int plane = -1;      // the entry whose plane id it is (they are unique)
            int body = -1;       // the first entry that has it as body id
            int bodies = 0;      // how many entries have it as body id
            int crewOwner = -1;  // the entry of the plane a child object of this id was spawned for
        };

        const Holders* find(int id) const;
        // The holders of the id, made empty when it has none yet.
        Holders& at(int id);
        void addBody(int id, int entry);
        void removeBody(int id, int entry);
        void clear();

    private:
        struct Slot {
            std::int64_t key;
            Holders holders;
        };
        static constexpr std::int64_t emptyKey = INT64_MIN;

        std::size_t slotOf(int id) const;
        void grow();

        std::vector<Slot> slots;
        std::size_t used = 0;
        // (id, entry) for every body id that more than one entry has, so that
        // the first holder is known again when one of them lets it go.
        std::set<std::pair<int, int>> sharedBodies;
    };

    void beginLines() override;
    void takeLine(const MissionLogReader::EventFields& fields) override;
    void applyEvent(std::uint64_t atype, const MissionLogReader::EventFields& fields);
    void creditShooter(int target, int shooter, bool guessed);
    static bool died(const CombatReportEntry& entry);
    bool finishAnalysis();
    void dumpEntries(zel::Log::Lines& report) const;
    int mapToCareerPilots(zel::Log::Lines& report);
    const IdIndex::Holders* holdersOf(int id) const;
    int findCrewOwner(int id) const;
    void setBodyId(int entry, int id);
    void clearEntries();

    const std::vector<FlightEntry>* flight;
    MissionLogReader reader;
    std::vector<CombatReportEntry> entries;
    IdIndex ids;
    IdFilter idFilter;
    // The logs booked last, the newest at the back. Only a log of the mission
    // written last can be found new again (that mission comes back from
    // beside the save with the listing taken before it), and one log is
    // booked a mission: a few are remembered, not every log of the run.
    static constexpr std::size_t rememberedLogs = 8;
    std::vector<zel::String> bookedLogs;
    bool unmapped = false;
};
