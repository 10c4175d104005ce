/*
 * Turns the combat report into two columns of text when the menu is entered. The rows are blanked,
 * the career date is written, and each named entry goes into the column of its coalition, the
 * first entry's side being the left. Small helpers word a pilot's outcome and who shot him down.
 * Entering also ends the generator's kept mission and draws a new career seed, and the report is
 * cleared once shown; leaving the page runs the squadron simulator.
 */
#include "screens/MenuGameCombatReport.h"

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "career/Calendar.h"
#include "career/CombatReport.h"
#include "career/CombatReportEntry.h"
#include "career/Country.h"
#include "career/Database.h"
#include "career/MissionGenerator.h"
#include "career/SquadronSimulator.h"
#include "foundation/DrawnText.h"
#include "foundation/Log.h"
#include "widgets/Widget.h"

namespace {

const char* const tag = "MenuGameCombatReport";
const int logLevel = 4;
// Not INT_MAX: the seed range the saves have always been drawn from.
const int highestSeed = 2147438647;
const char* const noMission = "(No mission played.)";

// The heading over a column: the coalition its planes flew for.
const char* sideName(bool entente)
{
    return entente ? "Entente" : "Central Powers";
}

// The first match wins, so the order is the ranking: death before injury, injury before the state
// of the plane. Damage is a fraction: 0.6 becomes 60 and reads as destroyed, 0.3 only as damaged,
// and anything below 0.01 as no damage.
zel::String outcomeText(const CombatReportEntry& entry)
{
    const float least = 0.01f;
    const bool damaged = entry.damage >= least;
    const bool destroyed = entry.damage * 100.0f >= 50.0f;
    const bool landed = entry.flightState == 1;
    if (entry.pilotKilled != 0)
        return "Died in the air";
    if (entry.dead > 0)
        return "Crashed and died";
    // An injury of 25 is still slight, 26 is not, and 51 is severe; 0 or less falls through to the
    // state of the plane.
    if (entry.injuryPercent >= 1 && entry.injuryPercent <= 25)
        return "Slightly injured";
    if (entry.injuryPercent >= 26 && entry.injuryPercent <= 50)
        return "Injured";
    if (entry.injuryPercent >= 51)
        return "Severe injuries";
    if (damaged && landed)
        return destroyed ? "Landed with destroyed plane" : "Landed with damaged plane";
    if (damaged)
        return destroyed ? "Destroyed plane" : "Damaged plane";
    if (landed)
        return "Escaped and landed";
    // Reached only without death, injury, damage or landing.
    if (entry.shotDownBy == -1)
        return "No damage";
    return "Survived without injuries";
}

// The shooter indices come from a log read from disk: one outside the list
// names nobody rather than an entry past its end.
const CombatReportEntry* entryAt(const std::vector<CombatReportEntry>& entries, int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size())
        return nullptr;
    return &entries[static_cast<std::size_t>(index)];
}

// A pilot's name as the mission log gives it, in the code page.
std::string drawnName(const CombatReportEntry& entry)
{
    return zel::DrawnText::ofCodePageText(CombatReport::nameBeforeSlash(entry.name).getText());
}

// The enemy's index is tried before the own side's, and when neither names an entry the plane
// simply crashed. With shotDown at zero the text is empty, whatever the indices hold.
zel::String shotDownText(const std::vector<CombatReportEntry>& entries, const CombatReportEntry& entry)
{
    if (entry.shotDown <= 0)
        return "";
    const bool dead = entry.dead > 0;
    if (const CombatReportEntry* enemy = entryAt(entries, entry.shotDownBy))
        return zel::String(dead ? "Killed By: " : "Shotdown By: ") + drawnName(*enemy);
    if (const CombatReportEntry* own = entryAt(entries, entry.shotDownByOwn))
        return zel::String(dead ? "Killed By Own: " : "Shotdown By Own: ") + drawnName(*own);
    return "Crashed";
}

zel::String pointerText(const void* pointer)
{
    std::ostringstream text;
    text << pointer;
    return zel::String(text.str());
}

} // namespace

MenuGameCombatReport::MenuGameCombatReport(CombatReport* report, MissionGenerator* generator)
    : HandledMenuExtension("MenuGameCombatReport"), report(report), generator(generator)
{
}

MenuGameCombatReport::~MenuGameCombatReport() = default;

void MenuGameCombatReport::onEnter()
{
    // Booked or skipped, the mission kept from before a restart is done with,
    // and so is one that waited for a save to be kept.
    if (generator != nullptr) {
        generator->resumed = false;
        generator->flightAwaited = false;
        generator->recordForTheSave = PendingMission::Record();
    }
    Database* db = Database::instance;
    // A number is drawn with or without a database, so the random sequence advances by one draw
    // either way.
    if (db != nullptr)
        db->careerSeed = random.getInt(0, highestSeed);
    else
        random.getInt(0, highestSeed);

    // Every row first, so nothing of an earlier report or a longer column stays.
    for (int i = 0; i < rowCount; ++i) {
        // Row 1 on the left says that no mission was played until the first entry of that column
        // overwrites it. Row 0 is blanked but gets no entry, as entries start at row 1.
        setText(zel::String("left") + i, i == 1 ? zel::String(noMission) : zel::String(""));
        setText(zel::String("right") + i, "");
    }
    setText("leftSide", "");
    setText("rightSide", "");
    if (db != nullptr) {
        const Calendar date(db->year, db->month, db->day);
        setText("date", zel::String(date.getDay()) + "-" + Calendar::monthName(date.getMonth()) + "-" +
                            date.getYear());
    }

    zel::Log::log(tag, zel::String("Combat Report: ") + pointerText(report), logLevel);
    // The date is already on the page here; without entries the side names stay blank and the
    // no-mission text stands.
    if (report == nullptr || report->getEntries().empty())
        return;
    const std::vector<CombatReportEntry>& entries = report->getEntries();
    zel::Log::log(tag, zel::String("Number of Pilots: ") + static_cast<int>(entries.size()), logLevel);

    // The first entry settles the sides even when its name is empty and the loop below skips it.
    const bool leftEntente = Country::isEntente(entries.front().country);
    setText("leftSide", sideName(leftEntente));
    setText("rightSide", sideName(!leftEntente));
    int leftRow = -1;
    int rightRow = -1;
    for (const CombatReportEntry& entry : entries) {
        if (entry.name.isEmpty())
            continue;
        const bool left = Country::isEntente(entry.country) == leftEntente;
        // Each column counts its own aircraft from 0: the second one on a side has row 1 and fills
        // the texts 4, 5 and 6. The 21st has row 20 and ends at 63, the last of the blanked rows.
        const int row = left ? ++leftRow : ++rightRow;
        const zel::String prefix = left ? "left" : "right";
        setText(prefix + (3 * row + 1), zel::String(drawnName(entry)) + " - " + "Kills: " +
                                              static_cast<int>(entry.kills.size()));
        setText(prefix + (3 * row + 2), outcomeText(entry));
        setText(prefix + (3 * row + 3), shotDownText(entries, entry));
    }
    // Must follow the loop: entries refers into the report, and shotDownText looks up shooters
    // anywhere in the list.
    report->clear();
}

void MenuGameCombatReport::onLeave()
{
    // Runs on every leave, also when the page had no mission to show.
    SquadronSimulator::simulateSquadrons();
}

void MenuGameCombatReport::onEvent(zel::Widget*, int) {}

void MenuGameCombatReport::setText(const zel::String& widgetName, const zel::String& text)
{
    // A name without a widget is ignored, so the loops above need not know how many rows the menu
    // has.
    if (zel::Widget* widget = getWidget(widgetName))
        widget->setText(text);
}
