#pragma once

#include "FontBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

class OutputFiles;

namespace fontgen {

// The description file beside the font. Generated metrics need no corrections, so it
// only states the neutral character spacing.
std::string descriptionFileText();

// Adds folder/<page name> for every page, folder/baseName.cfg and folder/baseName.fnt to
// the files to write, which are then written all or none; false, with the reason, when a
// page cannot be encoded.
bool addFontFiles(const BuiltFont& built, const std::string& folder, const std::string& baseName, OutputFiles& out,
                  std::string& error);

}  // namespace fontgen
