#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "career/EntireFile.h"
#include "career/EventLineRecord.h"
#include "career/HistoricalPilotRecord.h"
#include "career/HistoricalSquadronRecord.h"
#include "foundation/String.h"

// Authoring tool: turns a skins table (one CSV row per skin) into event lines
// appended to "Data/Historical/Pilots/<name>.txt" and
// "Data/Historical/Squadrons/<id>.txt" below the current folder. The whole
// import runs in the constructor; nothing of the career database is touched.
// Every file takes its lines or none does: a table that cannot be read, a
// file or folder that cannot be written leaves them all as they were, and
// getError says why.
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
    zel::String chooseBetterName(zel::String a, zel::String b);

    // Empty while nothing has failed.
    const std::string& getError() const { return error; }

    EntireFile table;
    std::vector<Row> rows;
    std::vector<HistoricalSquadronRecord> historicalSquadrons;
    std::vector<HistoricalPilotRecord> historicalPilots;
    std::vector<EventLineRecord> eventLines;

private:
    void appendLine(std::int32_t* lineIndices, const zel::String& text);
    void writeFile(const zel::String& path, const std::int32_t* lineIndices);

    // Each file's name and its whole new text, written together at the end.
    std::vector<std::pair<std::string, std::string>> pending;
    std::string error;
};
