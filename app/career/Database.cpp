#include "career/Database.h"

#include <cstring>
#include <string>

#include "foundation/Log.h"
#include "platform/AtomicFile.h"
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

// Reads a save straight into its records, never past the bytes the file
// really has: every count is checked against them before anything is allocated.
class SaveReader {
public:
    SaveReader(zel::File& file, std::size_t size) : file(file), size(size) {}

    std::size_t remaining() const { return size - offset; }

    template <typename T>
    bool take(T& value)
    {
        return takeBytes(&value, sizeof(T));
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
        records.resize(count);
        if (!takeBytes(records.data(), count * sizeof(Record))) {
            reason = std::string("it could not be read in its ") + what;
            return false;
        }
        return true;
    }

private:
    bool takeBytes(void* buffer, std::size_t length)
    {
        if (length > remaining())
            return false;
        if (length == 0)
            return true;
        // The file may have shrunk since it was measured: the read then fails.
        if (file.read(buffer, static_cast<unsigned>(length)))
            return false;
        offset += length;
        return true;
    }

    zel::File& file;
    std::size_t size;
    std::size_t offset = 0;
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

template <std::size_t N>
bool indicesValid(const std::int32_t (&indices)[N], std::size_t count)
{
    for (std::int32_t index : indices)
        if (!indexValid(index, count))
            return false;
    return true;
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
    SaveReader reader(file, size);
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
