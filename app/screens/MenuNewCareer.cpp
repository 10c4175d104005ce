#include "screens/MenuNewCareer.h"

#include <string>

#include "career/Calendar.h"
#include "career/Database.h"
#include "career/EventLineWords.h"
#include "career/MissionGenerator.h"
#include "career/RecordText.h"
#include "career/SquadronSimulator.h"
#include "career/War.h"
#include "foundation/Log.h"
#include "menu/HandledMenu.h"
#include "screens/PlayerCareer.h"
#include "widgets/Widget.h"

namespace {

// Digits only, as the new-career menus store them; a sign, blanks or trailing
// text mean a broken script rather than a choice.
bool numberIn(const zel::String& text, int low, int high, int& value)
{
    const std::string& digits = text.getText();
    if (digits.empty() || digits.size() > 9)
        return false;
    for (char c : digits)
        if (c < '0' || c > '9')
            return false;
    value = text.toInt();
    return value >= low && value <= high;
}

void setText(zel::HandledMenuExtension& screen, const char* name, const zel::String& text)
{
    if (zel::Widget* widget = screen.getWidget(zel::String(name)))
        widget->setText(text);
}

// A day as the history writes it (YYYYMMDD), as the player reads it.
zel::String spokenDay(const zel::String& date)
{
    int year = 0;
    int month = 0;
    int day = 0;
    EventLineWords::dateParts(date, year, month, day);
    return zel::String(day) + " " + Calendar::monthName(month) + " " + year;
}

} // namespace

MenuNewCareer::MenuNewCareer(MissionGenerator* generator)
    : zel::HandledMenuExtension("MenuNewCareer"), generator(generator)
{
}

MenuNewCareer::~MenuNewCareer() = default;

zel::String MenuNewCareer::read(const char* name)
{
    zel::HandledMenu* menu = getHandledMenu();
    return menu != nullptr ? menu->getGlobalString(zel::String(name)) : zel::String("0");
}

bool MenuNewCareer::acceptChoice(int& service, int& year, int& month)
{
    const zel::String serviceText = read("service");
    const zel::String yearText = read("startYear");
    const zel::String monthText = read("startMonth");
    // A career starts on 1 December 1915 and the war moves only up to 1918;
    // any other choice would show one date and play another.
    if (numberIn(serviceText, 0, 2, service) && numberIn(yearText, 1915, 1918, year) &&
        numberIn(monthText, 1, 12, month) && (year != 1915 || month == 12))
        return true;
    zel::Log::log(getMenuName(),
                  zel::String("No career made: service \"") + serviceText + "\", start year \"" + yearText +
                      "\" and month \"" + monthText + "\" are no choice of the new-career menus",
                  2);
    if (zel::HandledMenu* menu = getHandledMenu())
        menu->setNextState(zel::String("MenuNewService"));
    return false;
}

void MenuNewCareer::reset()
{
    int service = 0;
    int year = 0;
    int month = 0;
    if (!acceptChoice(service, year, month) || Database::instance == nullptr)
        return;
    firstDay = War::newCareer(*Database::instance, service, year, month, 1);
    // A mission kept for the career held before is none of this one's.
    if (generator != nullptr) {
        generator->resumed = false;
        generator->flightAwaited = false;
        generator->recordForTheSave = PendingMission::Record();
        generator->notice = zel::String("");
    }

    const zel::String serviceText = read("service");
    if (serviceText == "0")
        setText(*this, "menuButton1", zel::String("Service: French"));
    else if (serviceText == "1")
        setText(*this, "menuButton1", zel::String("Service: English"));
    else if (serviceText == "2")
        setText(*this, "menuButton1", zel::String("Service: German"));

    // No squadron of the service flew a known plane on the day chosen: the
    // career begins on the first day one did.
    const bool moved = !firstDay.isEmpty() && firstDay != EventLineWords::date(year, month, 1);
    setText(*this, "menuButton2",
            moved ? zel::String("Start date: ") + spokenDay(firstDay)
                  : zel::String("Start date: ") + Calendar::monthName(read("startMonth").toInt()) + " " +
                        read("startYear"));
    setText(*this, "note",
            moved ? zel::String("No squadron of your service flew a plane that Vorn knows on ") +
                        spokenDay(EventLineWords::date(year, month, 1)) + ": your career begins on " +
                        spokenDay(firstDay) + ", the first day one did."
                  : zel::String(""));

    if (const PilotRecord* pilot = PlayerCareer::pilot())
        setText(*this, "menuButton3", zel::String("Your pilot's name: ") + RecordText::drawn(pilot->name));
}

void MenuNewCareer::onEvent(zel::Widget* widget, int)
{
    if (widget == nullptr)
        return;
    const zel::String name = widget->getName();
    zel::HandledMenu* menu = getHandledMenu();

    if (name == "menuBack") {
        const char* back = "MenuNewMonth";
        if (read("startYear") == "1915")
            back = "MenuNewYear";
        else if (read("startYear") == "1918")
            back = "MenuNewMonth1918";
        if (menu != nullptr)
            menu->setNextState(zel::String(back));
        return;
    }
    if (name != "menuButton4")
        return;

    int service = 0;
    int year = 0;
    int month = 0;
    if (!acceptChoice(service, year, month) || !PlayerCareer::require(*this))
        return;
    // The first day of the career, when the history moved it on: the page
    // gave that day, so the office opens on it, not on the war step's day
    // after it.
    int day = 1;
    const bool moved = !firstDay.isEmpty() && firstDay.getText() > EventLineWords::date(year, month, 1).getText();
    if (moved)
        EventLineWords::dateParts(firstDay, year, month, day);
    War::simulateWarUntil(*Database::instance, year, month, day, moved);
    // The delay counts from the month the war run reached.
    const int bound = random.getInt(2, 4);
    SquadronSimulator::progressInvitationDate(random.getInt(1, bound));
    if (menu != nullptr)
        menu->setNextState(zel::String("MenuGameMain"));
}
