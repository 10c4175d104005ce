#include "screens/MenuNewCareer.h"

MenuNewCareer::MenuNewCareer()
    : zel::HandledMenuExtension("MenuNewCareer")
{
}

MenuNewCareer::~MenuNewCareer() = default;

void MenuNewCareer::reset() {}

void MenuNewCareer::onEvent(zel::Widget*, int) {}
