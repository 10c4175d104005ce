/*
 * Shows and flips two map preferences through one table that ties a button to its preference key
 * and label. An event flips the key of the matching button and then calls reset, which writes both
 * texts again, so they follow the new state.
 */
#include "screens/MenuConfigurationMaps.h"

#include "screens/SettingsSwitch.h"
#include "widgets/Widget.h"

namespace {

struct MapSwitch {
    const char* button;
    const char* key;
    const char* label;
};

const MapSwitch mapSwitches[] = {
    {"menuButton1", "mapWestern", "Western Front: "},
    {"menuButton2", "mapChannel", "The Channel: "},
};

} // namespace

MenuConfigurationMaps::MenuConfigurationMaps()
    : zel::HandledMenuExtension("MenuConfigurationMaps")
{
}

MenuConfigurationMaps::~MenuConfigurationMaps() = default;

void MenuConfigurationMaps::reset()
{
    for (const MapSwitch& map : mapSwitches) {
        // A button the menu lacks is passed over, and the other still gets its text.
        if (zel::Widget* button = getWidget(map.button))
            button->setText(SettingsSwitch::describe(map.label, map.key));
    }
}

void MenuConfigurationMaps::onEvent(zel::Widget* widget, int)
{
    if (widget != nullptr) {
        const zel::String name = widget->getName();
        for (const MapSwitch& map : mapSwitches) {
            if (name != map.button)
                continue;
            SettingsSwitch::toggle(*this, map.key);
            widget->reset();
        }
    }
    // Virtual on purpose: every event of the menu rewrites both texts.
    reset();
}
