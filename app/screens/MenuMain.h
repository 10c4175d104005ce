#pragma once

#include "menu/HandledMenuExtension.h"

class MissionGenerator;

// The title: checks the simulator's start-up configuration on every entry and
// continues the saved career.
class MenuMain : public zel::HandledMenuExtension {
public:
    // A continued career gets its kept mission back into the generator.
    explicit MenuMain(MissionGenerator* generator);
    ~MenuMain() override;

    void onEnter() override;
    void onEvent(zel::Widget* widget, int kind) override;

private:
    MissionGenerator* generator;
};
