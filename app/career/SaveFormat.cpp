/*
 * Turns a career into one block of bytes and back. The layout is a four-byte signature, a version,
 * seven 32-bit words, five record arrays each led by a 32-bit count, and four closing words; the
 * size sum, the writing and the reading each spell it out, so a change to one has to be made in
 * all three. Going out, storable has to agree before write is called, as write checks nothing
 * itself. Coming in, read fills and validates separate contents, and only then may replaceRecords
 * move them over, so a refused file leaves the career's records as they were.
 */
#include "career/SaveFormat.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "career/Database.h"
#include "career/SaveCheck.h"
#include "career/SaveFile.h"
#include "career/SaveIdentity.h"
#include "career/SaveImage.h"
#include "foundation/Log.h"

// The save is a raw image of the records in the machine's byte order; the
// format is little-endian, so a big-endian build would need byte swapping.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the save format is little-endian");

namespace {

// Lays the records out one after another in a block of the save's size.
class SaveWriter {
public:
    explicit SaveWriter(std::size_t size)
        : image(std::make_shared<SaveImage>(size))
    {
    }

    // The room left is not checked: the block has exactly the size that saveSize worked out, so a
    // field written here but not counted there would run past its end.
    void write(const void* data, std::size_t size)
    {
        std::memcpy(image->bytes() + offset, data, size);
        offset += size;
    }

    template <typename Record>
    void writeRecords(const std::vector<Record>& records)
    {
        const std::uint32_t count = static_cast<std::uint32_t>(records.size());
        write(&count, sizeof count);
        // An empty vector may hand out a null pointer, which memcpy may not be given even for no
        // bytes.
        if (count > 0)
            write(records.data(), records.size() * sizeof(Record));
    }

    const std::shared_ptr<SaveImage>& getImage() const { return image; }

private:
    std::shared_ptr<SaveImage> image;
    std::size_t offset = 0;
};

// Copies a save's records out of its bytes, never past the bytes it really
// has: every count is checked against them before anything is allocated. One
// read and one copy cost less than growing the vectors first, which would
// fill every record with zeros before the read overwrites them.
class SaveReader {
public:
    explicit SaveReader(const SaveImage& image)
        : image(image)
    {
    }

    // The offset moves only after a size has been tested against this value, so it never passes
    // the end and the subtraction cannot wrap.
    std::size_t remaining() const { return image.getSize() - offset; }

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
        // With 1000 bytes left and records of 269 bytes, 1000 / 269 gives 3, so a count of 4 is
        // refused. Dividing instead of multiplying keeps a huge count from overflowing the test,
        // and a count that passes has its product below within the bytes left.
        if (count > remaining() / sizeof(Record)) {
            reason = std::string("it claims ") + std::to_string(count) + " " + what + " but holds bytes for only " +
                     std::to_string(remaining() / sizeof(Record));
            return false;
        }
        // The offset is counted from the start of the block, so testing it tells something about
        // the address only while the block itself starts aligned for the record.
        static_assert(alignof(Record) <= alignof(std::uint64_t), "the buffer's alignment");
        const std::size_t length = count * sizeof(Record);
        // Records follow a 269-byte stride, so an array may start off its
        // type's alignment: such an array is copied as bytes.
        if (offset % alignof(Record) == 0) {
            const Record* first = reinterpret_cast<const Record*>(bytes() + offset);
            records.assign(first, first + count);
        } else {
            records.resize(count);
            if (count > 0)
                std::memcpy(records.data(), bytes() + offset, length);
        }
        offset += length;
        return true;
    }

private:
    const unsigned char* bytes() const { return image.bytes(); }

    // Held by reference: the image has to outlive the reader.
    const SaveImage& image;
    std::size_t offset = 0;
};

template <std::size_t N>
void forceTerminated(char (&text)[N])
{
    // The last byte goes whatever it held: a field of four filled with "ABCD" becomes "ABC".
    text[N - 1] = '\0';
}

// The view refers to the vectors and does not copy them, so it may not outlive the contents.
// Values are matched by position, and two neighbours of the same type swapped here would still
// compile.
SaveCheck::Career viewOf(const SaveFormat::Contents& save)
{
    return {save.header[0],
            save.header[1],
            save.header[2],
            save.header[3],
            save.squadrons,
            save.pilots,
            save.eventLines,
            save.historicalSquadrons,
            save.historicalPilots,
            save.invitation[2],
            save.invitation[3]};
}

SaveCheck::Career viewOf(const Database& db)
{
    return {db.playerPilot,
            db.year,
            db.month,
            db.day,
            db.squadrons,
            db.pilots,
            db.eventLines,
            db.historicalSquadrons,
            db.historicalPilots,
            db.invitingSquadron,
            db.lastInvitingSquadron};
}

// Texts are only cut to their field: that loses nothing a valid save holds.
void terminateTexts(SaveFormat::Contents& save)
{
    for (SquadronRecord& squadron : save.squadrons) {
        forceTerminated(squadron.reserved);
        forceTerminated(squadron.idText);
        forceTerminated(squadron.baseTown);
        forceTerminated(squadron.startDate);
    }
    for (PilotRecord& pilot : save.pilots)
        forceTerminated(pilot.name);
    for (EventLineRecord& line : save.eventLines)
        forceTerminated(line.text);
    for (HistoricalSquadronRecord& record : save.historicalSquadrons) {
        forceTerminated(record.name);
        forceTerminated(record.idText);
        forceTerminated(record.scratchDate);
    }
    for (HistoricalPilotRecord& record : save.historicalPilots) {
        forceTerminated(record.name);
        forceTerminated(record.reservedText71);
        forceTerminated(record.reservedText83);
    }
}

template <typename Record>
std::uint64_t bytesOf(const std::vector<Record>& records)
{
    // Summed in 64 bits, so that a total too large for a 32-bit size_t still reaches the limit
    // test in storable unwrapped.
    return sizeof(std::uint32_t) + records.size() * std::uint64_t(sizeof(Record));
}

std::uint64_t saveSize(const Database& db)
{
    // A career without any records takes 8 + 28 + 5 * 4 + 16 = 72 bytes.
    return 8 + 7 * 4 + bytesOf(db.squadrons) + bytesOf(db.pilots) + bytesOf(db.eventLines) +
           bytesOf(db.historicalSquadrons) + bytesOf(db.historicalPilots) + 4 * 4;
}

void logRefusal(const zel::String& name, const zel::String& message)
{
    zel::Log::log("Database", zel::String("File ") + name + message, 3);
}

} // namespace

bool SaveFormat::storable(const Database& db, std::string& reason)
{
    // The limit of 268435456 bytes also keeps the narrowing casts in write lossless, both the
    // block's size and the 32-bit record counts.
    const std::uint64_t size = saveSize(db);
    if (size > SaveFile::largestFile) {
        reason = "it would take " + std::to_string(size) + " bytes, more than the " +
                 std::to_string(SaveFile::largestFile) + " bytes a save may hold";
        return false;
    }
    return SaveCheck::validate(viewOf(db), reason);
}

std::shared_ptr<const SaveImage> SaveFormat::write(const Database& db)
{
    SaveWriter writer(static_cast<std::size_t>(saveSize(db)));
    // The two zeros only hold the places of the signature and the version, copied in below. The
    // reader takes those two apart, so word 2 here comes back as header[0].
    std::int32_t header[9] = {0, 0, db.playerPilot, db.year, db.month, db.day, db.reserved1, db.reserved2,
                              db.careerSeed};
    std::memcpy(&header[0], SaveIdentity::signature, 4);
    std::memcpy(&header[1], &SaveIdentity::version, 4);
    writer.write(header, sizeof header);
    writer.writeRecords(db.squadrons);
    writer.writeRecords(db.pilots);
    writer.writeRecords(db.eventLines);
    writer.writeRecords(db.historicalSquadrons);
    writer.writeRecords(db.historicalPilots);
    const std::int32_t invitation[4] = {db.nextInvitationYear, db.nextInvitationMonth, db.invitingSquadron,
                                        db.lastInvitingSquadron};
    writer.write(invitation, sizeof invitation);
    return writer.getImage();
}

bool SaveFormat::read(const SaveFile& file, const zel::String& name, Contents& save)
{
    // A missing file gives no reason here: it goes on without bytes and is refused at the
    // signature as no save game.
    if (!file.whyNotOpened().empty()) {
        logRefusal(name, zel::String(" could not be read: ") + file.whyNotOpened());
        return false;
    }
    // A failed read leaves an image cut to no bytes, which the signature test would otherwise
    // report as no save game.
    if (file.isUnreadable()) {
        logRefusal(name, " could not be read");
        return false;
    }
    SaveReader reader(*file.getImage());
    char signature[4] = {};
    if (!reader.take(signature) || std::memcmp(signature, SaveIdentity::signature, 4) != 0) {
        logRefusal(name, " is no save game");
        return false;
    }
    std::uint32_t version = 0;
    if (!reader.take(version)) {
        logRefusal(name, " is damaged: it ends before its version");
        return false;
    }
    if (version != SaveIdentity::version) {
        logRefusal(name, " requires a newer version");
        return false;
    }
    std::string reason;
    bool ok = true;
    // Once ok is false the later steps are skipped, so the reason logged is that of the first
    // failure.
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
    // The bytes have to be used up exactly; a longer file is refused even when its records all
    // parsed.
    if (ok && reader.remaining() != 0) {
        reason = std::to_string(reader.remaining()) + " unknown bytes follow the career";
        ok = false;
    }
    // Only the copied records are changed; the file's image keeps the bytes as they were read.
    if (ok)
        terminateTexts(save);
    ok = ok && SaveCheck::validate(viewOf(save), reason);
    if (!ok)
        logRefusal(name, zel::String(" is damaged: ") + zel::String(reason));
    return ok;
}

// Call it only after read returned true, and do not use the moved vectors in save afterwards.
// References into the career's former records no longer hold. What the career knows of its file,
// such as savedAs and savedBytes, is left for the caller to set.
void SaveFormat::replaceRecords(Database& db, Contents& save)
{
    db.playerPilot = save.header[0];
    db.year = save.header[1];
    db.month = save.header[2];
    db.day = save.header[3];
    db.reserved1 = save.header[4];
    db.reserved2 = save.header[5];
    db.careerSeed = save.header[6];
    db.squadrons = std::move(save.squadrons);
    db.pilots = std::move(save.pilots);
    db.eventLines = std::move(save.eventLines);
    db.historicalSquadrons = std::move(save.historicalSquadrons);
    db.historicalPilots = std::move(save.historicalPilots);
    db.nextInvitationYear = save.invitation[0];
    db.nextInvitationMonth = save.invitation[1];
    db.invitingSquadron = save.invitation[2];
    db.lastInvitingSquadron = save.invitation[3];
}
