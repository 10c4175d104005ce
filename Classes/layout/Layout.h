#pragma once

#include <map>
#include <vector>

#include "foundation/String.h"

namespace zel {

class Raster;
class TextAreaDefinition;
class WidgetDefinition;

// A named layout: its widget and text-area definitions by name and the fonts
// its elements fall back to. Owned by the layout registry; owns its
// definitions.
class Layout {
public:
    explicit Layout(const String& name);
    ~Layout();

    Layout(const Layout&) = delete;
    Layout& operator=(const Layout&) = delete;

    String name;
    std::map<String, WidgetDefinition*> widgetDefinitions;
    std::map<String, TextAreaDefinition*> textAreaDefinitions;
    // Font index 0; fonts[k - 1] holds index k.
    String font;
    std::vector<String> fonts;
    Raster* raster = nullptr;
};

} // namespace zel
