#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "career/CombatReportEntry.h"
#include "career/EntireFile.h"
#include "career/MissionLogReader.h"
#include "career/ParsedLogLine.h"
#include "foundation/String.h"
#include "platform/Directory.h"

// The game's rules over one mission log of the simulator: works out who shot
// down whom from the events of its lines, maps the planes to the career
// pilots of the last generated flight and books the result into the career.
// The log itself is read and split by a MissionLogReader. Created once by the
// finish-mission screen; the screens reach it through instance.
class CombatReport : private MissionLogReader::Listener {
public:
    CombatReport();
    virtual ~CombatReport();

    CombatReport(const CombatReport&) = delete;
    CombatReport& operator=(const CombatReport&) = delete;

    static CombatReport* instance;

    // The log folder as listed when the mission was generated, and now. Only
    // the screens read and write them.
    static zel::Directory logFolderBefore;
    static zel::Directory logFolderNow;

    // Reads the log with its continuation files and analyses it. False when
    // the base file cannot be read (the report then keeps what it held) or when
    // the log is not a finished mission of the career with a mapped pilot.
    bool loadLog(zel::String fileName);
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
    // any entry has a career pilot. A log already booked is refused.
    bool applyToDatabase();
    // True once the log of that base file was booked into the career.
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
    // clear bit answers without walking the entries. A set bit may be another
    // id's, so the entries are walked then.
    class IdFilter {
    public:
        void add(int id);
        bool mayHold(int id) const;
        void clear() { bits.fill(0); }

    private:
        static std::uint32_t bitOf(int id);
        std::array<std::uint64_t, 64> bits{};
    };

    void beginLines() override;
    void takeLine(const MissionLogReader::EventFields& fields) override;
    void applyEvent(std::uint64_t atype, const MissionLogReader::EventFields& fields);
    bool finishAnalysis();
    void dumpEntries(std::string& report) const;
    int mapToCareerPilots(std::string& report);
    int findCrewOwner(int id) const;
    void setBodyId(int entry, int id);
    void clearEntries();

    MissionLogReader reader;
    std::vector<CombatReportEntry> entries;
    // The entries by their ids, so that a log of many planes is not walked
    // once per event: each plane's id to its entry (they are unique), and
    // (body id, entry) for the current body of every entry that has one.
    std::unordered_map<int, int> entryOfPlane;
    std::set<std::pair<int, int>> entriesOfBody;
    // Every child object seen (crew, turrets, gunners) to the entry of its plane.
    std::map<int, int> crewOwners;
    IdFilter idFilter;
    std::set<zel::String> bookedLogs;
    bool unmapped = false;
};
