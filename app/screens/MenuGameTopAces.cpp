#include "screens/MenuGameTopAces.h"

MenuGameTopAces::MenuGameTopAces()
    : zel::HandledMenuExtension("MenuGameTopAces")
{
}

MenuGameTopAces::~MenuGameTopAces() = default;

void MenuGameTopAces::onEnter() {}

void MenuGameTopAces::onEvent(zel::Widget*, int) {}
