/*
 * Writes the mission text for a flight: for each entry a Plane block and an MCU_TR_Entity block
 * that point at each other by index. The AI levels are worked out first for the whole flight, then
 * the planes are added in order. Indices come from a running counter, two per plane, and the
 * formation count and each side's first plane carry over from one plane to the next, so the order
 * of the entries decides positions and targets.
 */
#include "career/PlaneBlocks.h"

#include <cstddef>
#include <string>

#include "career/Aircraft.h"
#include "career/Country.h"
#include "career/Database.h"
#include "career/HistoricalData.h"
#include "career/PilotRating.h"
#include "career/RecordText.h"
#include "foundation/Log.h"

namespace {

const char* const logTag = "MissionGenerator";
// aiLevel reaches 4 below 100 missions for every skill.
const int maxAiExtra = 100000;

} // namespace

PlaneBlocks::PlaneBlocks(const Database* db, const Placement& placement, std::int32_t& highestIndex,
                         std::vector<std::int32_t>& newPlaneIndices)
    : db(db), placement(placement), highestIndex(highestIndex), newPlaneIndices(newPlaneIndices)
{
}

// Drops double quotes, control bytes and DEL, since a quote would end the quoted value early and a
// line break would split its line.
zel::String PlaneBlocks::quotable(const zel::String& text)
{
    std::string kept;
    kept.reserve(text.getText().size());
    for (const char c : text.getText()) {
        // Where char is signed, bytes from 0x80 up would be negative and fall under the 0x20 test,
        // so accented letters would be lost without this cast.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || byte < 0x20 || byte == 0x7f)
            continue;
        kept += c;
    }
    return zel::String(kept);
}

// Level 0 stands for the player, who is entry 0. The others are rated with the same number of
// extra missions, raised until one of them reaches the threshold, so a weak flight is lifted
// together and keeps its differences in record.
std::vector<int> PlaneBlocks::aiLevels(const std::vector<FlightEntry>& flights)
{
    const std::size_t entries = flights.size();
    std::vector<int> levels(entries, 0);
    if (entries < 2)
        return levels;
    const int threshold = entries > 3 ? 3 : 2;
    // With a single AI pilot of skill 0, no kills and no missions, the threshold is 2 and the
    // level stays 1 until extra is 8, as 8 missions are the first above his row's 7.
    for (int extra = 0; extra < maxAiExtra; ++extra) {
        bool reached = false;
        for (std::size_t i = 1; i < entries; ++i) {
            const FlightEntry& ai = flights[i];
            levels[i] = PilotRating::aiLevel(ai.skill, ai.kills, ai.missions + extra);
            if (levels[i] >= threshold)
                reached = true;
        }
        if (reached)
            break;
    }
    return levels;
}

std::vector<zel::String> PlaneBlocks::write(const std::vector<FlightEntry>& flights)
{
    const std::vector<int> levels = aiLevels(flights);
    // Each plane takes 51 lines: 31 for its Plane block with the blank lines around it, 20 for the
    // entity and its closing blank line.
    lines.reserve(51 * flights.size());
    for (std::size_t i = 0; i < flights.size(); ++i)
        addPlane(flights[i], i == 0 ? 0 : levels[i]);
    // The lines are a member, not a local, so without the move they would be copied.
    return std::move(lines);
}

void PlaneBlocks::addPlane(const FlightEntry& entry, int aiLevel)
{
    const zel::String quote("\"");
    zel::String name = quotable(entry.name);
    if (entry.kills > 4)
        name = name + "/" + entry.kills;

    // Counts planes of one country standing in a row: after a change of country the next three get
    // 0, 1 and 2.
    if (entry.country == previousCountry) {
        ++formation;
    } else {
        formation = 0;
        previousCountry = entry.country;
    }
    const bool entente = Country::isEntente(entry.country);
    const int side = entente ? 0 : 1;
    const zel::String& type = entry.aircraftType;
    const zel::String pilotId = quote + "ID" + entry.pilot + quote + ";";

    put(zel::String(""));
    put(zel::String("Plane"));
    put(zel::String("{"));
    put(zel::String("  Name = ") + quote + name + quote + ";");

    ++highestIndex;
    const int planeIndex = highestIndex;
    put(zel::String("  Index = ") + planeIndex + ";");
    // Only a side's first plane is noted. What goes to the list is planeIndex + 1, the index of
    // its entity and not of the plane.
    if (firstPlane[side] < 0) {
        firstPlane[side] = planeIndex;
        newPlaneIndices.push_back(planeIndex + 1);
    }
    // The entity's index is foretold here and taken by the second increment below, so nothing may
    // draw an index in between. From a counter at 10 the plane gets 11 and its entity 12, with
    // LinkTrId 12 and MisObjID 11.
    const int entityIndex = highestIndex + 1;
    put(zel::String("  LinkTrId = ") + entityIndex + ";");

    // Planes stand 100 apart along x. The sides lie at equal distance on either side of the anchor
    // along z, and with equal turns their headings differ by 180.
    const float x = static_cast<float>(100 * formation) + placement.anchorX;
    const float y = (placement.anchorY + 100.0f) + (entente ? placement.ententeRise : placement.germanRise);
    const float z = entente ? placement.anchorZ - placement.distance : placement.anchorZ + placement.distance;
    const float heading = entente ? placement.ententeTurn + 90.0f : placement.germanTurn + 270.0f;
    // The place and heading, the same in both blocks.
    const zel::String position[] = {
        zel::String("  XPos = ") + x + ";",
        zel::String("  YPos = ") + y + ";",
        zel::String("  ZPos = ") + z + ";",
        zel::String("  XOri = 0;"),
        zel::String("  YOri = ") + heading + ";",
        zel::String("  ZOri = 0;"),
    };
    for (const zel::String& line : position)
        put(line);
    put(zel::String("  Script = ") + quote + "LuaScripts\\WorldObjects\\" + type + ".txt" + quote + ";");
    put(zel::String("  Model = ") + quote + "graphics\\planes\\" + type + "\\" + type + ".mgm" + quote + ";");
    put(zel::String("  Country = ") + entry.country + ";");
    put(zel::String("  Desc = ") + pilotId);
    put(zel::String("  Skin = ") + skinOf(entry) + ";");
    put(zel::String("  AILevel = ") + aiLevel + ";");
    put(zel::String("  CoopStart = 0;"));
    put(zel::String("  NumberInFormation = 0;"));
    put(zel::String("  Vulnerable = 1;"));
    put(zel::String("  Engageable = 1;"));
    put(zel::String("  LimitAmmo = 1;"));
    put(zel::String("  StartInAir = 1;"));
    put(zel::String("  Time = 0;"));
    put(zel::String("  DamageReport = 50;"));
    put(zel::String("  DamageThreshold = 1;"));
    put(zel::String("  PayloadId = ") + Aircraft::getPayloadId(type) + ";");
    put(zel::String("  Fuel = 0.325;"));
    put(zel::String("}"));
    put(zel::String(""));

    put(zel::String("MCU_TR_Entity"));
    put(zel::String("{"));
    ++highestIndex;
    put(zel::String("  Index = ") + highestIndex + ";");
    put(zel::String("  Name = ") + quote + name + quote + ";");
    put(zel::String("  Desc = ") + pilotId);
    // The first plane of a run has no target; the later ones target the entity of their side's
    // first plane.
    if (formation == 0)
        put(zel::String("  Targets = [];"));
    else
        put(zel::String("  Targets = [") + (firstPlane[side] + 1) + "];");
    put(zel::String("  Objects = [];"));
    for (const zel::String& line : position)
        put(line);
    put(zel::String("  Enabled = 1;"));
    put(zel::String("  MisObjID = ") + (highestIndex - 1) + ";");
    put(zel::String("  OnMessages"));
    put(zel::String("  {"));
    put(zel::String("  }"));
    put(zel::String("}"));
    put(zel::String(""));
}

// The pilot's own skin where he has one, else his squadron's for the type,
// else none ("").
zel::String PlaneBlocks::skinOf(const FlightEntry& entry) const
{
    const zel::String quote("\"");
    const zel::String& type = entry.aircraftType;
    const zel::String lowerType = type.toLowerCase();
    // Stays a quoted empty string when there is no database, no historical squadron or no skin for
    // the type.
    zel::String squadronSkinValue = quote + quote;
    zel::String pilotSkinValue("");
    int historicalSquadron = -1;
    if (db != nullptr && entry.squadron >= 0 && static_cast<std::size_t>(entry.squadron) < db->squadrons.size())
        historicalSquadron = db->squadrons[static_cast<std::size_t>(entry.squadron)].historicalSquadron;
    if (db != nullptr)
        pilotSkinValue = quotable(HistoricalData::getPilotSkin(*db, entry.historicalPilot, type));
    // The entry's squadron leads to a historical squadron by index, and that one's id text to the
    // skin. Both indices are checked, and a negative one means no squadron skin.
    if (db != nullptr && historicalSquadron >= 0 &&
        static_cast<std::size_t>(historicalSquadron) < db->historicalSquadrons.size()) {
        const HistoricalSquadronRecord& record = db->historicalSquadrons[static_cast<std::size_t>(historicalSquadron)];
        const zel::String id = RecordText::of(record.idText);
        const zel::String skin = quotable(HistoricalData::getSquadronSkin(*db, id, type));
        if (!skin.isEmpty())
            squadronSkinValue = quote + lowerType + "\\" + skin + quote;
    }
    // Tested after quotable has run, so a skin name left with no characters counts as none and the
    // squadron's is used.
    if (!pilotSkinValue.isEmpty()) {
        pilotSkinValue = quote + lowerType + "\\" + pilotSkinValue + quote;
        zel::Log::log(logTag, "INDIVIDUAL SKIN PILOT!!", 5);
    }
    return pilotSkinValue.isEmpty() ? squadronSkinValue : pilotSkinValue;
}
