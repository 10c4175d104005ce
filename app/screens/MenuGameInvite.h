#pragma once

#include <vector>

#include "foundation/Random.h"
#include "menu/HandledMenuExtension.h"

// The invitation letter of another squadron of the player's country, and the
// player's answer: "menuButton3" accepts, "menuButton4" declines.
class MenuGameInvite : public zel::HandledMenuExtension {
public:
    MenuGameInvite();
    ~MenuGameInvite() override;

    void onEnter() override;
    void onEntered() override;
    void onEvent(zel::Widget* widget, int kind) override;

    // Months until the next invitation; public so tests can seed it.
    zel::Random random;
    // The inviting squadron's pilots in roster order as the last entry found
    // them; an accept swaps the player with the last of them.
    std::vector<int> invitingRoster;
    int invitingSquadron = -2;

private:
    void accept(zel::Widget* widget);
    void decline();
    void returnTo(const char* menu);
};
