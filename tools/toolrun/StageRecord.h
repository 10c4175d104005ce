#pragma once

#include <functional>
#include <string>
#include <vector>

#include "toolrun/Stage.h"

// The records a stage holds (see Stage), as the writer gives them and reads
// them back: words, each ended by a zero byte, which no name or path holds.
// A part of the first form, which knew the file made for a name by its
// identity alone, is read too.
class StageRecord {
public:
    static std::string ofPart(const Stage::Part& part);
    // False for one that is not whole, or of no form this writer gives: one
    // that names a file, or a folder that follows its set, twice is none.
    static bool readPart(const std::string& text, Stage::Part& part);
    // The names a stage is made for, written before any file is put in it.
    static std::string ofPlan(const std::vector<std::string>& names);
    // Each name is handed on as it is read, none kept: a plan may name far
    // more than a stage holds.
    static bool readPlan(const std::string& text, const std::function<void(const std::string&)>& name);
};
