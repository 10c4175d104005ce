/*
 * Keeps a career's pilots and squadrons moving with the calendar. Advancing history first applies
 * the aces' event lines that have come due, which put an ace in a dead pilot's roster slot or swap
 * him into another squadron, and then gives the remaining dead pilots of the rosters generated
 * successors. That order matters, since an ace can join only where a dead pilot still holds a
 * slot. Pilots are appended and never erased here, so the indexes that rosters, aces and the
 * player hold stay good. Separately, squadrons are switched into the war by start date or by a
 * quota that grows monthly.
 */
#include "career/Database.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "career/Country.h"
#include "career/EventLineWords.h"
#include "foundation/Log.h"

Database* Database::instance = nullptr;

const char* const Database::unknownPilotName = "Unknown Pilot";

namespace {

// randomPilotName picks a nation's first names at 0 to 3 and its family names four places further
// on, so the two halves must keep the same order of nations.
const char* const nameListFiles[8] = {
    "Data/Names/France_1st.txt", "Data/Names/England_1st.txt", "Data/Names/Germany_1st.txt",
    "Data/Names/USA_1st.txt",    "Data/Names/France_2nd.txt",  "Data/Names/England_2nd.txt",
    "Data/Names/Germany_2nd.txt", "Data/Names/USA_2nd.txt"};

// What the advance of history needs to know of a line before it splits it:
// the skin lines of the aces stay due and unapplied for the rest of the war,
// so they are looked at on every call.
struct LineScan {
    // How many "date" words of the line are due, not just whether one is: advanceHistory applies
    // the line that many times.
    int dueDates = 0;
    bool hasUnit = false;
};

// Splits as EventLineWords::split does: blanks between words, the key before
// the first "=", the value up to the second.
LineScan scanLine(const EventLineRecord& line, std::string_view today)
{
    LineScan scan;
    EventLineWords::forEachPair(line, [&](std::string_view key, std::string_view value) {
        // Byte order as unsigned values, the shorter text first: char_traits<char> compares so.
        if (EventLineWords::keyIs(key, "date") && value.compare(today) <= 0)
            ++scan.dueDates;
        else if (EventLineWords::keyIs(key, "unit") && !value.empty())
            scan.hasUnit = true;
    });
    return scan;
}

} // namespace

Database::Database()
{
    // The database constructed last is the one that instance names; constructing a second one
    // takes the place of the first.
    instance = this;
    playerPilot = 0;
    pilots.clear();
    squadrons.clear();
    for (int i = 0; i < 8; ++i)
        nameLists[i].loadFile(zel::String(nameListFiles[i]));
    careerSeed = random.getInt(0, 2147438647);
}

Database::~Database()
{
    // An older database destroyed after a newer one was made must not clear the pointer to the
    // newer one.
    if (instance == this)
        instance = nullptr;
}

// Works on both sides of the link between pilot and squadron: the pilot's squadron field and the
// roster slot that holds his index. Each pilot takes over the other's exact slot, so neither
// roster grows, shrinks or gains a gap. Two pilots of the same squadron are refused, which also
// covers pilotA equal to pilotB.
bool Database::swapPilots(int pilotA, int pilotB)
{
    const int pilotCount = static_cast<int>(pilots.size());
    if (pilotA < 0 || pilotA >= pilotCount || pilotB < 0 || pilotB >= pilotCount)
        return false;
    const std::int32_t squadronA = pilots[pilotA].squadron;
    const std::int32_t squadronB = pilots[pilotB].squadron;
    const int squadronCount = static_cast<int>(squadrons.size());
    if (squadronA == squadronB || squadronA < 0 || squadronA >= squadronCount || squadronB < 0 ||
        squadronB >= squadronCount)
        return false;

    // Both slots are found before anything changes: a half-done swap would
    // leave a pilot listed in two squadrons or in none.
    std::int32_t* slotA = nullptr;
    for (std::int32_t& slot : squadrons[squadronA].roster)
        if (slot == pilotA) {
            slotA = &slot;
            break;
        }
    std::int32_t* slotB = nullptr;
    for (std::int32_t& slot : squadrons[squadronB].roster)
        if (slot == pilotB) {
            slotB = &slot;
            break;
        }
    if (slotA == nullptr || slotB == nullptr)
        return false;

    pilots[pilotA].squadron = squadronB;
    pilots[pilotB].squadron = squadronA;
    *slotA = pilotB;
    *slotB = pilotA;
    return true;
}

std::vector<int> Database::getSortedRoster(int squadron) const
{
    std::vector<int> roster;
    if (squadron < 0 || squadron >= static_cast<int>(squadrons.size()))
        return roster;
    // The whole roster is read, not just its first rosterCount slots; a slot with -1 or an index
    // beyond the pilots is left out, so the result can be shorter than the roster.
    for (std::int32_t slot : squadrons[squadron].roster)
        if (slot >= 0 && slot < static_cast<std::int32_t>(pilots.size()))
            roster.push_back(slot);

    // True when the pilot now behind must move ahead of the one in front. It has to be false for
    // equal pilots: if it were true both ways, the passes below would exchange them forever.
    auto goesFirst = [this](int behind, int front) {
        const PilotRecord& a = pilots[behind];
        const PilotRecord& b = pilots[front];
        if (a.alive != b.alive)
            return a.alive == 1 && b.alive == 0;
        if (a.kills != b.kills)
            return a.kills > b.kills;
        if (a.missions != b.missions)
            return a.missions > b.missions;
        return a.skill > b.skill;
    };
    // Exchange passes keep equal pilots in roster order, as the screens expect.
    bool exchanged = true;
    while (exchanged) {
        exchanged = false;
        for (std::size_t i = 1; i < roster.size(); ++i)
            if (goesFirst(roster[i], roster[i - 1])) {
                std::swap(roster[i], roster[i - 1]);
                exchanged = true;
            }
    }
    return roster;
}

// ---- the advance of history ------------------------------------------------

zel::String Database::randomPilotName(std::uint16_t country)
{
    int first = 1;   // English
    switch (country) {
    case Country::french: first = 0; break;
    case Country::british: first = 1; break;
    case Country::american: first = 3; break;
    case Country::german: first = 2; break;
    default: first = Country::isBelowGerman(country) ? 1 : 2; break;
    }
    // A German pilot, for example, takes list 2 for the first name and list 6 for the family name.
    EntireFile& firstNames = nameLists[first];
    EntireFile& familyNames = nameLists[first + 4];
    for (EntireFile* list : {&familyNames, &firstNames})
        if (list->getLineCount() == 0) {
            // getInt(0, -1) would swap its bounds and pick a line that is not there.
            zel::Log::log("Database",
                          zel::String("Name list ") + list->getFileName() + " is empty; the new pilot is called " +
                              unknownPilotName,
                          3);
            return zel::String(unknownPilotName);
        }
    const int family = random.getInt(0, familyNames.getLineCount() - 1);
    const int given = random.getInt(0, firstNames.getLineCount() - 1);
    return firstNames.getLine(given) + " " + familyNames.getLine(family);
}

void Database::advanceHistory()
{
    const zel::String today = EventLineWords::date(year, month, day);
    const std::size_t lineCount = eventLines.size();

    for (std::size_t i = 0; i < historicalPilots.size(); ++i) {
        // Once an ace's career pilot is dead, the rest of his lines are passed over. An ace who
        // has not joined yet has no valid index here and goes on to his lines.
        const std::int32_t careerPilot = historicalPilots[i].careerPilot;
        if (careerPilot >= 0 && static_cast<std::size_t>(careerPilot) < pilots.size() &&
            pilots[careerPilot].alive == 0)
            continue;
        // Lines are tried in slot order, not sorted by date. A line that took no effect keeps
        // applied unset and is tried again on the next call, for instance a join that found no
        // dead pilot to replace.
        for (int slot = 0; slot < 256; ++slot) {
            const std::int32_t index = historicalPilots[i].eventLines[slot];
            if (index < 0 || static_cast<std::size_t>(index) >= lineCount || eventLines[index].applied == 1)
                continue;
            // Dates compare as text: "1916" is due from the first day of 1916.
            // Each due "date" word applies the whole line once more; a line
            // without a unit takes no effect, so it is not split at all.
            const LineScan scan = scanLine(eventLines[index], today.getText());
            if (scan.dueDates == 0 || !scan.hasUnit)
                continue;
            // Splitting once outside the loop serves all the passes. With two due dates and one
            // unit, the first pass may join the ace; the second then sees him joined and tries a
            // move, and swapPilots refuses a move within his own squadron.
            const std::vector<zel::String> words = EventLineWords::text(eventLines[index]).split(" ");
            for (int due = 0; due < scan.dueDates; ++due)
                if (applyEventLine(historicalPilots[i], words, static_cast<int>(i)))
                    eventLines[index].applied = 1;
        }
    }

    // Must follow the event lines: it fills the dead pilots' slots that a joining ace needs. A
    // squadron's losses are therefore offered to the aces first, and what is left goes to
    // generated pilots.
    for (std::size_t j = 0; j < squadrons.size(); ++j) {
        const int count = std::min<int>(squadrons[j].rosterCount, 32);
        for (int k = 0; k < count; ++k) {
            const std::int32_t dead = squadrons[j].roster[k];
            if (dead < 0 || static_cast<std::size_t>(dead) >= pilots.size() || pilots[dead].alive != 0)
                continue;
            PilotRecord pilot{};
            randomPilotName(squadrons[j].country).copyTo(pilot.name, sizeof pilot.name);
            // A base of 0 to 9, then one more point for each draw of 0 in a row, a one in four
            // chance each time. A base of 7 followed by draws of 0, 0 and 2 gives 9.
            int skill = random.getInt(0, 9);
            while (random.getInt(0, 3) == 0)
                ++skill;
            pilot.squadron = static_cast<std::int32_t>(j);
            pilot.alive = 1;
            pilot.country = squadrons[j].country;
            pilot.skill = static_cast<std::uint8_t>(skill);
            pilot.historicalPilot = -1;
            // The dead pilot's record stays in the list and only loses his roster slot. Growing
            // the list may move its storage, so the code around this holds indexes and no
            // references into pilots.
            pilots.push_back(pilot);
            const std::int32_t replacement = static_cast<std::int32_t>(pilots.size() - 1);
            // The player goes on as the successor; without this, playerPilot would still name the
            // dead man, who is no longer on a roster.
            if (dead == playerPilot)
                playerPilot = replacement;
            squadrons[j].roster[k] = replacement;
        }
    }
}

// Expects a line that is already known to be due; it does not look at the dates itself. The ace's
// joined flag chooses between the two branches for each "unit" word, so in a line with two units
// the first can join him and the second move him.
bool Database::applyEventLine(HistoricalPilotRecord& pilot, const std::vector<zel::String>& words,
                              int historicalPilot)
{
    bool result = false;
    for (const zel::String& word : words) {
        zel::String key;
        zel::String unit;
        if (!EventLineWords::split(word, key, unit) || key != "unit" || unit.isEmpty())
            continue;

        if (pilot.joined == 0) {
            for (std::size_t j = 0; j < squadrons.size(); ++j) {
                if (zel::String(squadrons[j].idText) != unit)
                    continue;
                // The player's pilot is never taken over, dead or alive: the
                // replacement step gives the player a new pilot instead.
                const int count = std::min<int>(squadrons[j].rosterCount, 32);
                int slot = -1;
                // Takes the first dead pilot within the counted slots. If there is none, the
                // search goes on to another squadron with the same id, and failing that the ace
                // stays unjoined.
                for (int k = 0; k < count && slot < 0; ++k) {
                    const std::int32_t p = squadrons[j].roster[k];
                    if (p >= 0 && static_cast<std::size_t>(p) < pilots.size() && pilots[p].alive == 0 &&
                        p != playerPilot)
                        slot = k;
                }
                if (slot < 0)
                    continue;

                // -1 stands for a word the line does not have. The words are read in any order,
                // and a repeated one overrides the earlier.
                int level = -1;
                int potential = -1;
                for (const zel::String& tier : words) {
                    zel::String tierKey;
                    zel::String tierValue;
                    if (!EventLineWords::split(tier, tierKey, tierValue))
                        continue;
                    if (tierKey == "acelevel")
                        level = tierValue.toInt();
                    else if (tierKey == "acepotential")
                        potential = tierValue.toInt();
                }

                const std::uint16_t country = squadrons[j].country;
                // Drawn even when the ace's record has a name of its own, which then replaces it;
                // the random numbers are used up either way.
                zel::String name = randomPilotName(country);
                const zel::String fileName(pilot.name);
                if (!fileName.isEmpty())
                    name = fileName;

                // Level 1 gives 10 to 12, and 12 needs 11, then 1, then 1, a one in eight chance.
                // Level 2 gives 9 or 10 evenly. The base draw, also used when no level is given,
                // gives 10 one time in four and otherwise 9.
                int skill = 0;
                if (level == 1) {
                    const int a = random.getInt(10, 11);
                    const int n = random.getInt(0, 1);
                    skill = a + random.getInt(0, n);
                } else if (level == 2) {
                    skill = 9 + random.getInt(0, 1);
                } else {
                    // Levels past 2 rank below the two higher tiers, so they
                    // take the base draw rather than leaving the skill unset.
                    const int n = random.getInt(0, 1);
                    skill = 9 + random.getInt(0, n);
                }
                // A positive potential replaces the drawn skill outright: acelevel=2 with
                // acepotential=14 gives 14.
                if (potential > 0)
                    skill = potential;

                PilotRecord ace{};
                name.copyTo(ace.name, sizeof ace.name);
                ace.squadron = static_cast<std::int32_t>(j);
                ace.alive = 1;
                ace.country = country;
                ace.skill = static_cast<std::uint8_t>(skill);
                ace.fromHistory = 1;
                ace.historicalPilot = historicalPilot;
                pilots.push_back(ace);
                const std::int32_t aceIndex = static_cast<std::int32_t>(pilots.size() - 1);
                squadrons[j].roster[slot] = aceIndex;
                // Together with ace.historicalPilot this ties the two records to each other. The
                // flag sends later units to the move branch, and careerPilot tells that branch and
                // advanceHistory which pilot he is.
                pilot.joined = 1;
                pilot.careerPilot = aceIndex;
                result = true;
                zel::Log::log("Database", zel::String("Pilot ") + zel::String(ace.name) + " joins squadron " +
                                              zel::String(squadrons[j].idText) + " with acelevel=" + level,
                              5);
                // A second squadron of the same id would get a second career
                // pilot for the same ace, and the first would be orphaned.
                break;
            }
        } else if (pilot.careerPilot >= 0) {
            for (std::size_t j = 0; j < squadrons.size(); ++j) {
                if (zel::String(squadrons[j].idText) != unit)
                    continue;
                // Read from the back, the sorted roster offers the dead first and then the living
                // with the fewest kills. Other aces and the player are passed over, so a move does
                // not displace them. The pilot chosen goes to the ace's old squadron, and if he is
                // dead the replacement step fills his slot there.
                const std::vector<int> roster = getSortedRoster(static_cast<int>(j));
                int candidate = -1;
                for (auto it = roster.rbegin(); it != roster.rend() && candidate < 0; ++it)
                    if (pilots[*it].historicalPilot < 0 && *it != playerPilot)
                        candidate = *it;
                if (candidate < 0)
                    continue;
                result = swapPilots(pilot.careerPilot, candidate);
                if (result)
                    zel::Log::log("Database", zel::String("Pilot ") + zel::String(pilot.name) + " moves to squadron " +
                                                  zel::String(squadrons[j].idText),
                                  5);
            }
        }
    }
    return result;
}

void Database::updateActiveSquadrons(int activeYear, int activeMonth, int activeDay)
{
    // Held as a string of its own, because the text object that date returns is gone after this
    // statement.
    const std::string today = EventLineWords::date(activeYear, activeMonth, activeDay).getText();
    int british = 0;
    int french = 0;
    int american = 0;
    int german = 0;
    // Gives the tally to raise, or null for a code outside the four nations; such a squadron can
    // still become active but is not counted.
    auto counter = [&](std::uint16_t country) -> int* {
        switch (country) {
        case Country::french: return &french;
        case Country::british: return &british;
        case Country::american: return &american;
        case Country::german: return &german;
        default: return nullptr;
        }
    };

    for (SquadronRecord& squadron : squadrons) {
        // The length is bounded by the field's size, so a date that fills the field without a
        // closing zero is not read past its end. An empty date activates nothing.
        const std::string_view start(squadron.startDate, strnlen(squadron.startDate, sizeof squadron.startDate));
        // Byte order as unsigned values, the shorter text first: char_traits<char> compares so.
        if (!start.empty() && start.compare(today) <= 0)
            squadron.active = 1;
        if (squadron.active == 1)
            if (int* count = counter(squadron.country))
                ++*count;
    }

    if (!squadrons.empty()) {
        // Months counted from January 1915 as 1. April 1916 gives 12 + 4 = 16, so the quotas are
        // 80 / 3 = 26 for the French and for the British, and 160 / 3 = 53 for the Germans,
        // rounded down.
        const int n = (activeYear - 1915) * 12 + activeMonth;
        const int ententeQuota = (5 * n) / 3;
        const int germanQuota = (10 * n) / 3;
        // Generated squadrons are counted again while the quota allows, active or not.
        for (SquadronRecord& squadron : squadrons) {
            if (squadron.historicalSquadron >= 0)
                continue;
            int* count = nullptr;
            int quota = 0;
            // Americans have no quota, so count stays null and a generated squadron of theirs is
            // not activated here.
            switch (squadron.country) {
            case Country::french: count = &french; quota = ententeQuota; break;
            case Country::british: count = &british; quota = ententeQuota; break;
            case Country::german: count = &german; quota = germanQuota; break;
            default: break;
            }
            // Historical squadrons were tallied first and use up the quota before generated ones.
            // Among the generated, the order in the list decides who gets in.
            if (count != nullptr && *count < quota) {
                squadron.active = 1;
                ++*count;
            }
        }
    }

    // Asking first saves putting the message together when this level is not logged.
    if (zel::Log::isLogged("Database", 5))
        zel::Log::log("Database", zel::String(activeYear) + "-" + activeMonth + " Active squadrons: English=" +
                                      british + " French=" + french + " American=" + american +
                                      " German=" + german,
                      5);
}

