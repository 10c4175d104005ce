#include "screens/MenuMain.h"

MenuMain::MenuMain()
    : zel::HandledMenuExtension("MenuMain")
{
}

MenuMain::~MenuMain() = default;

void MenuMain::onEnter() {}

void MenuMain::onEvent(zel::Widget*, int) {}
