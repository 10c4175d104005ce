#pragma once

#include <vector>

#include "menu/HandledMenuExtension.h"

// The ten career pilots of both sides with the most kills, one line each on
// "pilot1" to "pilot10"; only those with five kills or more are listed.
class MenuGameTopAces : public zel::HandledMenuExtension {
public:
    MenuGameTopAces();
    ~MenuGameTopAces() override;

    void onEnter() override;
    void onEvent(zel::Widget* widget, int kind) override;

    static constexpr int lineCount = 10;

    // Pilot indices, best first, as the last entry chose them.
    std::vector<int> topAces;
};
