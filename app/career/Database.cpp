#include "career/Database.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "career/Aircraft.h"
#include "career/MissionGenerator.h"
#include "career/MissionSimulator.h"
#include "career/SquadronSimulator.h"
#include "foundation/Log.h"
#include "platform/AtomicFile.h"
#include "platform/Directory.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/System.h"

// The save is a raw image of the records in the machine's byte order; the
// format is little-endian, so a big-endian build would need byte swapping.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the save format is little-endian");

Database* Database::instance = nullptr;

namespace {

const char* const nameListFiles[8] = {
    "Data/Names/France_1st.txt", "Data/Names/England_1st.txt", "Data/Names/Germany_1st.txt",
    "Data/Names/USA_1st.txt",    "Data/Names/France_2nd.txt",  "Data/Names/England_2nd.txt",
    "Data/Names/Germany_2nd.txt", "Data/Names/USA_2nd.txt"};

const char saveSignature[4] = {'V', 'O', 'R', 'N'};
const std::uint32_t saveVersion = 2;

template <typename Record>
void writeRecords(zel::AtomicFile& out, const std::vector<Record>& records)
{
    const std::uint32_t count = static_cast<std::uint32_t>(records.size());
    out.write(&count, sizeof count);
    if (count > 0)
        out.write(records.data(), records.size() * sizeof(Record));
}

// Reads a save in one go and copies its records out, never past the bytes the
// file really has: every count is checked against them before anything is
// allocated. One read and one copy cost less than growing the vectors first,
// which would fill every record with zeros before the read overwrites them.
class SaveReader {
public:
    SaveReader(zel::File& file, std::size_t size)
        : words(new std::uint64_t[size / sizeof(std::uint64_t) + 1]), size(size)
    {
        // The file may have shrunk since it was measured: the read then fails.
        if (size > 0 && file.read(words.get(), static_cast<unsigned>(size))) {
            this->size = 0;
            unreadable = true;
        }
    }

    bool isUnreadable() const { return unreadable; }
    std::size_t remaining() const { return size - offset; }

    template <typename T>
    bool take(T& value)
    {
        if (sizeof(T) > remaining())
            return false;
        std::memcpy(&value, bytes() + offset, sizeof(T));
        offset += sizeof(T);
        return true;
    }

    template <typename Record>
    bool takeRecords(std::vector<Record>& records, const char* what, std::string& reason)
    {
        std::uint32_t count = 0;
        if (!take(count)) {
            reason = std::string("it ends before the number of ") + what;
            return false;
        }
        if (count > remaining() / sizeof(Record)) {
            reason = std::string("it claims ") + std::to_string(count) + " " + what + " but holds bytes for only " +
                     std::to_string(remaining() / sizeof(Record));
            return false;
        }
        static_assert(alignof(Record) <= alignof(std::uint64_t), "the buffer's alignment");
        const std::size_t length = count * sizeof(Record);
        // Records follow a 269-byte stride, so an array may start off its
        // type's alignment: the bytes move down to an aligned place first.
        // Everything below offset has been copied out already.
        std::size_t at = offset;
        if (at % alignof(Record) != 0) {
            at -= at % alignof(Record);
            std::memmove(bytes() + at, bytes() + offset, length);
        }
        const Record* first = reinterpret_cast<const Record*>(bytes() + at);
        records.assign(first, first + count);
        offset += length;
        return true;
    }

private:
    unsigned char* bytes() { return reinterpret_cast<unsigned char*>(words.get()); }

    // Whole words: the buffer starts aligned for every record type.
    std::unique_ptr<std::uint64_t[]> words;
    std::size_t size;
    std::size_t offset = 0;
    bool unreadable = false;
};

template <std::size_t N>
void forceTerminated(char (&text)[N])
{
    text[N - 1] = '\0';
}

bool indexValid(std::int64_t index, std::size_t count)
{
    return index == -1 || (index >= 0 && static_cast<std::uint64_t>(index) < count);
}

// The same test as indexValid over a whole array, branch-free so that it
// vectorises: a large save holds close to a hundred thousand of these. In 32
// bits -1 + 1 wraps to 0 and every other negative index lands at 2^31 or above,
// beyond any count a save can hold.
template <std::size_t N>
bool indicesValid(const std::int32_t (&indices)[N], std::size_t count)
{
    const std::uint32_t limit = count < 0x80000000u ? static_cast<std::uint32_t>(count) : 0x7FFFFFFFu;
    std::uint32_t bad = 0;
    for (std::int32_t index : indices)
        bad |= static_cast<std::uint32_t>(static_cast<std::uint32_t>(index) + 1u > limit);
    return bad == 0;
}

// Everything loaded from a save before it may replace the career.
struct SaveContents {
    std::int32_t header[7] = {};
    std::vector<SquadronRecord> squadrons;
    std::vector<PilotRecord> pilots;
    std::vector<EventLineRecord> eventLines;
    std::vector<HistoricalSquadronRecord> historicalSquadrons;
    std::vector<HistoricalPilotRecord> historicalPilots;
    std::int32_t invitation[4] = {};
};

// Indices that point outside the career would make later code read out of
// bounds, so a record that breaks them refuses the whole file. Texts are only
// cut to their field: that loses nothing a valid save holds.
bool validate(SaveContents& save, std::string& reason)
{
    const std::size_t squadronCount = save.squadrons.size();
    const std::size_t pilotCount = save.pilots.size();
    const std::size_t lineCount = save.eventLines.size();
    const std::size_t historicalSquadronCount = save.historicalSquadrons.size();
    const std::size_t historicalPilotCount = save.historicalPilots.size();

    // The screens index the pilots with the player's pilot unchecked, so "none"
    // is no valid value here; only a career without pilots may hold 0.
    const std::int32_t player = save.header[0];
    if (!((player >= 0 && static_cast<std::size_t>(player) < pilotCount) || (pilotCount == 0 && player == 0))) {
        reason = "the player's pilot " + std::to_string(player) + " is not one of its " + std::to_string(pilotCount) +
                 " pilots";
        return false;
    }
    for (std::size_t i = 0; i < squadronCount; ++i) {
        SquadronRecord& squadron = save.squadrons[i];
        forceTerminated(squadron.reserved);
        forceTerminated(squadron.idText);
        forceTerminated(squadron.baseTown);
        forceTerminated(squadron.startDate);
        auto where = [i] { return "squadron " + std::to_string(i); };
        if (squadron.rosterCount > 32) {
            reason = where() + " has a roster of " + std::to_string(squadron.rosterCount) + " of at most 32 pilots";
            return false;
        }
        if (!indexValid(squadron.historicalSquadron, historicalSquadronCount)) {
            reason = where() + " names historical squadron " + std::to_string(squadron.historicalSquadron);
            return false;
        }
        if (!indicesValid(squadron.roster, pilotCount)) {
            reason = where() + " has a pilot outside the " + std::to_string(pilotCount) + " pilots in its roster";
            return false;
        }
    }
    for (std::size_t i = 0; i < pilotCount; ++i) {
        PilotRecord& pilot = save.pilots[i];
        forceTerminated(pilot.name);
        auto where = [i] { return "pilot " + std::to_string(i); };
        if (!indexValid(pilot.squadron, squadronCount)) {
            reason = where() + " serves in squadron " + std::to_string(pilot.squadron) + " of " +
                     std::to_string(squadronCount);
            return false;
        }
        if (!indexValid(pilot.historicalPilot, historicalPilotCount)) {
            reason = where() + " names historical pilot " + std::to_string(pilot.historicalPilot);
            return false;
        }
    }
    for (EventLineRecord& line : save.eventLines)
        forceTerminated(line.text);
    for (std::size_t i = 0; i < historicalSquadronCount; ++i) {
        HistoricalSquadronRecord& record = save.historicalSquadrons[i];
        forceTerminated(record.name);
        forceTerminated(record.idText);
        forceTerminated(record.scratchDate);
        if (!indicesValid(record.eventLines, lineCount)) {
            reason = "historical squadron " + std::to_string(i) + " names a line outside the " +
                     std::to_string(lineCount) + " event lines";
            return false;
        }
    }
    for (std::size_t i = 0; i < historicalPilotCount; ++i) {
        HistoricalPilotRecord& record = save.historicalPilots[i];
        forceTerminated(record.name);
        forceTerminated(record.reservedText71);
        forceTerminated(record.reservedText83);
        auto where = [i] { return "historical pilot " + std::to_string(i); };
        if (!indexValid(record.careerPilot, pilotCount)) {
            reason = where() + " names career pilot " + std::to_string(record.careerPilot);
            return false;
        }
        if (!indicesValid(record.eventLines, lineCount)) {
            reason = where() + " names a line outside the " + std::to_string(lineCount) + " event lines";
            return false;
        }
    }
    // -2 is "none" for the invitation words; -1 is tolerated the same way.
    for (int i = 2; i < 4; ++i) {
        const std::int32_t squadron = save.invitation[i];
        if (squadron != -2 && !indexValid(squadron, squadronCount)) {
            reason = "the invitation names squadron " + std::to_string(squadron) + " of " +
                     std::to_string(squadronCount);
            return false;
        }
    }
    return true;
}

void logRefusal(const zel::String& name, const zel::String& message)
{
    zel::Log::log("Database", zel::String("File ") + name + message, 3);
}

// Parses and validates the whole image; the result is usable only when true.
bool readSave(zel::File& file, std::size_t size, const zel::String& name, SaveContents& save)
{
    // Far beyond any career; the reader holds the whole file at once.
    const std::size_t largestSave = std::size_t(256) << 20;
    if (size > largestSave) {
        logRefusal(name, " is too large for a save game");
        return false;
    }
    SaveReader reader(file, size);
    if (reader.isUnreadable()) {
        logRefusal(name, " could not be read");
        return false;
    }
    char signature[4] = {};
    if (!reader.take(signature) || std::memcmp(signature, saveSignature, 4) != 0) {
        logRefusal(name, " is no save game");
        return false;
    }
    std::uint32_t version = 0;
    if (!reader.take(version)) {
        logRefusal(name, " is damaged: it ends before its version");
        return false;
    }
    if (version != saveVersion) {
        logRefusal(name, " requires a newer version");
        return false;
    }
    std::string reason;
    bool ok = true;
    for (std::int32_t& word : save.header)
        if (ok && !reader.take(word)) {
            reason = "it ends inside its header";
            ok = false;
        }
    ok = ok && reader.takeRecords(save.squadrons, "squadrons", reason) &&
         reader.takeRecords(save.pilots, "pilots", reason) &&
         reader.takeRecords(save.eventLines, "event lines", reason) &&
         reader.takeRecords(save.historicalSquadrons, "historical squadrons", reason) &&
         reader.takeRecords(save.historicalPilots, "historical pilots", reason);
    for (std::int32_t& word : save.invitation)
        if (ok && !reader.take(word)) {
            reason = "it ends inside its invitation words";
            ok = false;
        }
    if (ok && reader.remaining() != 0) {
        reason = std::to_string(reader.remaining()) + " unknown bytes follow the career";
        ok = false;
    }
    ok = ok && validate(save, reason);
    if (!ok)
        logRefusal(name, zel::String(" is damaged: ") + zel::String(reason));
    return ok;
}

zel::String savePath(const zel::String& name)
{
    // The data folder's parents may be missing too on a fresh machine.
    const zel::String folder = zel::System::getDataFolder();
    zel::Path::createFolders(zel::Path::toNative(folder + "Saves"));
    return folder + name;
}

} // namespace

Database::Database()
{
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
    if (instance == this)
        instance = nullptr;
}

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
    for (std::int32_t slot : squadrons[squadron].roster)
        if (slot >= 0 && slot < static_cast<std::int32_t>(pilots.size()))
            roster.push_back(slot);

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

bool Database::storeFile(const zel::String& name) const
{
    const zel::String path = savePath(name);
    zel::Log::log("Database", zel::String("storeFile") + path, 4);

    // One write per item: the file is written unbuffered.
    zel::AtomicFile out(path);
    std::int32_t header[9] = {0, 0, playerPilot, year, month, day, reserved1, reserved2, careerSeed};
    std::memcpy(&header[0], saveSignature, 4);
    std::memcpy(&header[1], &saveVersion, 4);
    out.write(header, sizeof header);
    writeRecords(out, squadrons);
    writeRecords(out, pilots);
    writeRecords(out, eventLines);
    writeRecords(out, historicalSquadrons);
    writeRecords(out, historicalPilots);
    const std::int32_t invitation[4] = {nextInvitationYear, nextInvitationMonth, invitingSquadron,
                                        lastInvitingSquadron};
    out.write(invitation, sizeof invitation);
    if (!out.commit()) {
        zel::Log::log("Database", zel::String("Could not write the save game ") + path +
                                      "; the previous save is kept",
                      2);
        return false;
    }
    return true;
}

bool Database::loadFile(const zel::String& name)
{
    const zel::String path = savePath(name);
    // A missing or unreadable file has no bytes, so it reads as no save game.
    zel::File file(path, 0);
    const int size = file.hasError() ? 0 : file.getSize();
    SaveContents save;
    if (!readSave(file, size > 0 ? static_cast<std::size_t>(size) : 0, name, save))
        return false;
    file.close();

    playerPilot = save.header[0];
    year = save.header[1];
    month = save.header[2];
    day = save.header[3];
    reserved1 = save.header[4];
    reserved2 = save.header[5];
    careerSeed = save.header[6];
    squadrons = std::move(save.squadrons);
    pilots = std::move(save.pilots);
    eventLines = std::move(save.eventLines);
    historicalSquadrons = std::move(save.historicalSquadrons);
    historicalPilots = std::move(save.historicalPilots);
    nextInvitationYear = save.invitation[0];
    nextInvitationMonth = save.invitation[1];
    invitingSquadron = save.invitation[2];
    lastInvitingSquadron = save.invitation[3];
    return true;
}

// ---- historical data -------------------------------------------------------

const char* const Database::unknownPilotName = "Unknown Pilot";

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
    return name.getText().find_first_not_of(". ") == std::string::npos;
}

// The key=value words of an event line: the key lower-cased, both trimmed of
// blanks, anything after a second "=" ignored.
bool splitWord(const zel::String& word, zel::String& key, zel::String& value)
{
    std::vector<zel::String> pieces = word.split("=");
    if (pieces.size() < 2)
        return false;
    key = pieces[0].toLowerCase().trim(' ');
    value = pieces[1].trim(' ');
    return true;
}

zel::String lineText(const EventLineRecord& line)
{
    return zel::String(line.text);
}

zel::String careerDateText(int year, int month, int day)
{
    return zel::String(year) + zel::twoDigits(month) + zel::twoDigits(day);
}

// What the advance of history needs to know of a line before it splits it:
// the skin lines of the aces stay due and unapplied for the rest of the war,
// so they are looked at on every call.
struct LineScan {
    int dueDates = 0;
    bool hasUnit = false;
};

bool keyIs(std::string_view key, std::string_view lowerName)
{
    if (key.size() != lowerName.size())
        return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const char c = key[i] >= 'A' && key[i] <= 'Z' ? static_cast<char>(key[i] - 'A' + 'a') : key[i];
        if (c != lowerName[i])
            return false;
    }
    return true;
}

std::string_view trimBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::string_view();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Splits as splitWord does: blanks between words, the key before the first
// "=", the value up to the second.
LineScan scanLine(const EventLineRecord& line, std::string_view today)
{
    LineScan scan;
    const std::string_view text(line.text, strnlen(line.text, sizeof line.text));
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view word = text.substr(start, end - start);
        start = end + 1;
        const std::size_t equals = word.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = trimBlanks(word.substr(0, equals));
        std::string_view value = word.substr(equals + 1);
        value = trimBlanks(value.substr(0, value.find('=')));
        // Byte order as unsigned values, the shorter text first: char_traits<char> compares so.
        if (keyIs(key, "date") && value.compare(today) <= 0)
            ++scan.dueDates;
        else if (keyIs(key, "unit") && !value.empty())
            scan.hasUnit = true;
    }
    return scan;
}

} // namespace

void Database::loadHistoricalData()
{
    historicalSquadrons.clear();
    historicalPilots.clear();
    eventLines.clear();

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

            std::int32_t* slots = nullptr;
            if (folder.kind == RecordKind::squadron) {
                HistoricalSquadronRecord* found = nullptr;
                for (HistoricalSquadronRecord& record : historicalSquadrons)
                    if (zel::String(record.idText) == recordName) {
                        found = &record;
                        break;
                    }
                if (found == nullptr) {
                    HistoricalSquadronRecord record{};
                    recordName.copyTo(record.name, sizeof record.name);
                    recordName.copyTo(record.idText, sizeof record.idText);
                    for (std::int32_t& slot : record.eventLines)
                        slot = -1;
                    historicalSquadrons.push_back(record);
                    found = &historicalSquadrons.back();
                }
                slots = found->eventLines;
            } else {
                HistoricalPilotRecord* found = nullptr;
                for (HistoricalPilotRecord& record : historicalPilots)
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
                    historicalPilots.push_back(record);
                    found = &historicalPilots.back();
                }
                slots = found->eventLines;
            }

            zel::File file(path, 0);
            while (file.hasNextLine()) {
                EventLineRecord line{};
                file.readLine().copyTo(line.text, sizeof line.text);
                eventLines.push_back(line);
                // Past the 256th the line is kept, and saved, but takes no effect.
                const std::int32_t index = static_cast<std::int32_t>(eventLines.size() - 1);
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

// ---- the advance of history ------------------------------------------------

zel::String Database::randomPilotName(std::uint16_t country)
{
    int first = 1;   // English
    switch (country) {
    case 101: first = 0; break;
    case 102: first = 1; break;
    case 103: first = 3; break;
    case 501: first = 2; break;
    default: first = country <= 499 ? 1 : 2; break;
    }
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
    const zel::String today = careerDateText(year, month, day);
    const std::size_t lineCount = eventLines.size();

    for (std::size_t i = 0; i < historicalPilots.size(); ++i) {
        const std::int32_t careerPilot = historicalPilots[i].careerPilot;
        if (careerPilot >= 0 && static_cast<std::size_t>(careerPilot) < pilots.size() &&
            pilots[careerPilot].alive == 0)
            continue;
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
            const std::vector<zel::String> words = lineText(eventLines[index]).split(" ");
            for (int due = 0; due < scan.dueDates; ++due)
                if (applyEventLine(historicalPilots[i], words, static_cast<int>(i)))
                    eventLines[index].applied = 1;
        }
    }

    for (std::size_t j = 0; j < squadrons.size(); ++j) {
        const int count = std::min<int>(squadrons[j].rosterCount, 32);
        for (int k = 0; k < count; ++k) {
            const std::int32_t dead = squadrons[j].roster[k];
            if (dead < 0 || static_cast<std::size_t>(dead) >= pilots.size() || pilots[dead].alive != 0)
                continue;
            PilotRecord pilot{};
            randomPilotName(squadrons[j].country).copyTo(pilot.name, sizeof pilot.name);
            int skill = random.getInt(0, 9);
            while (random.getInt(0, 3) == 0)
                ++skill;
            pilot.squadron = static_cast<std::int32_t>(j);
            pilot.alive = 1;
            pilot.country = squadrons[j].country;
            pilot.skill = static_cast<std::uint8_t>(skill);
            pilot.historicalPilot = -1;
            pilots.push_back(pilot);
            const std::int32_t replacement = static_cast<std::int32_t>(pilots.size() - 1);
            if (dead == playerPilot)
                playerPilot = replacement;
            squadrons[j].roster[k] = replacement;
        }
    }
}

bool Database::applyEventLine(HistoricalPilotRecord& pilot, const std::vector<zel::String>& words,
                              int historicalPilot)
{
    bool result = false;
    for (const zel::String& word : words) {
        zel::String key;
        zel::String unit;
        if (!splitWord(word, key, unit) || key != "unit" || unit.isEmpty())
            continue;

        if (pilot.joined == 0) {
            for (std::size_t j = 0; j < squadrons.size(); ++j) {
                if (zel::String(squadrons[j].idText) != unit)
                    continue;
                // The player's pilot is never taken over, dead or alive: the
                // replacement step gives the player a new pilot instead.
                const int count = std::min<int>(squadrons[j].rosterCount, 32);
                int slot = -1;
                for (int k = 0; k < count && slot < 0; ++k) {
                    const std::int32_t p = squadrons[j].roster[k];
                    if (p >= 0 && static_cast<std::size_t>(p) < pilots.size() && pilots[p].alive == 0 &&
                        p != playerPilot)
                        slot = k;
                }
                if (slot < 0)
                    continue;

                int level = -1;
                int potential = -1;
                for (const zel::String& tier : words) {
                    zel::String tierKey;
                    zel::String tierValue;
                    if (!splitWord(tier, tierKey, tierValue))
                        continue;
                    if (tierKey == "acelevel")
                        level = tierValue.toInt();
                    else if (tierKey == "acepotential")
                        potential = tierValue.toInt();
                }

                const std::uint16_t country = squadrons[j].country;
                zel::String name = randomPilotName(country);
                const zel::String fileName(pilot.name);
                if (!fileName.isEmpty())
                    name = fileName;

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

// ---- skin and aircraft look-ups --------------------------------------------

namespace {

// The lines of one record in slot order; an index outside the event lines is
// passed over like a free slot.
template <typename Visit>
bool forEachLine(const std::int32_t (&slots)[256], const std::vector<EventLineRecord>& lines, Visit visit)
{
    for (std::int32_t index : slots) {
        if (index < 0 || static_cast<std::size_t>(index) >= lines.size())
            continue;
        if (visit(lineText(lines[index])))
            return true;
    }
    return false;
}

// The value of a word whose key, lower-cased and trimmed, is "aircraft".
bool aircraftValue(const zel::String& word, zel::String& value)
{
    std::vector<zel::String> pieces = word.split("=");
    if (pieces.size() < 2 || pieces[0].toLowerCase().trim(' ') != "aircraft")
        return false;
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

bool Database::squadronHasAircraft(const zel::String& squadronId, const zel::String& type) const
{
    if (squadronId.isEmpty())
        return false;
    // A new career asks this thousands of times: build the debug texts only
    // when they are written.
    const bool logged = zel::Log::isLogged("Database", 5);
    if (logged)
        zel::Log::log("Database", zel::String("Scanning for aircraft ") + type + " at hsquadron " + squadronId, 5);
    for (const HistoricalSquadronRecord& record : historicalSquadrons) {
        if (zel::String(record.idText) != squadronId)
            continue;
        const bool found = forEachLine(record.eventLines, eventLines, [&](const zel::String& line) {
            if (logged)
                zel::Log::log("Database", zel::String("LINE: ") + line, 5);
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

zel::String Database::getSquadronSkin(const zel::String& squadronId, const zel::String& type) const
{
    if (squadronId.isEmpty())
        return zel::String("");
    zel::Log::log("Database", zel::String("Scanning for aircraft ") + type + " at hsquadron " + squadronId, 5);
    const zel::String lowerType = type.toLowerCase();
    for (const HistoricalSquadronRecord& record : historicalSquadrons) {
        if (zel::String(record.idText) != squadronId)
            continue;
        zel::String skin;
        if (linesSkin(record.eventLines, eventLines, lowerType, skin, true)) {
            zel::Log::log("Database", zel::String("Returning skin: ") + skin, 5);
            return skin;
        }
    }
    return zel::String("");
}

zel::String Database::getPilotSkin(int historicalPilot, const zel::String& type) const
{
    if (historicalPilot < 0 || static_cast<std::size_t>(historicalPilot) >= historicalPilots.size())
        return zel::String("");
    zel::String skin;
    if (linesSkin(historicalPilots[historicalPilot].eventLines, eventLines, type, skin, false))
        return skin;
    return zel::String("");
}

bool Database::pilotHasAircraft(int historicalPilot, const zel::String& type) const
{
    if (historicalPilot < 0 || static_cast<std::size_t>(historicalPilot) >= historicalPilots.size())
        return false;
    return linesHaveAircraft(historicalPilots[historicalPilot].eventLines, eventLines, type);
}

// ---- the war and new careers -----------------------------------------------

namespace {

// Diagnostic lines that go to the console whatever the log levels say.
void say(const zel::String& line)
{
    std::cerr << line.getText() << std::endl;
}

template <std::size_t N>
zel::String fieldText(const char (&field)[N])
{
    return zel::String(std::string(field, strnlen(field, N)));
}

bool isBefore(int yearA, int monthA, int dayA, int yearB, int monthB, int dayB)
{
    if (yearA != yearB)
        return yearA < yearB;
    if (monthA != monthB)
        return monthA < monthB;
    return dayA < dayB;
}

// Past this many tries the player's squadron is the first of the service's
// country: the draw can only keep failing on a career that has too few.
constexpr int maxPlayerSquadronTries = 100000;

} // namespace

void Database::updateActiveSquadrons(int activeYear, int activeMonth, int activeDay)
{
    const std::string today = careerDateText(activeYear, activeMonth, activeDay).getText();
    int british = 0;
    int french = 0;
    int american = 0;
    int german = 0;
    auto counter = [&](std::uint16_t country) -> int* {
        switch (country) {
        case 101: return &french;
        case 102: return &british;
        case 103: return &american;
        case 501: return &german;
        default: return nullptr;
        }
    };

    for (SquadronRecord& squadron : squadrons) {
        const std::string_view start(squadron.startDate, strnlen(squadron.startDate, sizeof squadron.startDate));
        // Byte order as unsigned values, the shorter text first: char_traits<char> compares so.
        if (!start.empty() && start.compare(today) <= 0)
            squadron.active = 1;
        if (squadron.active == 1)
            if (int* count = counter(squadron.country))
                ++*count;
    }

    if (!squadrons.empty()) {
        const int n = (activeYear - 1915) * 12 + activeMonth;
        const int ententeQuota = (5 * n) / 3;
        const int germanQuota = (10 * n) / 3;
        // Generated squadrons are counted again while the quota allows, active or not.
        for (SquadronRecord& squadron : squadrons) {
            if (squadron.historicalSquadron >= 0)
                continue;
            int* count = nullptr;
            int quota = 0;
            switch (squadron.country) {
            case 101: count = &french; quota = ententeQuota; break;
            case 102: count = &british; quota = ententeQuota; break;
            case 501: count = &german; quota = germanQuota; break;
            default: break;
            }
            if (count != nullptr && *count < quota) {
                squadron.active = 1;
                ++*count;
            }
        }
    }

    if (zel::Log::isLogged("Database", 5))
        zel::Log::log("Database", zel::String(activeYear) + "-" + activeMonth + " Active squadrons: English=" +
                                      british + " French=" + french + " American=" + american +
                                      " German=" + german,
                      5);
}

void Database::simulateWarUntil(int targetYear, int targetMonth, int targetDay)
{
    MissionGenerator* generator = MissionGenerator::instance;
    MissionGenerator* made = nullptr;
    if (generator == nullptr) {
        made = new MissionGenerator();
        generator = made;
    }
    {
        MissionSimulator simulator;
        const int missions = random.getInt(200, 300);
        for (int i = 0; i < missions; ++i) {
            generator->chooseFlight(false);
            simulator.clear();
            simulator.setupParticipants();
            simulator.run(1000);
            simulator.applyResults();
        }
    }
    say("SIMULATED MISSIONS");

    while (isBefore(year, month, day, targetYear, targetMonth, targetDay)) {
        const int beforeYear = year;
        const int beforeMonth = month;
        const int beforeDay = day;
        SquadronSimulator::simulateSquadrons();
        // The war steps move the date only from 1915 to 1918; a target past
        // that would otherwise keep the loop going for ever.
        if (year == beforeYear && month == beforeMonth && day == beforeDay) {
            zel::Log::log("Database",
                          zel::String("The war stands still on ") + careerDateText(year, month, day) +
                              "; it cannot reach " + careerDateText(targetYear, targetMonth, targetDay),
                          3);
            break;
        }
    }
    delete made;
}

void Database::newCareer(int service)
{
    static const std::uint16_t serviceCountries[3] = {101, 102, 501};
    if (service < 0 || service > 2) {
        zel::Log::log("Database", zel::String("No new career for service ") + service +
                                      ": only 0 (French), 1 (British) and 2 (German) exist; the career is kept",
                      3);
        return;
    }
    const std::uint16_t country = serviceCountries[service];

    loadHistoricalData();
    pilots.clear();
    squadrons.clear();
    year = 1915;
    month = 12;
    day = 1;
    nextInvitationYear = 0;
    nextInvitationMonth = 0;
    invitingSquadron = -2;
    lastInvitingSquadron = -2;
    SquadronSimulator::progressInvitationDate(random.getInt(1, random.getInt(2, 4)));

    for (std::size_t h = 0; h < historicalSquadrons.size(); ++h) {
        HistoricalSquadronRecord& historical = historicalSquadrons[h];
        const zel::String idText = fieldText(historical.idText);
        const int code = idText.left(3).toInt();
        const int s = addSquadron(static_cast<std::uint16_t>(code));
        SquadronRecord& squadron = squadrons[static_cast<std::size_t>(s)];
        squadron.historicalSquadron = static_cast<std::int16_t>(h);
        idText.copyTo(squadron.idText, sizeof squadron.idText);

        for (std::int32_t index : historical.eventLines) {
            if (index < 0 || static_cast<std::size_t>(index) >= eventLines.size())
                continue;
            for (const zel::String& word : lineText(eventLines[static_cast<std::size_t>(index)]).split(" ")) {
                zel::String key;
                zel::String value;
                if (!splitWord(word, key, value) || key != "date")
                    continue;
                value.copyTo(historical.scratchDate, sizeof historical.scratchDate);
                if (value.length() <= 3)
                    continue;
                const zel::String earliest = fieldText(squadron.startDate);
                if (earliest.isEmpty() || value.getText() < earliest.getText())
                    value.copyTo(squadron.startDate, sizeof squadron.startDate);
            }
        }
        if (zel::Log::isLogged("Database", 5))
            zel::Log::log("Database", zel::String("Earliest date for squadron ") + fieldText(squadron.idText) +
                                          " is: " + fieldText(squadron.startDate),
                          5);
    }

    while (squadrons.size() < 400) {
        static const std::uint16_t generatedCountries[3] = {101, 102, 501};
        addSquadron(generatedCountries[squadrons.size() % 3]);
    }

    // With 398 or more historical squadrons a service's country may have none,
    // and no try could ever be accepted.
    bool countryServes = false;
    for (const SquadronRecord& squadron : squadrons)
        countryServes = countryServes || squadron.country == country;
    if (!countryServes) {
        zel::Log::log("Database", zel::String("No squadron of country ") + static_cast<int>(country) +
                                      " in the career; one is added for the player",
                      3);
        addSquadron(country);
    }

    const int squadronCount = static_cast<int>(squadrons.size());
    zel::String type;
    int attempt = 1;
    for (;; ++attempt) {
        const int k = random.getInt(0, squadronCount - 1);
        const SquadronRecord& squadron = squadrons[static_cast<std::size_t>(k)];
        playerPilot = squadron.roster[0];
        const bool countryMatches = squadron.country == country;
        type = Aircraft::randomTypeForCountry(static_cast<std::int16_t>(squadron.country), year, month, day);
        const bool named =
            SquadronSimulator::hasProperName(SquadronSimulator::getSquadronId(squadron.historicalSquadron));
        const bool flies = squadronHasAircraft(fieldText(squadron.idText), type);
        if (countryMatches && (named || attempt >= 1250) && (flies || attempt >= 2500))
            break;
        if (attempt >= maxPlayerSquadronTries) {
            for (const SquadronRecord& candidate : squadrons)
                if (candidate.country == country) {
                    playerPilot = candidate.roster[0];
                    break;
                }
            zel::Log::log("Database", zel::String("No squadron drawn for the player in ") + attempt +
                                          " tries; the first of his country is taken",
                          3);
            break;
        }
    }
    say(zel::String("Selected aircraft: ") + type);
    say(zel::String("Counter: ") + attempt);

    updateActiveSquadrons(year, month, day);
}

int Database::addSquadron(std::uint16_t country)
{
    SquadronRecord record{};
    record.country = country;
    record.historicalSquadron = -1;
    for (std::int32_t& slot : record.roster)
        slot = -1;
    squadrons.push_back(record);
    const int s = static_cast<int>(squadrons.size() - 1);
    const bool known = country == 101 || country == 102 || country == 103 || country == 501;

    for (int i = 0; i < 12; ++i) {
        if (!known)
            say(zel::String("UNKNOWN NATION: ") + static_cast<unsigned>(country));
        PilotRecord pilot{};
        randomPilotName(country).copyTo(pilot.name, sizeof pilot.name);
        pilot.skill = static_cast<std::uint8_t>(random.getInt(0, random.getInt(2, 10)));
        // The pilot that takes the index of the player's pilot starts with no missions.
        if (static_cast<std::int64_t>(pilots.size()) != playerPilot)
            pilot.missions = static_cast<std::uint16_t>(
                random.getInt(0, random.getInt(0, random.getInt(0, random.getInt(5, 75)))));
        pilot.squadron = s;
        pilot.alive = 1;
        pilot.country = country;
        pilot.historicalPilot = -1;
        pilots.push_back(pilot);
        SquadronRecord& squadron = squadrons[static_cast<std::size_t>(s)];
        squadron.roster[squadron.rosterCount] = static_cast<std::int32_t>(pilots.size() - 1);
        ++squadron.rosterCount;
    }

    SquadronSimulator::assignBase(s, static_cast<std::int16_t>(country) <= 499, true);
    return s;
}
