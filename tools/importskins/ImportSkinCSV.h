#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "career/EntireFile.h"
#include "career/EventLineRecord.h"
#include "career/HistoricalPilotRecord.h"
#include "career/HistoricalSquadronRecord.h"
#include "foundation/String.h"
#include "importskins/PilotIndex.h"

// Authoring tool: turns a skins table (one CSV row per skin) into event lines
// appended to "Data/Historical/Pilots/<name>.txt" and
// "Data/Historical/Squadrons/<id>.txt" below the current folder. The whole
// import runs in the constructor; nothing of the career database is touched.
// Every file takes its lines or none does: a table that cannot be read, a
// file or folder that cannot be written, a file that would hold more lines
// than the program reads of one leaves them all as they were, and getError
// says why.
class ImportSkinCSV {
public:
    using Row = std::vector<zel::String>;

    explicit ImportSkinCSV(const zel::String& tableName);
    virtual ~ImportSkinCSV();

    void loadTable(zel::String fileName);
    void parseRows(const zel::String& text, std::vector<Row>& rows);
    void process();

    // Keeps letters, blanks, points and hyphens, folds the Latin-1 umlauts,
    // e acute and sharp s to ASCII, and reports every other character (the
    // table is Latin-1) on standard error.
    zel::String checkName(zel::String name);
    zel::String getLastNamePart(zel::String name);
    bool hasLastNamePart(zel::String name);
    zel::String getFamilyName(zel::String name);
    bool isSamePilot(zel::String a, zel::String b);
    // What PilotIndex finds a name by, for a name hasLastNamePart takes.
    PilotIndex::Key pilotKey(const zel::String& name);
    zel::String chooseBetterName(zel::String a, zel::String b);

    // Empty while nothing has failed.
    const std::string& getError() const { return error; }

    EntireFile table;
    std::vector<Row> rows;
    std::vector<HistoricalSquadronRecord> historicalSquadrons;
    std::vector<HistoricalPilotRecord> historicalPilots;
    std::vector<EventLineRecord> eventLines;

private:
    // A record's lines are held here, not in its slots, which hold only as
    // many as the program reads of a file: the bound is checked on the whole
    // file, with the lines it already has.
    using Lines = std::vector<std::int32_t>;

    void appendLine(Lines& lineIndices, const zel::String& text);
    void writeFile(const zel::String& path, const Lines& lineIndices);
    void checkLineCounts();

    std::vector<Lines> squadronLines;
    std::vector<Lines> pilotLines;
    std::unordered_map<std::string, std::size_t> squadronById;
    PilotIndex pilotIndex;
    // Each file's name and its whole new text, written together at the end.
    std::vector<std::pair<std::string, std::string>> pending;
    std::unordered_map<std::string, std::size_t> pendingByPath;
    std::string error;
};
