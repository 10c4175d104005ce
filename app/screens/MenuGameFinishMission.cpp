#include "screens/MenuGameFinishMission.h"

#include <utility>

#include "career/Calendar.h"
#include "career/Configuration.h"
#include "career/Database.h"
#include "career/MissionGenerator.h"
#include "career/PendingMission.h"
#include "foundation/DrawnText.h"
#include "foundation/Log.h"
#include "loop/State.h"
#include "menu/HandledMenu.h"
#include "platform/Directory.h"
#include "platform/Window.h"
#include "widgets/Widget.h"

namespace {

const char* const tag = "MenuGameFinishMission";
const int logLevel = 4;

bool windowReady()
{
    return zel::Window::hasInputFocus() && zel::Window::hasMouseFocus() && zel::Window::isActive();
}

MenuGameFinishMission::WindowGate windowGate = windowReady;

zel::String logFolder()
{
    return Configuration::getRofDirectory() + "data\\";
}

// The log's name without the simulator's folder, which the page already names.
zel::String nameOf(const zel::String& path)
{
    const std::string& text = path.getText();
    const std::size_t slash = text.find_last_of("\\/");
    return slash == std::string::npos ? path : zel::String(text.substr(slash + 1));
}

} // namespace

MenuGameFinishMission::MenuGameFinishMission(const MissionGenerator* generator)
    : HandledMenuExtension("MenuGameFinishMission"), generator(generator),
      combatReport(generator != nullptr ? &generator->flights : nullptr)
{
}

MenuGameFinishMission::~MenuGameFinishMission() = default;

void MenuGameFinishMission::setWindowGate(WindowGate gate)
{
    windowGate = gate != nullptr ? gate : windowReady;
}

void MenuGameFinishMission::onEnter()
{
    showDate();
    showProblem(zel::String(""));
    // Paused at zero: the first frame that passes the window gate scans at once.
    pollTimer.reset();
    pollTimer.pause();
    // The earlier listing may be another since the last visit.
    listedFolder = zel::String("");
    combatReport.clear();
}

void MenuGameFinishMission::onEvent(zel::Widget*, int) {}

// Names compared byte for byte: the listings come from a case-insensitive
// match, but a log whose name differs in case is another log.
bool MenuGameFinishMission::listedBefore(const zel::String& name) const
{
    return generator != nullptr && generator->logFolderBefore.hasFile(name);
}

void MenuGameFinishMission::showDate()
{
    const Database* db = Database::instance;
    zel::Widget* widget = getWidget("date");
    if (db == nullptr || widget == nullptr)
        return;
    const Calendar date(db->year, db->month, db->day);
    widget->setText(zel::String(date.getDay()) + "-" + Calendar::monthName(date.getMonth()) + "-" +
                    date.getYear());
}

void MenuGameFinishMission::showProblem(const zel::String& text)
{
    if (zel::Widget* widget = getWidget("problem"))
        widget->setText(zel::DrawnText::ofSystemText(text.getText()));
}

zel::String MenuGameFinishMission::notOfThisMission(const zel::String& path)
{
    return zel::String("The finished mission log ") + nameOf(path) +
           " is not of the mission Vorn wrote: none of its pilots flew in it. Fly VornMission to have the flight "
           "booked.";
}

void MenuGameFinishMission::update()
{
    if (!pollTimer.isPaused() && pollTimer.getMilliseconds() <= pollPeriodMilliseconds)
        return;
    if (!windowGate())
        return;
    scan();
    pollTimer.reset();
}

void MenuGameFinishMission::scan()
{
    const zel::String folder = logFolder();
    zel::Log::log(tag, zel::String("Update directory: ") + folder, logLevel);

    // Listing thousands of logs costs more than a frame: while the folder's
    // names stay as they were, its last listing and the new logs in it stand.
    zel::Directory& now = logFolderNow;
    if (folder != listedFolder || !now.isUnchanged()) {
        now.clear();
        now.list(folder, "*[0]*.txt");
        listedFolder = folder;
        newLogFiles.clear();
        for (unsigned i = 0; i < now.getCount(); ++i)
            if (!now.isDirectory(i) && !listedBefore(now.getName(i)))
                newLogFiles.push_back(now.getSecondName(i));
    }
    zel::Log::log(tag, zel::String("New files found: ") + static_cast<int>(newLogFiles.size()), logLevel);

    for (const zel::String& path : newLogFiles) {
        zel::Log::log(tag, zel::String("File found: ") + path, logLevel);
        loadAndBook(path);
    }
    zel::Log::log(tag, "---", logLevel);
}

// The log that told the player's flight stays in the folder and stays new
// until the next mission is generated, and the simulator may have written
// other logs meanwhile: only the first log that maps the flight is booked.
void MenuGameFinishMission::loadAndBook(const zel::String& path)
{
    if (combatReport.hasBooked(path)) {
        zel::Log::log(tag, zel::String("Mission log ") + path + " is booked already; left alone", 3);
        return;
    }
    const std::uint32_t flight = generator != nullptr ? generator->playerFlightNumber : 0;
    if (flightBooked && flight == bookedFlight) {
        zel::Log::log(tag, zel::String("Mission log ") + path + " left alone: a log of this mission is booked already",
                      3);
        return;
    }
    // A log that told nothing to book is read again only once its files
    // change: the simulator may still be writing it. Another flight may map
    // it after all, so the memory is of one flight.
    if (flight != unbookedFlight) {
        unbookedLogs.clear();
        unbookedFlight = flight;
    }
    MissionLogFiles::Stamp stamp = MissionLogFiles::stampOf(path);
    const auto unbooked = unbookedLogs.find(path);
    if (unbooked != unbookedLogs.end() && unbooked->second.stamp == stamp) {
        zel::Log::log(tag, zel::String("Mission log ") + path + " left alone: unchanged since it was read", 5);
        if (!unbooked->second.said.isEmpty())
            showProblem(unbooked->second.said);
        return;
    }
    // Another window or machine booked this very log into a save of the
    // career.
    Database* db = Database::instance;
    const std::string logName = nameOf(path).getText();
    if (PendingMission::bookedElsewhere(logName)) {
        zel::Log::log(tag, zel::String("Mission log ") + path + " left alone: booked into another save of the career",
                      3);
        const zel::String said = zel::String("The mission log ") + nameOf(path) +
                                 " is booked into another save of this career already: it is not booked again.";
        showProblem(said);
        unbookedLogs[path] = Unbooked{std::move(stamp), said};
        return;
    }
    combatReport.clear();
    if (!combatReport.loadLog(path, stamp)) {
        // Only said, not booked: the right log may still come.
        const zel::String said = combatReport.mappedNobody() ? notOfThisMission(path) : zel::String("");
        if (!said.isEmpty())
            showProblem(said);
        unbookedLogs[path] = Unbooked{std::move(stamp), said};
        return;
    }
    unbookedLogs.erase(path);
    combatReport.applyToDatabase();
    if (db != nullptr && generator != nullptr)
        PendingMission::noteBooked(*db, generator->flights, logName);
    flightBooked = true;
    bookedFlight = flight;
    if (zel::HandledMenu* menu = getHandledMenu())
        menu->setNextState(zel::String("MenuGameCombatReport"));
}
