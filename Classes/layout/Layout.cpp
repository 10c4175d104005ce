/*
 * Destroying a layout deletes the widget and text-area definitions its maps point to; the raster
 * is not owned and stays.
 */
#include "layout/Layout.h"

#include "layout/TextAreaDefinition.h"
#include "layout/WidgetDefinition.h"

namespace zel {

Layout::Layout(const String& layoutName) : name(layoutName) {}

Layout::~Layout()
{
    for (auto& entry : widgetDefinitions)
        delete entry.second;
    widgetDefinitions.clear();
    for (auto& entry : textAreaDefinitions)
        delete entry.second;
    textAreaDefinitions.clear();
}

} // namespace zel
