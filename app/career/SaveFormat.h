#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "career/EventLineRecord.h"
#include "career/HistoricalPilotRecord.h"
#include "career/HistoricalSquadronRecord.h"
#include "career/PilotRecord.h"
#include "career/SquadronRecord.h"
#include "foundation/String.h"

class Database;
class SaveFile;
class SaveImage;

// The save's format: a raw image of a career's records in the machine's byte
// order, behind a signature and a version. A career is written as it stands
// and read back only whole and valid (SaveCheck).
class SaveFormat {
public:
    // Everything loaded from a save before it may replace the career.
    struct Contents {
        std::int32_t header[7] = {};
        std::vector<SquadronRecord> squadrons;
        std::vector<PilotRecord> pilots;
        std::vector<EventLineRecord> eventLines;
        std::vector<HistoricalSquadronRecord> historicalSquadrons;
        std::vector<HistoricalPilotRecord> historicalPilots;
        std::int32_t invitation[4] = {};
    };

    // Whether a save of the career would load; the reason where not.
    static bool storable(const Database& db, std::string& reason);
    // The whole save of the career, laid out in memory to be written in one
    // go; the career keeps the block, so that the next store knows its own
    // save again by its bytes.
    static std::shared_ptr<const SaveImage> write(const Database& db);
    // Parses and validates the whole file; the contents are usable only when
    // true. A refusal is logged under the name given.
    static bool read(const SaveFile& file, const zel::String& name, Contents& save);
    // The career's records replaced by those read, moved out of save.
    static void replaceRecords(Database& db, Contents& save);
};
