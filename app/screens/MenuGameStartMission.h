#pragma once

#include <vector>

#include "career/FlightEntry.h"
#include "foundation/String.h"
#include "menu/HandledMenuExtension.h"

class MissionGenerator;

// Writes the next mission of the player's squadron into the simulator on every
// entry and shows its flight, or why none was written, with no way on then.
// A mission kept from before Vorn closed is shown instead, with a way to say
// that it was not flown. Owns the program's one mission generator.
class MenuGameStartMission : public zel::HandledMenuExtension {
public:
    MenuGameStartMission();
    ~MenuGameStartMission() override;

    void onEnter() override;
    void onEvent(zel::Widget* widget, int kind) override;

    // The program's one generator, which the other career screens are handed.
    MissionGenerator& getGenerator() { return *generator; }

    MenuGameStartMission(const MenuGameStartMission&) = delete;
    MenuGameStartMission& operator=(const MenuGameStartMission&) = delete;

private:
    // Writes the mission, or takes the one kept before Vorn closed, and shows
    // it; a mission written here and not yet booked or skipped is shown again
    // as it was written. A flight given up is not drawn again. False where
    // no mission is shown.
    bool showMission(const std::vector<FlightEntry>* givenUp = nullptr);
    // The briefing and the way on, or the reason and its file.
    void showOutcome(bool written);
    void clearLines(int from);

    MissionGenerator* generator = nullptr;
};
