#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "career/CareerIdentity.h"
#include "career/EntireFile.h"
#include "career/FlightEntry.h"
#include "career/PendingMission.h"
#include "career/TemplateObjectRecord.h"
#include "foundation/Random.h"
#include "foundation/String.h"
#include "platform/Directory.h"

class Database;

// The one mission writer: chooses the flight of a mission from the career and
// rewrites the mission template into the simulator's mission file. The war
// simulation uses the same object to choose the flights it resolves.
class MissionGenerator {
public:
    MissionGenerator();
    virtual ~MissionGenerator();

    static MissionGenerator* instance;

    // The generator the aircraft types are drawn from: the generator's own
    // while one exists, else the aircraft tables'.
    static zel::Random& aircraftDraws();

    static const char* const templatePath;
    static const char* const missionFileName;
    // A template made in the mission editor runs to a few megabytes at most.
    static constexpr std::size_t templateLimit = std::size_t(32) << 20;
    // A mission file is its template and the planes written behind it.
    static constexpr std::size_t missionLimit = 2 * templateLimit;
    // Where the mission is written in the simulator folder given.
    static zel::String missionFile(const zel::String& rofDirectory);

    // The whole road of the start-mission screen: lists the simulator's logs,
    // places and reseeds, reads the template, chooses the flight, rewrites,
    // keeps the mission beside the save (PendingMission) and stores
    // "VornMission.Mission". False, with the old mission file left as it
    // was and the reason in problem, when the career, the simulator folder, a
    // usable template or a flight is missing, or the file could not be written.
    // The road's log lines carry the tag given, the caller's name. With the
    // flight of a mission given up, the flight is drawn anew, not from the
    // career seed, and differs from it whenever the career allows.
    bool generateMission(const zel::String& templateFile = zel::String(templatePath),
                         const char* roadTag = "MissionGenerator", const std::vector<FlightEntry>* givenUp = nullptr);
    // For the mission put back from before Vorn closed, or written here and
    // shown again: writes the mission file again from the mission's text when
    // it is missing or differs, and says in notice what it found. False, with
    // problem and problemFile, when it cannot.
    bool restoreMissionFile(const char* roadTag = "MissionGenerator");

    // The mission held, kept beside the save with its log listing
    // (PendingMission::store).
    bool storePending(Database& db, zel::String* reason = nullptr, zel::String* note = nullptr) const;
    // At each briefing, whether the mission put back is given back now
    // (PendingMission::giveBack). Where it may be given back no more it is
    // resumed no more, and notice says why; while another Vorn holds the
    // saves it stays resumed, and problem says why it is not flown now.
    bool keepsResumed(Database& db);
    // Puts the mission kept beside the save back (PendingMission::restore):
    // resumed, with a flight number of its own for the booking. A mission
    // written here that waits for its flight goes on waiting where the
    // career continued stands as its flight was written.
    PendingMission::Outcome restorePending(Database& db, PendingMission::Told* told = nullptr);

    // Why the last generateMission wrote nothing, in the player's words, and
    // the file it concerns (empty when none); both empty after a success.
    zel::String problem;
    zel::String problemFile;
    // A word for the player beside a mission: why it could not be kept for a
    // restart, what became of the one kept before Vorn closed, or where one
    // kept for this career that this window did not write was kept instead.
    zel::String notice;
    // A notice with one more word said after it.
    static zel::String joined(const zel::String& said, const zel::String& word)
    {
        return said.isEmpty() ? word : word.isEmpty() ? said : said + " " + word;
    }
    // The flight was put back from the mission kept before Vorn closed: it is
    // shown, not written anew, until its log is booked or it was not flown.
    bool resumed = false;
    // A mission for the player was written or put back here, and is neither
    // booked nor skipped yet: no invitation moves the player before it is
    // done with, as the flight may be flown already.
    bool flightAwaited = false;
    // The day and career the flight awaited was written for.
    std::int32_t awaitedDay[3] = {};
    CareerIdentity awaitedCareer;
    // How the mission written here is kept beside the save as things stand
    // now, in the player's words: empty where the file keeps it.
    zel::String keptWords(const Database& db) const;
    void awaitedOf(const Database& db, const std::int32_t (&day)[3]);
    // The record of the mission written (PendingMission::recordOf) while it
    // waits for the next save to be kept: the flight booked before it, which
    // no save held yet, stayed the kept one. Empty when none waits; booked or
    // skipped, or the career continued or begun anew, it waits no more.
    PendingMission::Record recordForTheSave;
    // After a save: names every log it holds in the kept mission's file and
    // keeps the mission that waited for it, in one write
    // (PendingMission::markSaved). False, with the reason, when the file
    // could not be written; note says where another mission found there went.
    bool keepAfterSave(Database& db, zel::String* reason = nullptr, zel::String* note = nullptr);
    // The simulator's log folder as listed when the mission held was written:
    // a log missing from it is the new one.
    zel::Directory logFolderBefore;

    void setLocation(int channelMap, float baseX, float baseY, float baseZ, float rangeX, float rangeY,
                     float rangeZ);
    bool loadTemplate(const zel::String& path);
    void findAttackArea();
    // Leaves an empty flight when the career cannot make one (no squadron of a
    // side with a living pilot, the player missing from his squadron): callers
    // treat that as "no mission".
    void chooseFlight(bool forPlayer);
    void collectPlanes(bool forPlayer);
    zel::String seasonPrefix(int year, int month, int day);
    void writeMission();
    void writePlanes(int insertAt);
    // On failure reason (when given) says why, in the system's words.
    bool storeMission(const zel::String& path, zel::String* reason = nullptr);

    EntireFile lines;
    std::int32_t highestIndex = 0;
    std::vector<TemplateObjectRecord> templateObjects;
    std::int32_t attackAreaIndex = -1;
    std::vector<std::int32_t> newPlaneIndices;
    // Owned; replaced before each generated mission by one seeded with the career seed.
    zel::Random* random = nullptr;
    // The planes of the flight last chosen, the player's first when he flies.
    std::vector<FlightEntry> flights;
    // Raised each time a flight for the player is chosen: a mission log maps to
    // the flight last chosen, and no flight may be booked from two logs.
    std::uint32_t playerFlightNumber = 0;
    zel::String season;
    std::int32_t channelMap = 0;
    float baseX = 0.0f;
    float baseY = 0.0f;
    float baseZ = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float offsetZ = 0.0f;

    MissionGenerator(const MissionGenerator&) = delete;
    MissionGenerator& operator=(const MissionGenerator&) = delete;
};
