#pragma once

#include "menu/HandledMenuExtension.h"

// The two map switches, "mapWestern" on "menuButton1" and "mapChannel" on
// "menuButton2". The preference store is the only state.
class MenuConfigurationMaps : public zel::HandledMenuExtension {
public:
    MenuConfigurationMaps();
    ~MenuConfigurationMaps() override;

    void reset() override;
    void onEvent(zel::Widget* widget, int kind) override;
};
