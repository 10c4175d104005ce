#pragma once

#include "menu/HandledMenuExtension.h"

// The title: checks the simulator's start-up configuration on every entry and
// continues the saved career.
class MenuMain : public zel::HandledMenuExtension {
public:
    MenuMain();
    ~MenuMain() override;

    void onEnter() override;
    void onEvent(zel::Widget* widget, int kind) override;
};
