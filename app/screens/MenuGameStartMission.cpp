#include "screens/MenuGameStartMission.h"

#include <string>

#include "career/Aircraft.h"
#include "career/Calendar.h"
#include "career/Configuration.h"
#include "career/Database.h"
#include "career/EntireFile.h"
#include "career/MissionGenerator.h"
#include "foundation/DrawnText.h"
#include "platform/Directory.h"
#include "platform/Preferences.h"
#include "screens/PlayerCareer.h"
#include "widgets/Widget.h"

namespace {

const int firstLine = 3;
const char* const resumedNotice = "This mission was written before Vorn closed and its log has not been booked";
// Not flown from here: another Vorn that holds the saves or the missions
// folder may have written it.
const char* const heldNotice = "This mission is kept beside the save and its log has not been booked.";
const char* const awaitedNotice =
    "This is the mission written before, whose log has not been booked: it is not written anew, as it may be "
    "flown already.";
// Far more planes than a flight ever has: every line widget a layout may define.
const int lastLine = firstLine + 63;

zel::String lineName(int number)
{
    return zel::String("line") + number;
}

} // namespace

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

void MenuGameStartMission::onEnter()
{
    if (!PlayerCareer::require(*this))
        return;
    const Database& db = *Database::instance;

    if (zel::Widget* date = getWidget(zel::String("date")))
        date->setText(zel::String(db.day) + "-" + Calendar::monthName(db.month) + "-" + db.year);
    showMission();
}

bool MenuGameStartMission::showMission(const std::vector<FlightEntry>* givenUp)
{
    // The mission kept before Vorn closed is flown as it was written, its
    // file written again when it went; a word about one that could not be
    // kept is said with the next mission. It is judged by what holds now,
    // not at Continue: another window or machine of this career may have
    // replaced it or booked it since, and the player may have moved.
    const bool givenBack = Database::instance != nullptr && generator->keepsResumed(*Database::instance);
    const zel::String earlier = generator->notice;
    generator->notice = zel::String("");
    const bool resumed = generator->resumed;
    // The mission written here waits for its flight until it is booked or
    // skipped: a new one would list its log as an earlier one.
    const bool again = !resumed && givenUp == nullptr && generator->flightAwaited;
    // As it stands now: the file kept may have gone or been replaced since.
    const zel::String awaitedWords = again && Database::instance != nullptr
                                         ? generator->keptWords(*Database::instance)
                                         : zel::String("");
    // Still resumed but not given back: another Vorn runs with the saves, and
    // nothing can be written here; the problem says so.
    const bool written = givenBack || again ? generator->restoreMissionFile("MenuGameStartMission")
                         : resumed            ? false
                                              : generator->generateMission(
                                         zel::String(MissionGenerator::templatePath), "MenuGameStartMission", givenUp);
    // Given back and written, the mission is this window's from now on:
    // shown again as one written here, whatever becomes of the kept file,
    // until it is done.
    if (givenBack && written)
        generator->resumed = false;
    // Without its file the kept mission cannot be flown: only "Not flown" is
    // offered then, and the problem says so.
    zel::String notice = again      ? MissionGenerator::joined(zel::String(awaitedNotice), awaitedWords)
                         : !resumed ? zel::String("")
                         : written  ? zel::String(resumedNotice) + ": fly it, or say that it was not flown."
                                    : zel::String(heldNotice);
    notice = MissionGenerator::joined(MissionGenerator::joined(notice, earlier), generator->notice);
    if (zel::Widget* note = getWidget(zel::String("note")))
        note->setText(zel::DrawnText::ofSystemText(notice.getText()));
    // Said once: the next entry has news of its own.
    generator->notice = zel::String("");
    if (zel::Widget* notFlown = getWidget(zel::String("menuButton5"))) {
        notFlown->setVisible(givenBack || again);
        notFlown->setEnabled(givenBack || again);
    }
    showOutcome(written);
    if (!written) {
        clearLines(firstLine);
        return false;
    }

    const int country = generator->flights.front().country;
    int number = firstLine;
    zel::String key;
    for (const FlightEntry& entry : generator->flights) {
        if (entry.country != country)
            continue;
        if (zel::Widget* line = getWidget(lineName(number))) {
            line->setText(zel::String(zel::DrawnText::ofCodePageText(entry.name.getText())) + " (" +
                          Aircraft::getDisplayName(entry.aircraftType) + ")");
            if (key.isEmpty())
                key = entry.aircraftType;
        }
        ++number;
    }
    clearLines(number);

    if (zel::Widget* start = getWidget(zel::String("menuButton4"))) {
        const bool flyable = zel::Preferences::get(key, zel::String("1")).toInt() != 0;
        start->setText(zel::String(flyable ? "Start Mission" : "Skip Mission (no flyable plane available)"));
    }
    return true;
}

// The player says the mission kept before Vorn closed was not flown: a new one,
// with another flight, takes its place.
void MenuGameStartMission::onEvent(zel::Widget* widget, int)
{
    if (widget == nullptr || widget->getName() != "menuButton5" || !(generator->resumed || generator->flightAwaited))
        return;
    if (!PlayerCareer::require(*this))
        return;
    // Given up once another is written: until then the simulator still holds
    // it, and it is shown again as it stood.
    const bool resumed = generator->resumed;
    const std::vector<FlightEntry> givenUp = generator->flights;
    const EntireFile lines = generator->lines;
    const zel::Directory logFolderBefore = generator->logFolderBefore;
    generator->resumed = false;
    if (!showMission(&givenUp)) {
        generator->resumed = resumed;
        generator->flights = givenUp;
        generator->lines = lines;
        generator->logFolderBefore = logFolderBefore;
    }
}

// Without a mission the page must not claim one: the briefing lines and the
// way on to the finish page go, and the reason and its file take their place.
void MenuGameStartMission::showOutcome(bool written)
{
    for (const char* name : {"line1", "line2", "menuButton4"}) {
        if (zel::Widget* widget = getWidget(zel::String(name))) {
            widget->setVisible(written);
            widget->setEnabled(written);
        }
    }
    if (zel::Widget* problem = getWidget(zel::String("problem")))
        problem->setText(written ? std::string()
                                 : "No mission was written. " +
                                       zel::DrawnText::ofSystemText(generator->problem.getText()));
    if (zel::Widget* file = getWidget(zel::String("problemFile")))
        file->setText(written || generator->problemFile.isEmpty()
                          ? std::string()
                          : "File: " + zel::DrawnText::ofSystemText(generator->problemFile.getText()));
}

// Lines a flight does not reach must not show the planes of another mission.
void MenuGameStartMission::clearLines(int from)
{
    for (int number = from; number <= lastLine; ++number)
        if (zel::Widget* line = getWidget(lineName(number)))
            line->setText(zel::String(""));
}
