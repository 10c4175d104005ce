#include "screens/SettingsSwitch.h"

#include <cstdint>

#include "career/Aircraft.h"
#include "foundation/DrawnText.h"
#include "foundation/Log.h"
#include "menu/HandledMenuExtension.h"
#include "platform/Preferences.h"
#include "widgets/Widget.h"

namespace {

zel::String buttonName(int n)
{
    return zel::String("item") + n;
}

// The tables are filled at start-up; a screen reached without them (or with
// a shorter table) must not read past their end.
bool tablesReach(zel::HandledMenuExtension& screen, int first)
{
    const std::size_t shown = static_cast<std::size_t>(first + SettingsSwitch::aircraftButtons);
    const std::size_t needed = shown > SettingsSwitch::aircraftEntries ? shown : SettingsSwitch::aircraftEntries;
    if (first >= 0 && Aircraft::typeIds.size() >= needed && Aircraft::displayNames.size() >= needed)
        return true;
    zel::Log::log(screen.getMenuName(),
                  zel::String("Aircraft tables hold ") + static_cast<long long>(Aircraft::typeIds.size()) +
                      " identifiers and " + static_cast<long long>(Aircraft::displayNames.size()) +
                      " names, fewer than the " + static_cast<long long>(needed) + " this screen shows",
                  2);
    return false;
}

} // namespace

bool SettingsSwitch::isOn(const zel::String& key)
{
    return zel::Preferences::get(key, "1").toInt() != 0;
}

zel::String SettingsSwitch::describe(const zel::String& label, const zel::String& key)
{
    return label + (isOn(key) ? "On" : "Off");
}

void SettingsSwitch::toggle(zel::HandledMenuExtension& screen, const zel::String& key)
{
    // The reading saturates at the int limits; 1 minus it may not fit an int.
    const std::int64_t value = zel::Preferences::get(key, "1").toInt();
    const zel::String wanted(static_cast<long long>(1 - value));
    zel::String note("");
    // A set refused for the file's bound leaves the value as it was; one
    // whose write failed holds it in this window, and the next write of the
    // settings that succeeds keeps it.
    if (!zel::Preferences::set(key, wanted))
        note = zel::Preferences::get(key, "1") == wanted
                   ? zel::String("This change holds in this window, but is not kept now: ") +
                         zel::Preferences::getSaveProblem() + "."
                   : zel::String("The setting was not changed: the settings file would grow too large.");
    // The system's words, with what they name.
    if (zel::Widget* widget = screen.getWidget(zel::String("note")))
        widget->setText(zel::DrawnText::ofSystemText(note.getText()));
}

void SettingsSwitch::showAircraft(zel::HandledMenuExtension& screen, int first)
{
    if (!tablesReach(screen, first))
        return;
    for (int n = 1; n <= aircraftButtons; ++n) {
        zel::Widget* button = screen.getWidget(buttonName(n));
        if (button == nullptr)
            continue;
        const std::size_t entry = static_cast<std::size_t>(first + n - 1);
        button->setText(describe(Aircraft::displayNames[entry] + ": ", Aircraft::typeIds[entry]));
    }
}

void SettingsSwitch::toggleAircraft(zel::HandledMenuExtension& screen, zel::Widget* widget, int first)
{
    if (widget == nullptr || !tablesReach(screen, first))
        return;
    const zel::String name = widget->getName();
    for (int n = 1; n <= aircraftButtons; ++n) {
        if (name != buttonName(n))
            continue;
        toggle(screen, Aircraft::typeIds[static_cast<std::size_t>(first + n - 1)]);
        widget->reset();
    }
}
