#pragma once

#include "foundation/String.h"

// A pilot's line on the squadron roster and the top aces: the name, the
// player's marker and the kills, with " RIP" for a dead pilot where asked,
// shown in plain capitals. The name is the code page's, read from the save:
// what the fonts lack in it shows as DrawnText shows it.
class PilotLine {
public:
    static zel::String make(const zel::String& name, bool player, int kills, bool markDead);

    // ASCII letters and every ISO 8859-1 letter as plain capitals: "é" as
    // "E", "Æ" as "AE", "ß" as "SS". The fonts have the accented capitals, but
    // the lines are set in plain ones. Every other byte stays.
    static zel::String plainCapitals(const zel::String& text);
};
