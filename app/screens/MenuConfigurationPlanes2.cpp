/*
 * Leaves the page's work to SettingsSwitch with firstEntry, 12, the offset that sets which
 * aircraft the buttons show and toggle. Toggling comes before the redraw.
 */
#include "screens/MenuConfigurationPlanes2.h"

#include "screens/SettingsSwitch.h"

MenuConfigurationPlanes2::MenuConfigurationPlanes2()
    : zel::HandledMenuExtension("MenuConfigurationPlanes2")
{
}

MenuConfigurationPlanes2::~MenuConfigurationPlanes2() = default;

void MenuConfigurationPlanes2::reset()
{
    SettingsSwitch::showAircraft(*this, firstEntry);
}

void MenuConfigurationPlanes2::onEvent(zel::Widget* widget, int)
{
    SettingsSwitch::toggleAircraft(*this, widget, firstEntry);
    // Virtual on purpose: every event rewrites the twelve texts.
    reset();
}
