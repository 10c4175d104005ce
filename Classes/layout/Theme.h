#pragma once

#include <cstdint>
#include <vector>

#include "foundation/String.h"
#include "layout/TextAreaThemeEntry.h"
#include "layout/WidgetThemeEntry.h"

namespace zel {

// A named set of styling rules, kept in the order they were defined (a later
// rule overrides an earlier one for the same property), plus the background
// and foreground a menu shows with it. Owned by the theme registry.
class Theme {
public:
    explicit Theme(const String& themeName) : name(themeName) {}

    String name;
    std::vector<WidgetThemeEntry> widgetEntries;
    std::vector<TextAreaThemeEntry> textAreaEntries;
    // An image name, or a menu overlay's when the switch is set.
    String backgroundName;
    bool backgroundIsMenuOverlay = false;
    std::int32_t backgroundImageMode = 0;
    String backgroundRasterName;
    String foregroundName;
    bool foregroundIsMenuOverlay = false;
    std::int32_t foregroundImageMode = 0;
    String foregroundRasterName;
};

} // namespace zel
