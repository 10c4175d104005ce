#pragma once

#include "foundation/Random.h"
#include "menu/HandledMenuExtension.h"

// The last page of the new-career road: makes the career on entry and runs the
// war up to the chosen start on confirmation.
class MenuNewCareer : public zel::HandledMenuExtension {
public:
    MenuNewCareer();
    ~MenuNewCareer() override;

    void reset() override;
    void onEvent(zel::Widget* widget, int kind) override;

private:
    // Only for the delay of the first invitation.
    zel::Random random;
};
