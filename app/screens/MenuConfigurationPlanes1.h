#pragma once

#include "menu/HandledMenuExtension.h"

// Switches of the Entente types, aircraft table entries 0 to 11, on buttons "item1" to "item12".
class MenuConfigurationPlanes1 : public zel::HandledMenuExtension {
public:
    MenuConfigurationPlanes1();
    ~MenuConfigurationPlanes1() override;

    void reset() override;
    void onEvent(zel::Widget* widget, int kind) override;

    static constexpr int firstEntry = 0;
};
