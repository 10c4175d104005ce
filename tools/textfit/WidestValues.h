#pragma once

#include <string>
#include <vector>

class EntireFile;

namespace zel {
class Font;
}

// Picks, of a list of texts a screen may show, the one that takes the most
// room: the widest summed over the program's fonts, so that one pick serves
// every box whatever its font.
class WidestValues {
public:
    explicit WidestValues(std::vector<zel::Font*> fonts);

    // The widest value as given, or in plain capitals as the pilot lists show
    // names, then returned in that form. Empty for an empty list.
    std::string of(const std::vector<std::string>& values, bool capitals) const;
    int measure(const std::string& text) const;

    static std::vector<std::string> linesOf(EntireFile& file);

private:
    std::vector<zel::Font*> fonts;
};
