/*
 * Reads the squadron and pilot files into records and answers questions by walking their lines.
 * load appends the text lines to db.eventLines and puts their indices into the slots of the
 * record, so slots have a meaning only together with that vector. The queries go through
 * forEachRecordLine and change nothing in the database. squadronServes, squadronAircraftOn and
 * squadronHasAircraft heed the days of a line; the skin lookups and pilotHasAircraft do not. An
 * unknown squadron or pilot gives an empty or false answer, except in squadronServes, where it
 * gives true.
 */
#include "career/HistoricalData.h"

#include <string>
#include <string_view>
#include <vector>

#include "career/Database.h"
#include "career/EventLineWords.h"
#include "foundation/Log.h"
#include "platform/Directory.h"
#include "platform/File.h"

namespace {

enum class RecordKind { squadron, pilot };

struct DataFolder {
    const char* path;
    RecordKind kind;
};

// Custom files come after the historical ones, so they add lines to a record of
// the same name or make new records after all historical ones.
const DataFolder dataFolders[4] = {{"Data\\Historical\\Squadrons\\", RecordKind::squadron},
                                   {"Data\\Custom\\Squadrons\\", RecordKind::squadron},
                                   {"Data\\Historical\\Pilots\\", RecordKind::pilot},
                                   {"Data\\Custom\\Pilots\\", RecordKind::pilot}};

// Only a three-character extension goes: "a.txt" gives "a", while "a.json",
// "abc" and ".txt" stay whole.
zel::String recordNameOf(const zel::String& entry)
{
    const int length = entry.length();
    if (length > 4 && entry[length - 4] == '.')
        return entry.left(length - 4);
    return entry;
}

// Such a name would make an ace called "..." or a pilot of blanks.
bool isOnlyPointsOrBlanks(const zel::String& name)
{
    // An empty name counts as well, since nothing is found in it.
    return name.getText().find_first_not_of(". ") == std::string::npos;
}

// The lines of one record in slot order; an index outside the event lines is
// passed over like a free slot.
template <typename Visit>
bool forEachRecordLine(const std::int32_t (&slots)[256], const std::vector<EventLineRecord>& lines, Visit visit)
{
    for (std::int32_t index : slots) {
        if (index < 0 || static_cast<std::size_t>(index) >= lines.size())
            continue;
        // True from visit ends the walk and becomes the result; a visitor that wants to see the
        // remaining lines too returns false.
        if (visit(lines[index]))
            return true;
    }
    return false;
}

template <typename Visit>
bool forEachLine(const std::int32_t (&slots)[256], const std::vector<EventLineRecord>& lines, Visit visit)
{
    // Makes a String of the text for visitors that split it into words; those that need daysOf use
    // forEachRecordLine, which hands over the record itself.
    return forEachRecordLine(slots, lines,
                             [&visit](const EventLineRecord& line) { return visit(EventLineWords::text(line)); });
}

// The days a line holds for: from its "date" to its "until", both as text
// compared with the day; a line without either word holds on every day.
struct LineDays {
    bool dated = false;
    bool inForce = true;
};

LineDays daysOf(const EventLineRecord& line, std::string_view day)
{
    // Both ends are included, and with several such words in a line they must all hold. For the
    // day "19170406", "date=19170101 until=19170331" passes the first test and fails the second,
    // so the line is dated but not in force. With "until=19170406" it would still be in force.
    LineDays days;
    EventLineWords::forEachPair(line, [&](std::string_view key, std::string_view value) {
        // Byte order as unsigned values, the shorter text first: char_traits<char> compares so.
        if (EventLineWords::keyIs(key, "date")) {
            days.dated = true;
            days.inForce = days.inForce && value.compare(day) <= 0;
        } else if (EventLineWords::keyIs(key, "until")) {
            days.dated = true;
            days.inForce = days.inForce && value.compare(day) >= 0;
        }
    });
    return days;
}

// The value of a word whose key, lower-cased and trimmed, is "aircraft".
bool aircraftValue(const zel::String& word, zel::String& value)
{
    std::vector<zel::String> pieces = word.split("=");
    if (pieces.size() < 2 || pieces[0].toLowerCase().trim(' ') != "aircraft")
        return false;
    // The value comes out in small letters, so a type compared with it must be in small letters
    // too, or it matches nothing.
    value = pieces[1].toLowerCase().trim(' ');
    return true;
}

// The skin key is case-sensitive and its value is returned as written.
bool skinValue(const std::vector<zel::String>& words, zel::String& skin)
{
    for (const zel::String& word : words) {
        std::vector<zel::String> pieces = word.split("=");
        if (pieces.size() >= 2 && pieces[0] == "skin") {
            skin = pieces[1];
            return true;
        }
    }
    return false;
}

bool linesHaveAircraft(const std::int32_t (&slots)[256], const std::vector<EventLineRecord>& lines,
                       const zel::String& type)
{
    // Dates are not looked at: a line that names the type counts whatever its "date" and "until"
    // say.
    return forEachLine(slots, lines, [&type](const zel::String& line) {
        zel::String value;
        for (const zel::String& word : line.split(" "))
            if (aircraftValue(word, value) && value == type)
                return true;
        return false;
    });
}

// The first line that names the type and also carries a skin decides.
bool linesSkin(const std::int32_t (&slots)[256], const std::vector<EventLineRecord>& lines, const zel::String& type,
               zel::String& skin, bool logFound)
{
    return forEachLine(slots, lines, [&](const zel::String& line) {
        // The words are split once and kept, because the skin is looked for in the whole line and
        // may stand before or after the aircraft. A line that names the type without a skin does
        // not end the search; a later line may still supply one. Dates play no part here either.
        const std::vector<zel::String> words = line.split(" ");
        zel::String value;
        for (const zel::String& word : words) {
            if (!aircraftValue(word, value) || value != type)
                continue;
            if (logFound)
                zel::Log::log("Database", zel::String("Found aircraft ") + type, 5);
            if (skinValue(words, skin))
                return true;
        }
        return false;
    });
}

} // namespace

void HistoricalData::load(Database& db)
{
    // The three are emptied together, since slots of old records would point at the wrong lines
    // once eventLines is filled anew.
    db.historicalSquadrons.clear();
    db.historicalPilots.clear();
    db.eventLines.clear();

    for (const DataFolder& folder : dataFolders) {
        const zel::String folderPath(folder.path);
        zel::Directory listing(folderPath, "*.*");
        for (unsigned entry = 0; entry < listing.getCount(); ++entry) {
            if (listing.isDirectory(entry))
                continue;
            const zel::String fileName = listing.getName(entry);
            const zel::String path = folderPath + fileName;
            const zel::String recordName = recordNameOf(fileName);
            if (isOnlyPointsOrBlanks(recordName)) {
                zel::Log::log("Database",
                              path + ": a name of only points or blanks names no squadron or pilot; file skipped", 3);
                continue;
            }

            // Will point into an element of one of the record vectors. It stays good while this
            // file is read, because the loop below grows only eventLines; a record added in
            // between could move the array away.
            std::int32_t* slots = nullptr;
            if (folder.kind == RecordKind::squadron) {
                HistoricalSquadronRecord* found = nullptr;
                // A custom file with the name of a historical squadron finds that record here and
                // adds its lines to it instead of making a second one.
                for (HistoricalSquadronRecord& record : db.historicalSquadrons)
                    if (zel::String(record.idText) == recordName) {
                        found = &record;
                        break;
                    }
                if (found == nullptr) {
                    HistoricalSquadronRecord record{};
                    recordName.copyTo(record.name, sizeof record.name);
                    recordName.copyTo(record.idText, sizeof record.idText);
                    // The braces above set the slots to 0, which is a valid index, so a free slot
                    // has to be marked with -1.
                    for (std::int32_t& slot : record.eventLines)
                        slot = -1;
                    db.historicalSquadrons.push_back(record);
                    found = &db.historicalSquadrons.back();
                }
                slots = found->eventLines;
            } else {
                HistoricalPilotRecord* found = nullptr;
                // Pilots are matched by name, and apart from squadrons: a pilot file and a
                // squadron file of the same name make two records.
                for (HistoricalPilotRecord& record : db.historicalPilots)
                    if (zel::String(record.name) == recordName) {
                        found = &record;
                        break;
                    }
                if (found == nullptr) {
                    HistoricalPilotRecord record{};
                    recordName.copyTo(record.name, sizeof record.name);
                    record.careerPilot = -1;
                    for (std::int32_t& slot : record.eventLines)
                        slot = -1;
                    db.historicalPilots.push_back(record);
                    found = &db.historicalPilots.back();
                }
                slots = found->eventLines;
            }

            // The record exists by now, so an empty file still leaves one without lines; for a
            // squadron that means no dated line, and squadronServes takes it as serving.
            zel::File file(path, 0, zel::WholeFile::textLimit);
            while (file.hasNextLine()) {
                // Zeroed first, because the whole record is saved as raw bytes, including what
                // lies behind a short text.
                EventLineRecord line{};
                file.readLine().copyTo(line.text, sizeof line.text);
                db.eventLines.push_back(line);
                // Past the 256th the line is kept, and saved, but takes no effect.
                const std::int32_t index = static_cast<std::int32_t>(db.eventLines.size() - 1);
                // The first free slot is taken, so slot order is reading order, with historical
                // lines before custom ones. If a historical file has 200 lines and the custom file
                // of the same name 100, the first 56 custom lines get slots 200 to 255 and the
                // other 44 get none.
                for (int i = 0; i < 256; ++i)
                    if (slots[i] < 0) {
                        slots[i] = index;
                        break;
                    }
            }
            file.close();
        }
    }
}

// A squadron serves when one of its dated lines is in force on the day, or when it has no dated
// line at all. With "date=19160101 until=19160630" and "date=19170101" it serves on 19160401, not
// on 19160801, and again from 19170101.
bool HistoricalData::squadronServes(const Database& db, int historicalSquadron, const zel::String& onDay)
{
    // A squadron without a historical record, marked by a negative index, has no lines to limit
    // it.
    if (historicalSquadron < 0 || static_cast<std::size_t>(historicalSquadron) >= db.historicalSquadrons.size())
        return true;
    const std::string_view day(onDay.getText());
    const HistoricalSquadronRecord& record = db.historicalSquadrons[static_cast<std::size_t>(historicalSquadron)];
    bool dated = false;
    const bool inForce = forEachRecordLine(record.eventLines, db.eventLines, [&](const EventLineRecord& line) {
        const LineDays days = daysOf(line, day);
        dated = dated || days.dated;
        // An undated line is in force on every day by daysOf, so it must not count here: it would
        // make the squadron serve in spite of its dated lines. Stopping at the first hit may leave
        // later lines unseen, which does no harm, as dated matters only when there was no hit.
        return days.dated && days.inForce;
    });
    return inForce || !dated;
}

// Collects the types in slot order, in small letters; a type named by two lines in force appears
// twice. Callers that take the first fitting one thus prefer the historical lines to custom ones.
std::vector<zel::String> HistoricalData::squadronAircraftOn(const Database& db, const zel::String& squadronId,
                                                            const zel::String& onDay)
{
    std::vector<zel::String> types;
    if (squadronId.isEmpty())
        return types;
    for (const HistoricalSquadronRecord& record : db.historicalSquadrons) {
        if (zel::String(record.idText) != squadronId)
            continue;
        forEachRecordLine(record.eventLines, db.eventLines, [&](const EventLineRecord& line) {
            // Undated lines pass as well. onDay has to be a real date here, since an empty one
            // would shut out lines with a "date" value.
            if (!daysOf(line, onDay.getText()).inForce)
                return false;
            zel::String value;
            for (const zel::String& word : EventLineWords::text(line).split(" "))
                if (aircraftValue(word, value) && !value.isEmpty())
                    types.push_back(value);
            // Keeps the walk going, so that later lines can add their types.
            return false;
        });
    }
    return types;
}

// Tells whether a line of the squadron names the type and is in force on the day. The type is
// compared as given with a value already in small letters, so callers must pass it in small
// letters.
bool HistoricalData::squadronHasAircraft(const Database& db, const zel::String& squadronId, const zel::String& type,
                                         const zel::String& onDay)
{
    if (squadronId.isEmpty())
        return false;
    // A new career asks this thousands of times: build the debug texts only
    // when they are written.
    const bool logged = zel::Log::isLogged("Database", 5);
    if (logged)
        zel::Log::log("Database", zel::String("Scanning for aircraft ") + type + " at hsquadron " + squadronId, 5);
    for (const HistoricalSquadronRecord& record : db.historicalSquadrons) {
        if (zel::String(record.idText) != squadronId)
            continue;
        const bool found = forEachRecordLine(record.eventLines, db.eventLines, [&](const EventLineRecord& held) {
            const zel::String line = EventLineWords::text(held);
            if (logged)
                zel::Log::log("Database", zel::String("LINE: ") + line, 5);
            // An empty day asks about the whole war, so the dates are left aside. Without this
            // test, daysOf would compare with an empty text, and a line with "date=19170101" would
            // be refused because its value is greater.
            if (!onDay.isEmpty() && !daysOf(held, onDay.getText()).inForce)
                return false;
            zel::String value;
            for (const zel::String& word : line.split(" ")) {
                if (!aircraftValue(word, value))
                    continue;
                if (logged)
                    zel::Log::log("Database", zel::String("Checking ") + type + " and " + value, 5);
                if (value == type) {
                    if (logged)
                        zel::Log::log("Database", "FOUND!", 5);
                    return true;
                }
            }
            return false;
        });
        if (found)
            return true;
    }
    return false;
}

// Returns the skin of the first line that names both the type and a skin, on whatever day that
// line holds, or an empty text when there is none.
zel::String HistoricalData::getSquadronSkin(const Database& db, const zel::String& squadronId,
                                            const zel::String& type)
{
    if (squadronId.isEmpty())
        return zel::String("");
    zel::Log::log("Database", zel::String("Scanning for aircraft ") + type + " at hsquadron " + squadronId, 5);
    // The values from the lines arrive in small letters, so the type is brought to the same form
    // once, before the walk.
    const zel::String lowerType = type.toLowerCase();
    for (const HistoricalSquadronRecord& record : db.historicalSquadrons) {
        if (zel::String(record.idText) != squadronId)
            continue;
        zel::String skin;
        if (linesSkin(record.eventLines, db.eventLines, lowerType, skin, true)) {
            zel::Log::log("Database", zel::String("Returning skin: ") + skin, 5);
            return skin;
        }
    }
    return zel::String("");
}

zel::String HistoricalData::getPilotSkin(const Database& db, int historicalPilot, const zel::String& type)
{
    // A negative index means no historical pilot and gives an empty text, as does one past the
    // end.
    if (historicalPilot < 0 || static_cast<std::size_t>(historicalPilot) >= db.historicalPilots.size())
        return zel::String("");
    zel::String skin;
    // The type goes in unchanged, unlike in getSquadronSkin, so the caller must hand it over in
    // small letters. The skin itself keeps its capitals.
    if (linesSkin(db.historicalPilots[historicalPilot].eventLines, db.eventLines, type, skin, false))
        return skin;
    return zel::String("");
}

bool HistoricalData::pilotHasAircraft(const Database& db, int historicalPilot, const zel::String& type)
{
    if (historicalPilot < 0 || static_cast<std::size_t>(historicalPilot) >= db.historicalPilots.size())
        return false;
    // Here too the type must be in small letters, and a line counts even on days outside its
    // dates.
    return linesHaveAircraft(db.historicalPilots[historicalPilot].eventLines, db.eventLines, type);
}
