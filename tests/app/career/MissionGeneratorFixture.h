/*
 * Builds a small career and a mission generator for tests, with helpers that add squadrons, pilots
 * and event lines to it. Records refer to one another by index into the database's lists, so the
 * add helpers append and return the index that the next call needs: the historical squadron comes
 * first, then the squadron that names it, then its pilots. SetUp leaves filling the lists to the
 * test, which calls makeCareer or the add helpers itself. A test of the whole road also calls
 * makeSimulator, which points the settings at a folder tree inside the scratch folder.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CareerRecords.h"
#include "career/Aircraft.h"
#include "career/Configuration.h"
#include "career/Database.h"
#include "career/MissionGenerator.h"
#include "platform/Preferences.h"
#include "support/Files.h"
#include "support/ScopedEnv.h"
#include "support/ScratchFolder.h"

inline const std::string realMission = std::string(ZEL_EXTERNAL_TESTDATA) + "/rof-mission/sample.Mission";

// Twelve type names. addJasta turns each into one event line, so a Jasta takes twelve event line
// slots.
const char* const germanTypes[] = {"fokkere3",   "halberstadtd2", "albatrosd2", "albatrosd2late",
                                   "albatrosd3", "albatrosd5",    "pfalzd3a",   "fokkerdr1",
                                   "fokkerd7",   "pfalzd12",      "fokkerd7f",  "fokkerd8"};

inline std::vector<std::string> linesOf(EntireFile& file)
{
    std::vector<std::string> result;
    for (int i = 0; i < file.getLineCount(); ++i)
        result.push_back(file.getLine(i).getText());
    return result;
}

inline void setLines(EntireFile& file, const std::vector<std::string>& lines)
{
    file.clear();
    for (const std::string& line : lines)
        file.insertLine(file.getLineCount(), zel::String(line));
}

// A generator over a small career of its own, with every plane switched on
// and its files kept in a test folder.
class MissionGeneratorTest : public ::testing::Test {
public:
    // The name table is filled before the loop over typeIds, and saving is suspended only around
    // the switches, then put back to what it was. The database is made before the generator, and
    // TearDown drops them the other way round.
    void SetUp() override
    {
        ASSERT_FALSE(folder.empty());
        Aircraft::initNameTable();
        // Every plane switch on, whatever the preferences of the user running
        // the tests hold; nothing is saved.
        const bool suspended = zel::Preferences::isSaveSuspended();
        zel::Preferences::setSaveSuspended(true);
        for (const zel::String& type : Aircraft::typeIds)
            zel::Preferences::set(type, "1");
        zel::Preferences::setSaveSuspended(suspended);
        Configuration::reset();
        db.reset(new Database());
        generator.reset(new MissionGenerator());
        db->year = 1917;
        db->month = 6;
        db->day = 14;
        db->careerSeed = 4242;
    }

    void TearDown() override
    {
        generator.reset();
        db.reset();
        Configuration::reset();
    }

    int addHistoricalSquadron(const std::string& id, const std::vector<std::string>& lines)
    {
        HistoricalSquadronRecord record{};
        setField(record.name, id);
        setField(record.idText, id);
        // The record starts out zeroed, and 0 is a valid index into eventLines, so unused slots
        // must be set to -1 or they would all point at the first line.
        for (int& slot : record.eventLines)
            slot = -1;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EventLineRecord line{};
            setField(line.text, lines[i]);
            record.eventLines[i] = static_cast<int>(db->eventLines.size());
            db->eventLines.push_back(line);
        }
        db->historicalSquadrons.push_back(record);
        return static_cast<int>(db->historicalSquadrons.size()) - 1;
    }

    // A German historical squadron whose files name every German type.
    int addJasta(const std::string& id)
    {
        // From 1915 on, without an until date, a Jasta flies whatever type is drawn; the skin
        // names both unit and type, for example "501011_fokkerdr1".
        std::vector<std::string> lines;
        for (const char* type : germanTypes)
            lines.push_back(std::string("date=19150101 aircraft=") + type + " skin=" + id + "_" + type);
        return addHistoricalSquadron(id, lines);
    }

    int addPilot(int squadron, const std::string& name, bool alive = true, int skill = 3, int kills = 0,
                 int missions = 0)
    {
        return appendPilot(*db, squadron, name, alive, skill, kills, missions);
    }

    int addSquadron(int country, int pilots, int historical = -1)
    {
        SquadronRecord squadron{};
        setField(squadron.idText, std::to_string(country));
        squadron.country = static_cast<std::uint16_t>(country);
        squadron.historicalSquadron = static_cast<std::int16_t>(historical);
        squadron.active = 1;
        squadron.baseX = 100000.0f;
        squadron.baseY = 50.0f;
        squadron.baseZ = 60000.0f;
        // As with the event lines, a zeroed slot would mean pilot 0. addPilot appends from slot 0
        // on, so the -1 values stay behind the filled slots.
        for (int& slot : squadron.roster)
            slot = -1;
        db->squadrons.push_back(squadron);
        const int index = static_cast<int>(db->squadrons.size()) - 1;
        for (int p = 0; p < pilots; ++p)
            addPilot(index, "Pilot " + std::to_string(index) + "-" + std::to_string(p), true, p % 11, p % 7,
                     p * 3);
        return index;
    }

    // A French player in a generated squadron, two more French squadrons, a
    // British one and three Jastas.
    void makeCareer()
    {
        // makeCareer leaves the player as pilot 0 in squadron 0, followed by squadrons 1 to 6 with
        // eight pilots each. Tests rely on these positions, for example squadron 3 being Jasta
        // 501011.
        const int player = addSquadron(101, 8);
        db->playerPilot = db->squadrons[static_cast<std::size_t>(player)].roster[0];
        addSquadron(101, 8);
        addSquadron(102, 8);
        addSquadron(501, 8, addJasta("501011"));
        addSquadron(101, 8, addHistoricalSquadron("101003", {"date=19150101 aircraft=spad7 skin=Esc3"}));
        addSquadron(501, 8, addJasta("501002"));
        addSquadron(501, 8, addJasta("501005"));
    }

    void reseed(unsigned seed)
    {
        // random is a raw pointer held by the generator, so the old object is deleted before it is
        // replaced.
        delete generator->random;
        generator->random = new zel::Random(seed);
    }

    // A simulator folder for the road, found through the settings.
    std::string makeSimulator(bool withMissionsFolder = true)
    {
        const std::string rof = folder + "/rof";
        std::system(("mkdir -p '" + rof + "/bin_game/release' '" + rof + "/data'").c_str());
        if (withMissionsFolder)
            std::system(("mkdir -p '" + rof + "/data/Missions'").c_str());
        testsupport::writeFile(rof + "/bin_game/release/ROF.exe", "");
        testsupport::writeFile(folder + "/vornsettings.ini", "rof.directory = " + rof + "\n");
        Configuration::load((folder + "/vornsettings.ini").c_str());
        return rof;
    }

    // Members are built in the order declared: folder copies the scratch path, and appData is made
    // from folder, so these three must keep their order.
    testsupport::ScratchFolder scratch;
    std::string folder = scratch.path;
    // The road keeps its mission beside the save: in this folder, not the user's.
    testsupport::ScopedEnv appData{"APPDATA", folder + "/appdata"};
    std::unique_ptr<Database> db;
    std::unique_ptr<MissionGenerator> generator;
};
