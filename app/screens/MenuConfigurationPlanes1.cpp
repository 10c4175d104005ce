/*
 * Leaves the page's work to SettingsSwitch, passing firstEntry, 0, to both helpers. An event
 * toggles first and redraws after, so the texts show the new state.
 */
#include "screens/MenuConfigurationPlanes1.h"

#include "screens/SettingsSwitch.h"

MenuConfigurationPlanes1::MenuConfigurationPlanes1()
    : zel::HandledMenuExtension("MenuConfigurationPlanes1")
{
}

MenuConfigurationPlanes1::~MenuConfigurationPlanes1() = default;

void MenuConfigurationPlanes1::reset()
{
    SettingsSwitch::showAircraft(*this, firstEntry);
}

void MenuConfigurationPlanes1::onEvent(zel::Widget* widget, int)
{
    SettingsSwitch::toggleAircraft(*this, widget, firstEntry);
    // Virtual on purpose: every event rewrites the twelve texts.
    reset();
}
