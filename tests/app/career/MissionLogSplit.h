#pragma once

#include <string>
#include <utility>
#include <vector>

#include "career/MissionLogReader.h"

// What a mission log reader hands over, as plain values to compare reads by.
namespace logsplit {

using Fields = MissionLogReader::EventFields;

// Each line's event fields as the listener is handed them: every key's
// value, number and code, or "-" when the line lacks the key.
class FieldRecorder : public MissionLogReader::Listener {
public:
    void beginLines() override { lines.clear(); }
    void takeLine(const Fields& fields) override
    {
        std::string line;
        for (int k = Fields::other + 1; k < Fields::keyCount; ++k) {
            const auto key = static_cast<Fields::Key>(k);
            if (!fields.has(key)) {
                line += "- ";
                continue;
            }
            line += "[" + std::string(fields[key]) + "]=" + std::to_string(fields.number(key)) + "/" +
                    std::to_string(fields.code(key)) + " ";
        }
        lines.push_back(line);
    }

    std::vector<std::string> lines;
};

using Pairs = std::vector<std::vector<std::pair<std::string, std::string>>>;

// Everything a read hands over: the log's lines, each record's pairs and
// each line's event fields.
struct Split {
    std::vector<std::string> lines;
    Pairs pairs;
    std::vector<std::string> fields;

    bool operator==(const Split& other) const
    {
        return lines == other.lines && pairs == other.pairs && fields == other.fields;
    }
};

inline Pairs pairsOf(const MissionLogReader& reader)
{
    Pairs pairs;
    for (const ParsedLogLine& record : reader.getParsedLines()) {
        pairs.emplace_back();
        for (std::size_t i = 0; i < record.keys.size(); ++i)
            pairs.back().emplace_back(record.keys[i].getText(), record.values[i].getText());
    }
    return pairs;
}

inline Split splitOf(const MissionLogReader& reader, const FieldRecorder& recorder)
{
    Split split;
    EntireFile log = reader.getLog();
    for (int i = 0; i < log.getLineCount(); ++i)
        split.lines.push_back(log.getLine(i).getText());
    split.pairs = pairsOf(reader);
    split.fields = recorder.lines;
    return split;
}

} // namespace logsplit
