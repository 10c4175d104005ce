#pragma once

#include "menu/HandledMenuExtension.h"

// Switches of the German types, aircraft table entries 12 to 23, on buttons "item1" to "item12".
class MenuConfigurationPlanes2 : public zel::HandledMenuExtension {
public:
    MenuConfigurationPlanes2();
    ~MenuConfigurationPlanes2() override;

    void reset() override;
    void onEvent(zel::Widget* widget, int kind) override;

    static constexpr int firstEntry = 12;
};
