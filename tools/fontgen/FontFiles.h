#pragma once

#include "FontBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fontgen {

// Writes the whole file, checking the write and the close; a failure removes the
// partial file so no half-written font is left behind to be committed.
bool writeBinaryFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

// The description file beside the font. Generated metrics need no corrections, so it
// only states the neutral character spacing.
std::string descriptionFileText();

// folder/<page name> for every page, folder/baseName.cfg and folder/baseName.fnt; on a
// failure none of them is left.
bool writeFontFiles(const BuiltFont& built, const std::string& folder, const std::string& baseName,
                    std::string& error);

}  // namespace fontgen
