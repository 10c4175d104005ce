#pragma once

// The start-mission screen's tests: a career of French, British and German
// squadrons on 10 January 1917, the small mission template, a log and an
// earlier mission in the simulator's folder, and the kept mission's helpers.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CareerScreensFixture.h"
#include "career/Aircraft.h"
#include "career/MissionGenerator.h"
#include "career/PendingMission.h"
#include "foundation/Random.h"
#include "platform/TestSupport.h"
#include "support/Files.h"
#include "support/HeldFolder.h"

namespace startmission {

using careerscreens::CareerScreensFixture;
using testsupport::readFile;

inline const std::string smallTemplate = std::string(ZEL_SOURCE_DIR) + "/tests/app/career/data/SmallTemplate.Mission";

class MenuGameStartMissionTest : public CareerScreensFixture {
public:
    void SetUp() override
    {
        CareerScreensFixture::SetUp();
        Aircraft::initNameTable();
        for (const zel::String& type : Aircraft::typeIds)
            zel::Preferences::set(type, zel::String("1"));
        write("Data/Missions/GenericTemplate.Mission", readFile(smallTemplate));
        write("RoF/data/missionReport(2017-01-09_20-00-00)[0].txt", "T:0 AType:15\n");
        write("RoF/data/Missions/VornMission.Mission", previousMission);

        const int player = addFrenchSquadron("Luneville");
        db->playerPilot = db->squadrons[static_cast<std::size_t>(player)].roster[0];
        addFrenchSquadron("Toul");
        const int british = addSquadron(102, "Bailleul");
        for (int p = 0; p < 8; ++p)
            addPilot(british, "Brit " + std::to_string(p), p % 3);
        for (const char* id : {"501011", "501002"}) {
            const int jasta = addSquadron(501, "Roulers", addHistoricalSquadron(id));
            for (int p = 0; p < 8; ++p)
                addPilot(jasta, std::string("Hans ") + id + "-" + std::to_string(p), p % 5);
        }
        setDate(1917, 1, 10);
        db->careerSeed = 20170110;
    }

    int addFrenchSquadron(const std::string& town)
    {
        const int squadron = addSquadron(101, town);
        for (int p = 0; p < 8; ++p)
            addPilot(squadron, "Pierre M\xFCller " + std::to_string(squadron) + "-" + std::to_string(p), p % 4,
                     true, p * 3, p % 11);
        return squadron;
    }

    zel::HandledMenu* standardMenu()
    {
        return makeMenu("MenuGameStartMission",
                        {"date", "line1", "line2", "problem", "problemFile", "line3", "line4", "line5", "line6",
                         "line7", "line8", "line9", "line10", "line11", "line12", "menuButton4", "menuBack"});
    }

    static void reseed(unsigned seed)
    {
        delete MissionGenerator::instance->random;
        MissionGenerator::instance->random = new zel::Random(seed);
    }

    std::string missionPath() const { return rof + "/data/Missions/VornMission.Mission"; }

    // The template with one of its bytes made a zero byte.
    void writeZeroAt(std::size_t offset)
    {
        std::string small = readFile(smallTemplate);
        small[offset] = '\0';
        write("Data/Missions/GenericTemplate.Mission", small);
    }
    std::string pendingPath() const { return folder + "/appdata/Vorn/Saves/pendingmission.txt"; }

    zel::HandledMenu* keptMenu()
    {
        return makeMenu("MenuGameStartMission", {"date", "line1", "line2", "problem", "problemFile", "line3", "line4",
                                                 "line5", "line6", "note", "menuButton4", "menuButton5", "menuBack"});
    }

    // The mission shown is booked or skipped (the combat report's word): the
    // next briefing writes a new one.
    static void missionDone() { MissionGenerator::instance->flightAwaited = false; }

    // The finish page booked the flight of the mission shown, with the log
    // given: the flight as it was flown.
    std::vector<FlightEntry> bookShown(const std::string& log)
    {
        const std::vector<FlightEntry> flown = MissionGenerator::instance->flights;
        PendingMission::noteBooked(*db, flown, log);
        for (const FlightEntry& entry : flown)
            ++db->pilots[static_cast<std::size_t>(entry.pilot)].missions;
        missionDone();
        return flown;
    }

    // The career as another machine holds it on a day of January 1917.
    void onAnotherMachine(Database& elsewhere, int day) const
    {
        elsewhere.squadrons = db->squadrons;
        elsewhere.pilots = db->pilots;
        elsewhere.year = 1917;
        elsewhere.month = 1;
        elsewhere.day = day;
    }

    // Vorn starts again and the career is continued: the kept mission is back.
    static void restart()
    {
        MissionGenerator::instance->logFolderBefore.clear();
        testing::internal::CaptureStderr();
        const PendingMission::Outcome outcome =
            MissionGenerator::instance->restorePending(*Database::instance);
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(outcome, PendingMission::Outcome::resumed);
    }

    static std::vector<std::pair<int, std::string>> flightOf(const std::vector<FlightEntry>& flights)
    {
        std::vector<std::pair<int, std::string>> planes;
        for (const FlightEntry& entry : flights)
            planes.emplace_back(entry.pilot, entry.aircraftType.getText());
        return planes;
    }

    // The planes of the player's country in the order the screen shows them.
    static std::vector<const FlightEntry*> ownPlanes()
    {
        std::vector<const FlightEntry*> planes;
        const std::vector<FlightEntry>& flights = MissionGenerator::instance->flights;
        for (const FlightEntry& entry : flights)
            if (entry.country == flights.front().country)
                planes.push_back(&entry);
        return planes;
    }

    static std::string lineOf(const FlightEntry& entry)
    {
        return entry.name.getText() + " (" + Aircraft::getDisplayName(entry.aircraftType).getText() + ")";
    }

    void TearDown() override
    {
        takenNames.reset();
        CareerScreensFixture::TearDown();
    }

    const std::string previousMission = "previous mission\r\n";
    std::unique_ptr<platformtest::TakenTemporaryNames> takenNames;
};

} // namespace startmission
