#pragma once

#include "foundation/Random.h"
#include "menu/HandledMenuExtension.h"

class MissionGenerator;

// The last page of the new-career road: makes the career on entry and runs the
// war up to the chosen start on confirmation.
class MenuNewCareer : public zel::HandledMenuExtension {
public:
    // A mission the generator kept for the career held before is dropped.
    explicit MenuNewCareer(MissionGenerator* generator);
    ~MenuNewCareer() override;

    void reset() override;
    void onEvent(zel::Widget* widget, int kind) override;

    // Seeded from the clock; only for the delay of the first invitation.
    zel::Random random;

private:
    MissionGenerator* generator;
    // The menu's global string; "0" for each when the menu is missing.
    zel::String read(const char* name);
    // True when the strings name a start the career can have; otherwise logs
    // and sends the player back to the choice of service.
    bool acceptChoice(int& service, int& year, int& month);

    // The day the career made on entry begins (YYYYMMDD): the first of the
    // month chosen, or later when the history has no squadron for it then.
    zel::String firstDay;
};
