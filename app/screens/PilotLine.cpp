#include "screens/PilotLine.h"

#include <string>

#include "foundation/DrawnText.h"

namespace {

// The plain capitals of the ISO 8859-1 bytes 0xC0 to 0xFF, in byte order;
// nullptr where the byte is no letter (the multiplication and division signs).
const char* const latinCapitals[64] = {
    "A", "A", "A", "A", "A", "A", "AE", "C",  // C0-C7
    "E", "E", "E", "E", "I", "I", "I",  "I",  // C8-CF
    "D", "N", "O", "O", "O", "O", "O",  nullptr,  // D0-D7
    "O", "U", "U", "U", "U", "Y", "TH", "SS", // D8-DF
    "A", "A", "A", "A", "A", "A", "AE", "C",  // E0-E7
    "E", "E", "E", "E", "I", "I", "I",  "I",  // E8-EF
    "D", "N", "O", "O", "O", "O", "O",  nullptr,  // F0-F7
    "O", "U", "U", "U", "U", "Y", "TH", "Y",  // F8-FF
};

} // namespace

zel::String PilotLine::make(const zel::String& name, bool player, int kills, bool markDead)
{
    zel::String line = name;
    if (player)
        line += " (you!)";
    line = line + ": " + kills;
    if (markDead)
        line += " RIP";
    // Escaped once in capitals: an escape's letters are part of it.
    return zel::String(zel::DrawnText::ofCodePageText(plainCapitals(line).getText()));
}

zel::String PilotLine::plainCapitals(const zel::String& text)
{
    std::string shown;
    shown.reserve(text.getText().size());
    for (const char c : text.getText()) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 'a' && byte <= 'z')
            shown += static_cast<char>(byte - 'a' + 'A');
        else if (byte == 0xAA)  // feminine ordinal
            shown += 'A';
        else if (byte == 0xB5)  // micro sign, a Greek mu
            shown += 'M';
        else if (byte == 0xBA)  // masculine ordinal
            shown += 'O';
        else if (byte >= 0xC0 && latinCapitals[byte - 0xC0] != nullptr)
            shown += latinCapitals[byte - 0xC0];
        else
            shown += c;
    }
    return zel::String(shown);
}
