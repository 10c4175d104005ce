#pragma once

#include <string>

#include "toolrun/Stage.h"

// The records a stage holds (see Stage), as the writer gives them and reads
// them back: words, each ended by a zero byte, which no name or path holds.
// A part of the first form, which knew the file made for a name by its
// identity alone, is read too.
class StageRecord {
public:
    static std::string ofPart(const Stage::Part& part);
    // False for one that is not whole, or of no form this writer gives.
    static bool readPart(const std::string& text, Stage::Part& part);
};
