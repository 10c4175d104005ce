#pragma once

#include "foundation/String.h"
#include "menu/HandledMenuExtension.h"

class MissionGenerator;

// Writes the next mission of the player's squadron into the simulator on every
// entry and shows its flight, or why none was written, with no way on then.
// Owns the program's one mission generator.
class MenuGameStartMission : public zel::HandledMenuExtension {
public:
    MenuGameStartMission();
    ~MenuGameStartMission() override;

    void onEnter() override;
    void onEvent(zel::Widget* widget, int kind) override;

    MenuGameStartMission(const MenuGameStartMission&) = delete;
    MenuGameStartMission& operator=(const MenuGameStartMission&) = delete;

private:
    // The briefing and the way on, or the reason and its file.
    void showOutcome(bool written);
    void clearLines(int from);

    MissionGenerator* generator = nullptr;
};
