#include "screens/SettingsSwitch.h"

#include "menu/HandledMenuExtension.h"
#include "platform/Preferences.h"
#include "widgets/Widget.h"

bool SettingsSwitch::isOn(const zel::String& key)
{
    return zel::Preferences::get(key, "1").toInt() != 0;
}

zel::String SettingsSwitch::describe(const zel::String& label, const zel::String& key)
{
    return label + (isOn(key) ? "On" : "Off");
}

void SettingsSwitch::toggle(const zel::String&) {}

void SettingsSwitch::showAircraft(zel::HandledMenuExtension&, int) {}

void SettingsSwitch::toggleAircraft(zel::HandledMenuExtension&, zel::Widget*, int) {}
