#include "screens/MenuGameMain.h"

MenuGameMain::MenuGameMain()
    : zel::HandledMenuExtension("MenuGameMain")
{
}

MenuGameMain::~MenuGameMain() = default;

void MenuGameMain::onEnter() {}

void MenuGameMain::onEvent(zel::Widget*, int) {}
void MenuGameMain::onEntered() {}
