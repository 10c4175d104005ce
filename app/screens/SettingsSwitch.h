#pragma once

#include <cstddef>

#include "foundation/String.h"

namespace zel {
class HandledMenuExtension;
class Widget;
}

// An on/off switch of the settings screens: a preference holding a decimal
// integer, "1" (on) when nothing is stored, off only when it reads as 0. The
// map placement and the mission generator read the same keys the same way.
class SettingsSwitch {
public:
    static bool isOn(const zel::String& key);
    // label + "On" or "Off".
    static zel::String describe(const zel::String& label, const zel::String& key);
    // Stores 1 minus the stored value. When the settings file cannot take it
    // now (another copy holds the folder, a full disk), the switch holds in
    // this window until a later write of the settings keeps it, and the
    // screen's widget "note" says so and why.
    static void toggle(zel::HandledMenuExtension& screen, const zel::String& key);

    // The aircraft buttons "item1" to "item12" for table entries first to
    // first + 11. Both do nothing, with an error logged under the screen's
    // menu name, unless both aircraft tables hold all their entries.
    static void showAircraft(zel::HandledMenuExtension& screen, int first);
    static void toggleAircraft(zel::HandledMenuExtension& screen, zel::Widget* widget, int first);

    static constexpr int aircraftButtons = 12;
    static constexpr std::size_t aircraftEntries = 24;
};
