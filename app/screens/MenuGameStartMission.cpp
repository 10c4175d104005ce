#include "screens/MenuGameStartMission.h"

#include "career/Aircraft.h"
#include "career/Calendar.h"
#include "career/CombatReport.h"
#include "career/Configuration.h"
#include "career/Database.h"
#include "career/MissionGenerator.h"
#include "foundation/Log.h"
#include "foundation/Random.h"
#include "platform/Preferences.h"
#include "screens/PlayerCareer.h"
#include "widgets/Widget.h"

namespace {

const char* const logTag = "MenuGameStartMission";
const int firstLine = 3;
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

    // Without the simulator folder the mission would land in the working
    // folder, where the simulator never looks.
    const zel::String rofDirectory = Configuration::getRofDirectory();
    if (rofDirectory.isEmpty()) {
        fail("No mission: Rise of Flight folder not found", "No mission written: the simulator folder was not found");
        return;
    }

    CombatReport::logFolderBefore.clear();
    CombatReport::logFolderBefore.list(rofDirectory + "data\\", zel::String("*[0]*.txt"));
    zel::Log::log(zel::String(logTag), zel::String("Generating mission file"), 4);

    // The offset is drawn from the generator as the last mission or the war
    // left it; only then is it reseeded, so the mission itself follows the seed.
    const SquadronRecord& squadron = *PlayerCareer::squadron();
    if (squadron.channelMap == 1)
        generator->setLocation(1, squadron.baseX, squadron.baseY, squadron.baseZ, 10000.0f, 0.0f, 10000.0f);
    else
        generator->setLocation(squadron.channelMap, squadron.baseX, squadron.baseY, squadron.baseZ, 20000.0f, 0.0f,
                               20000.0f);
    delete generator->random;
    generator->random = new zel::Random(static_cast<unsigned int>(db.careerSeed));

    const zel::String templateFile(MissionGenerator::templatePath);
    if (!generator->loadTemplate(templateFile)) {
        fail("No mission: mission template missing",
             zel::String("No mission written: cannot read the mission template ") + templateFile);
        return;
    }
    generator->findAttackArea();
    if (generator->attackAreaIndex < 0) {
        fail("No mission: mission template unusable",
             zel::String("No mission written: the mission template ") + templateFile + " has no MCU_CMD_AttackArea");
        return;
    }
    generator->chooseFlight(true);
    if (generator->flights.size() < 2 || generator->flights.front().pilot != db.playerPilot) {
        fail("No mission: no flight for your squadron", "No mission written: no flight with the player could be made");
        return;
    }
    generator->writeMission();
    const zel::String path = rofDirectory + "data\\Missions\\" + MissionGenerator::missionFileName;
    if (!generator->storeMission(path)) {
        fail("No mission: mission file could not be written", zel::String("Cannot write the mission file ") + path);
        return;
    }

    const int country = generator->flights.front().country;
    int number = firstLine;
    zel::String key;
    for (const FlightEntry& entry : generator->flights) {
        if (entry.country != country)
            continue;
        if (zel::Widget* line = getWidget(lineName(number))) {
            line->setText(entry.name + " (" + Aircraft::getDisplayName(entry.aircraftType) + ")");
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
}

void MenuGameStartMission::onEvent(zel::Widget*, int) {}

void MenuGameStartMission::fail(const char* caption, const zel::String& reason)
{
    zel::Log::log(zel::String(logTag), reason, 2);
    clearLines(firstLine);
    if (zel::Widget* start = getWidget(zel::String("menuButton4")))
        start->setText(zel::String(caption));
}

// Lines a flight does not reach must not show the planes of another mission.
void MenuGameStartMission::clearLines(int from)
{
    for (int number = from; number <= lastLine; ++number)
        if (zel::Widget* line = getWidget(lineName(number)))
            line->setText(zel::String(""));
}
