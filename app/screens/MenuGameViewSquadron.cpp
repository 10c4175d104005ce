#include "screens/MenuGameViewSquadron.h"

MenuGameViewSquadron::MenuGameViewSquadron()
    : zel::HandledMenuExtension("MenuGameViewSquadron")
{
}

MenuGameViewSquadron::~MenuGameViewSquadron() = default;

void MenuGameViewSquadron::onEnter() {}

void MenuGameViewSquadron::onEvent(zel::Widget*, int) {}
