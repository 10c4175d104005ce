#include "screens/MenuGameStartMission.h"

#include "career/MissionGenerator.h"

MenuGameStartMission::MenuGameStartMission()
    : zel::HandledMenuExtension("MenuGameStartMission")
{
    generator = new MissionGenerator();
}

MenuGameStartMission::~MenuGameStartMission()
{
    delete generator;
    generator = nullptr;
}

void MenuGameStartMission::onEnter() {}

void MenuGameStartMission::onEvent(zel::Widget*, int) {}
