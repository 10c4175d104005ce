#pragma once

#include "menu/HandledMenuExtension.h"

// The career hub: date, next-mission button, base and squadron; the way to the
// next mission or invitation, and the save.
class MenuGameMain : public zel::HandledMenuExtension {
public:
    MenuGameMain();
    ~MenuGameMain() override;

    void onEnter() override;
    void onEntered() override;
    void onEvent(zel::Widget* widget, int kind) override;
};
