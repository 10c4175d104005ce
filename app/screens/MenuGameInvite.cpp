#include "screens/MenuGameInvite.h"

MenuGameInvite::MenuGameInvite()
    : zel::HandledMenuExtension("MenuGameInvite")
{
}

MenuGameInvite::~MenuGameInvite() = default;

void MenuGameInvite::onEnter() {}

void MenuGameInvite::onEntered() {}

void MenuGameInvite::onEvent(zel::Widget*, int) {}

void MenuGameInvite::accept(zel::Widget*) {}

void MenuGameInvite::decline() {}

void MenuGameInvite::returnTo(const char*) {}
