#pragma once

#include "menu/HandledMenuExtension.h"

// The roster of the player's squadron: up to twelve pilots in order of merit,
// the base and the squadron's name.
class MenuGameViewSquadron : public zel::HandledMenuExtension {
public:
    MenuGameViewSquadron();
    ~MenuGameViewSquadron() override;

    void onEnter() override;
    void onEvent(zel::Widget* widget, int kind) override;
};
