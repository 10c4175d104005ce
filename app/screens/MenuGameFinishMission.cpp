#include "screens/MenuGameFinishMission.h"

#include "career/CombatReport.h"
#include "platform/Window.h"

namespace {

bool windowReady()
{
    return zel::Window::hasInputFocus() && zel::Window::hasMouseFocus() && zel::Window::isActive();
}

MenuGameFinishMission::WindowGate windowGate = windowReady;

} // namespace

MenuGameFinishMission::MenuGameFinishMission()
    : HandledMenuExtension("MenuGameFinishMission")
{
}

MenuGameFinishMission::~MenuGameFinishMission()
{
    delete combatReport;
    combatReport = nullptr;
}

void MenuGameFinishMission::setWindowGate(WindowGate gate)
{
    windowGate = gate != nullptr ? gate : windowReady;
}

void MenuGameFinishMission::update() {}

void MenuGameFinishMission::onEnter() {}

void MenuGameFinishMission::onEvent(zel::Widget*, int) {}

void MenuGameFinishMission::showDate() {}

void MenuGameFinishMission::scan() {}

void MenuGameFinishMission::loadAndBook(const zel::String&) {}
