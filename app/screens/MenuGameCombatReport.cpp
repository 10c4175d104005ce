#include "screens/MenuGameCombatReport.h"

#include "career/CombatReport.h"
#include "career/SquadronSimulator.h"
#include "widgets/Widget.h"

MenuGameCombatReport::MenuGameCombatReport()
    : HandledMenuExtension("MenuGameCombatReport")
{
}

MenuGameCombatReport::~MenuGameCombatReport() = default;

void MenuGameCombatReport::onEnter() {}

void MenuGameCombatReport::onLeave()
{
    SquadronSimulator::simulateSquadrons();
}

void MenuGameCombatReport::onEvent(zel::Widget*, int) {}

void MenuGameCombatReport::setText(const zel::String& widgetName, const zel::String& text)
{
    if (zel::Widget* widget = getWidget(widgetName))
        widget->setText(text);
}
