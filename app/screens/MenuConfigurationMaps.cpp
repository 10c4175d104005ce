#include "screens/MenuConfigurationMaps.h"

MenuConfigurationMaps::MenuConfigurationMaps()
    : zel::HandledMenuExtension("MenuConfigurationMaps")
{
}

MenuConfigurationMaps::~MenuConfigurationMaps() = default;

void MenuConfigurationMaps::reset() {}

void MenuConfigurationMaps::onEvent(zel::Widget*, int) {}
