/*
 * Adds up a text's line widths over the given fonts, which it never deletes, and keeps the largest
 * sum; linesOf turns a file into a list to choose from.
 */
#include "WidestValues.h"

#include <utility>

#include "TextFit.h"
#include "career/EntireFile.h"
#include "screens/PilotLine.h"

WidestValues::WidestValues(std::vector<zel::Font*> programFonts)
    : fonts(std::move(programFonts))
{
}

std::string WidestValues::of(const std::vector<std::string>& values, bool capitals) const
{
    std::string best;
    int widest = -1;
    for (const std::string& value : values) {
        const std::string shown = capitals ? PilotLine::plainCapitals(zel::String(value)).getText() : value;
        const int width = measure(shown);
        // Strictly greater: of equal sums the first wins, and the start at -1 lets a first value
        // of width 0 win too.
        if (width > widest) {
            widest = width;
            best = shown;
        }
    }
    return best;
}

int WidestValues::measure(const std::string& text) const
{
    int sum = 0;
    for (zel::Font* font : fonts)
        sum += TextFit::width(font, text);
    return sum;
}

std::vector<std::string> WidestValues::linesOf(EntireFile& file)
{
    std::vector<std::string> lines;
    for (int i = 0; i < file.getLineCount(); ++i)
        lines.push_back(file.getLine(i).getText());
    return lines;
}
