#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "foundation/String.h"

namespace zel {

// The level file: one line of comma-separated tokens, a header of keys and
// values, then the character map as one signed byte value per cell with
// "LINEEND" after each row, a checksum and "FILEEND".
class LevelFile {
public:
    struct Numbers {
        int stage = 0;
        int worldDifficulty = 0;
        int difficulty = 0;
        int world = 0;
    };

    // The file's bytes. created is the local time of writing, timestamp the
    // seconds since 1970 at writing.
    static std::string compose(const std::vector<String>& rows, const Numbers& numbers, const std::tm& created,
                               std::int64_t timestamp);

    // Appends the rows that "LINEEND" closes inside data sections to rows and
    // sets stage from the token after "STAGE"; every other header value, the
    // signature and the checksum's value are skipped. True when "CHECKSUM"
    // closed a data section and the map keeps within the map bounds (past
    // them the reading stops with a log line).
    static bool read(const String& text, std::vector<String>& rows, int& stage);
};

} // namespace zel
