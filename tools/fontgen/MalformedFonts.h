#pragma once

#include "BmFont.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fontgen {

struct MalformedFont {
    std::string kind;         // also the file name without ".fnt"
    std::string description;  // what is wrong, for the listing
    std::vector<uint8_t> bytes;
};

// Variants of a well-formed font, each broken in exactly one way, for the font
// reader's tests. The valid font needs at least one page and two char records; when
// it has no kerning pairs, one is added so the kerning block can be cut. Anything the
// variants do not break stays as in the valid font, page names included, so the
// valid font's pages serve them all.
std::vector<MalformedFont> makeMalformedFonts(const BmFont& valid, std::string& error);

}  // namespace fontgen
