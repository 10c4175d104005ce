#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "career/CombatReportEntry.h"
#include "career/EntireFile.h"
#include "career/ParsedLogLine.h"
#include "foundation/String.h"
#include "platform/Directory.h"
#include "platform/WholeFile.h"

// Bit masks of 128 bytes of a mission log, made where the log is scanned.
struct LogByteWindow;

// Reads one mission log of the simulator (the "[0]" file and its numbered
// continuations), works out who shot down whom, maps the planes to the career
// pilots of the last generated flight and books the result into the career.
// Created once by the finish-mission screen; the screens reach it through
// instance.
class CombatReport {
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

    // Reads the log with its continuation files and analyses it. False when the
    // base file cannot be read (the report then keeps what it held) or when the
    // log is not a finished mission of the career with a mapped pilot.
    bool loadLog(zel::String fileName);
    // Splits one log line into key/value pairs and appends the record.
    void tokenizeLine(const zel::String& line);
    // Rebuilds the parsed lines and the entries from the lines read; true when
    // the human player finished or died and at least one pilot was mapped.
    bool analyse();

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
    const std::vector<ParsedLogLine>& getParsedLines() const { return parsedLines; }
    const EntireFile& getLog() const;

private:
    // Room for the keys that the events read.
    static constexpr std::size_t eventKeySlots = 16;

    struct LineSpan {
        std::size_t offset;
        std::size_t length;
    };
    // A key's id and which of the event keys it is.
    struct KeyRef {
        std::uint32_t id;
        std::uint32_t event;
    };
    // A recently seen short key, by the code of its bytes as read.
    struct KeySighting {
        std::uint64_t code;
        KeyRef key;
    };

    static bool openLogFile(const zel::String& name, std::optional<zel::WholeFile>& file);
    bool readLogFile(zel::WholeFile& file);
    char* growBytes(std::size_t extra);
    void addAndAnalyseLines(std::size_t from);
    void addLineSpan(std::size_t offset, std::size_t length);
    std::string_view lineText(std::size_t index) const;
    void splitLine(std::size_t offset, std::size_t length);
    void splitGeneralLine(std::size_t offset, std::size_t length);
#if defined(__SIZEOF_INT128__)
    bool splitPlainLine(std::size_t offset, std::size_t length, const LogByteWindow& window);
#endif
    void splitQuotedLine(std::size_t offset, std::size_t length);
    std::size_t copyToEnd(std::string_view text);
    void addWord(std::string_view word, std::size_t colonAt, bool hasBlank, bool hasParen);
    void addPair(KeyRef key, std::string_view value, unsigned& events);
    KeyRef keyId(const char* key, std::size_t size);
    KeyRef keyIdOfShort(std::uint64_t code, std::string_view lower);
    KeyRef keyIdOfLong(std::string_view key);
    std::uint32_t newKeyId(std::string_view key);
    void forgetKeys();
    void applyLineEvent();
    void applyEvent(std::uint64_t atype);
    void beginAnalysis();
    bool finishAnalysis();
    void dumpEntries(std::string& report) const;
    int mapToCareerPilots(std::string& report);
    int findCrewOwner(int id) const;
    void noteId(int id);
    bool mayHoldId(int id) const;

    // The log's name, and its lines as an EntireFile once someone asks for them.
    mutable EntireFile log;
    // The log's bytes (line ends included) with the copies that splitting
    // made after each file's lines, then the pairs of the lines. The log's
    // bytes end at logEnd; an analysis of the lines read makes its copies
    // from there.
    ParsedLogLine::Texts texts;
    std::size_t logEnd = 0;
    std::vector<LineSpan> lines;
    std::vector<ParsedLogLine> parsedLines;
    std::vector<CombatReportEntry> entries;
    // Every key seen, lower-cased, to its id; the sightings answer the
    // usual short keys without building a string.
    std::map<std::string, std::uint32_t, std::less<>> keyIds;
    std::array<KeySighting, 256> keySightings;
    // Per key id, which of the event keys it is.
    std::vector<std::uint8_t> keyEvents;
    // The values of the event keys in the line split last, by the key's
    // number, as found while splitting it; a bit of lineEvents per key found.
    // Starts and sizes apart: they are written apart, and a view read back
    // whole from two halves just written waits for both.
    unsigned lineEvents = 0;
    std::array<const char*, eventKeySlots> lineEventStarts{};
    std::array<std::size_t, eventKeySlots> lineEventSizes{};
    // Every child object seen (crew, turrets, gunners) to the entry of its plane.
    std::map<int, int> crewOwners;
    // One bit per hash of every plane and crew id the entries held since the
    // analysis began: most events name ground objects and bullets, which a
    // clear bit answers without walking the entries.
    std::array<std::uint64_t, 64> idFilter{};
    std::set<zel::String> bookedLogs;
    // The words of a line with quotes, kept between lines to save allocations.
    std::vector<std::string> wordBuffer;
};
