#pragma once

#include "foundation/String.h"
#include "menu/HandledMenuExtension.h"

class MissionGenerator;

// Writes the next mission of the player's squadron into the simulator on every
// entry and shows its flight. Owns the program's one mission generator.
class MenuGameStartMission : public zel::HandledMenuExtension {
public:
    MenuGameStartMission();
    ~MenuGameStartMission() override;

    void onEnter() override;
    void onEvent(zel::Widget* widget, int kind) override;

    MenuGameStartMission(const MenuGameStartMission&) = delete;
    MenuGameStartMission& operator=(const MenuGameStartMission&) = delete;

private:
    // Nothing was written: the reason goes to the log, the caption onto the
    // start button, and no line shows a plane.
    void fail(const char* caption, const zel::String& reason);
    void clearLines(int from);

    MissionGenerator* generator = nullptr;
};
