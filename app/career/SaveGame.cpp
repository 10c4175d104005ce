#include "career/SaveGame.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "career/CareerIdentity.h"
#include "career/Database.h"
#include "career/EarlierFile.h"
#include "career/SaveCheck.h"
#include "career/SaveIdentity.h"
#include "career/SaveWords.h"
#include "foundation/Log.h"
#include "platform/AtomicFile.h"
#include "platform/File.h"
#include "platform/FolderLock.h"
#include "platform/OpenFolder.h"
#include "platform/Path.h"
#include "platform/RefusedFiles.h"
#include "platform/System.h"

// The save is a raw image of the records in the machine's byte order; the
// format is little-endian, so a big-endian build would need byte swapping.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the save format is little-endian");

// The bytes of a save, whole, in words: the block starts aligned for every
// record type.
class SaveImage {
public:
    explicit SaveImage(std::size_t size)
        : words(new std::uint64_t[size / sizeof(std::uint64_t) + 1]), size(size)
    {
    }

    unsigned char* bytes() { return reinterpret_cast<unsigned char*>(words.get()); }
    const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(words.get()); }
    std::size_t getSize() const { return size; }
    // Fewer bytes than made room for, when the file ended early.
    void shorten(std::size_t to) { size = to < size ? to : size; }

private:
    std::unique_ptr<std::uint64_t[]> words;
    std::size_t size;
};

namespace {

// The whole save laid out in memory and written in one go; the career keeps
// the block, so that the next store knows its own save again by its bytes.
class SaveWriter {
public:
    explicit SaveWriter(std::size_t size)
        : image(std::make_shared<SaveImage>(size))
    {
    }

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
        if (count > 0)
            write(records.data(), records.size() * sizeof(Record));
    }

    const std::shared_ptr<SaveImage>& getImage() const { return image; }

private:
    std::shared_ptr<SaveImage> image;
    std::size_t offset = 0;
};

// Reads a save in one go and copies its records out, never past the bytes the
// file really has: every count is checked against them before anything is
// allocated. One read and one copy cost less than growing the vectors first,
// which would fill every record with zeros before the read overwrites them.
// The bytes stay as read: a career loaded from them keeps them.
class SaveReader {
public:
    SaveReader(zel::File& file, std::size_t size)
    {
        const std::shared_ptr<SaveImage> read = std::make_shared<SaveImage>(size);
        // The file may have shrunk since it was measured: the read then fails.
        if (size > 0 && file.read(read->bytes(), static_cast<unsigned>(size))) {
            read->shorten(0);
            unreadable = true;
        }
        image = read;
    }
    // Bytes read before, as a career keeps them.
    explicit SaveReader(std::shared_ptr<const SaveImage> bytes)
        : image(std::move(bytes))
    {
    }

    bool isUnreadable() const { return unreadable; }
    // The bytes as read.
    const std::shared_ptr<const SaveImage>& getImage() const { return image; }
    std::size_t remaining() const { return image->getSize() - offset; }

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
    const unsigned char* bytes() const { return image->bytes(); }

    std::shared_ptr<const SaveImage> image;
    std::size_t offset = 0;
    bool unreadable = false;
};

template <std::size_t N>
void forceTerminated(char (&text)[N])
{
    text[N - 1] = '\0';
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

SaveCheck::Career viewOf(const SaveContents& save)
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
void terminateTexts(SaveContents& save)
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
    return sizeof(std::uint32_t) + records.size() * std::uint64_t(sizeof(Record));
}

std::uint64_t saveSize(const Database& db)
{
    return 8 + 7 * 4 + bytesOf(db.squadrons) + bytesOf(db.pilots) + bytesOf(db.eventLines) +
           bytesOf(db.historicalSquadrons) + bytesOf(db.historicalPilots) + 4 * 4;
}

bool storable(const Database& db, std::string& reason)
{
    const std::uint64_t size = saveSize(db);
    if (size > SaveGame::largestFile) {
        reason = "it would take " + std::to_string(size) + " bytes, more than the " +
                 std::to_string(SaveGame::largestFile) + " bytes a save may hold";
        return false;
    }
    return SaveCheck::validate(viewOf(db), reason);
}

void logRefusal(const zel::String& name, const zel::String& message)
{
    zel::Log::log("Database", zel::String("File ") + name + message, 3);
}

// Parses and validates the whole image; the result is usable only when true.
bool readSave(SaveReader& reader, const zel::String& name, SaveContents& save)
{
    if (reader.isUnreadable()) {
        logRefusal(name, " could not be read");
        return false;
    }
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
    if (ok)
        terminateTexts(save);
    ok = ok && SaveCheck::validate(viewOf(save), reason);
    if (!ok)
        logRefusal(name, zel::String(" is damaged: ") + zel::String(reason));
    return ok;
}

// A save's file, read whole when it opens: a missing one, anything but a
// regular file, or one too large, which the opener names in its own log
// line, has no bytes and reads as no save game.
struct SaveFile {
    explicit SaveFile(const zel::String& source)
        : file(source, 0, SaveGame::largestFile), opened(!file.hasError()),
          reader(file, opened && file.getSize() > 0 ? static_cast<std::size_t>(file.getSize()) : 0)
    {
        file.close();
    }

    // What was refused is noted as it was read; what was not read, as it stands.
    void noteRefused(const zel::String& source) const
    {
        if (opened && !reader.isUnreadable())
            zel::RefusedFiles::note(source, zel::Fingerprint(reader.getImage()->bytes(), reader.getImage()->getSize()));
        else
            zel::RefusedFiles::note(source);
    }

    zel::File file;
    bool opened;
    SaveReader reader;
};

// What a file found at the save's name, or at its backup's, is to the career
// being stored: the file this window last loaded or wrote there, or the very
// bytes being written, are its own; a save of it with other bytes was saved
// elsewhere (another window, another machine) or put back since, and is
// never the window's to replace.
struct Found {
    // careerLeft: a save of the career this window last loaded or saved,
    // with other bytes, found once the window holds a new career.
    enum Kind { own, sameCareer, careerLeft, otherCareer, noSave, unread } kind = noSave;
    std::int32_t year = 0, month = 0, day = 0;
    // Of a save found: its career and bytes, and whether it is a file of its
    // own, not a link.
    CareerIdentity career;
    std::shared_ptr<const SaveImage> image;
    bool regular = false;
};

bool sameImage(const SaveImage& one, const SaveImage& other)
{
    return one.getSize() == other.getSize() && std::memcmp(one.bytes(), other.bytes(), one.getSize()) == 0;
}

// The careers a save found is asked about, each made out at the first
// save found that may be of it: the one being stored, and the one this
// window last loaded or saved when it holds a new one now.
class Careers {
public:
    explicit Careers(const Database& db)
        : db(db)
    {
    }

    const CareerIdentity& held()
    {
        heldBirth = heldBirth != nullptr ? heldBirth : &db.birthNow();
        return heldBirth->last();
    }

    const CareerIdentity& left()
    {
        if (!leftKnown) {
            leftKnown = true;
            leftCareer = SaveGame::careerLeft(db, held());
        }
        return leftCareer;
    }

    // Whether a career of that many squadrons and those first pilots is the
    // one held, told without a digest.
    bool isHeld(const SaveIdentity::Born& b) { return held().isKnown() && heldBirth->isBornAs(b.squadrons, b.pilots); }

    // Whether the save, of other bytes than the window's, is of the career left.
    bool isLeft(const CareerIdentity& found, const SaveImage& image)
    {
        return db.savedBytes != nullptr && !sameImage(*db.savedBytes, image) && left().sameCareer(found);
    }

private:
    const Database& db;
    const CareerBirth* heldBirth = nullptr;
    bool leftKnown = false;
    CareerIdentity leftCareer;
};

struct StoreView {
    const Database& db;
    // The save's native path, and the bytes being written to it.
    const std::string& target;
    const SaveImage& written;
    Careers& careers;
};

// The file judged is the one the store took aside, read as a save whatever
// its name and times say; name is how the log names it.
Found find(const StoreView& view, const std::string& taken, const zel::String& name)
{
    Found found;
    const Database& db = view.db;
    if (db.savedBytes != nullptr && db.savedAs == zel::String(view.target)) {
        const EarlierFile::Holds holds =
            EarlierFile::holdsExactly(taken, db.savedBytes->bytes(), db.savedBytes->getSize());
        if (holds != EarlierFile::Holds::other) {
            found.kind = holds == EarlierFile::Holds::same ? Found::own : Found::unread;
            return found;
        }
    }
    // A file grown far past its career would otherwise be read whole, its
    // size in memory, to be refused.
    if (SaveIdentity::toldNoSave(taken, name))
        return found;
    SaveFile earlier{zel::String(taken)};
    if ((!earlier.opened || earlier.reader.isUnreadable()) && EarlierFile::unreadForNow(taken, SaveGame::largestFile)) {
        found.kind = Found::unread;
        return found;
    }
    SaveContents save;
    if (!readSave(earlier.reader, name, save))
        return found;
    if (sameImage(*earlier.reader.getImage(), view.written)) {
        found.kind = Found::own;
        return found;
    }
    // Only a file of its own holds a save's bytes: a link found there is set
    // aside, never kept as a save, and says nothing here.
    struct stat entry {};
    found.regular = ::lstat(taken.c_str(), &entry) == 0 && S_ISREG(entry.st_mode);
    found.career = CareerIdentity(save.squadrons, save.pilots);
    const bool ofThisCareer = view.careers.held().sameCareer(found.career);
    const bool ofCareerLeft = !ofThisCareer && view.careers.isLeft(found.career, *earlier.reader.getImage());
    found.kind = !ofThisCareer && !ofCareerLeft ? Found::otherCareer
                 : !found.regular               ? Found::noSave
                 : ofThisCareer                 ? Found::sameCareer
                                                : Found::careerLeft;
    found.year = save.header[1];
    found.month = save.header[2];
    found.day = save.header[3];
    found.image = earlier.reader.getImage();
    return found;
}

// Whether the older backup holds another save of the career whose save is
// about to take its place: it would lie buried under that one.
bool buriedBy(const Found& older, const Found& taking)
{
    return older.kind == Found::otherCareer && older.regular && taking.image != nullptr &&
           older.career.sameCareer(taking.career) && !sameImage(*older.image, *taking.image);
}

// Whether the backup may hold a save of this career or of the one left: a
// look by its name at the first bytes that tell its career, never the whole
// file, which the commit judges whole once it has taken it from there.
bool keptWhereItStands(Careers& careers, const std::string& backup)
{
    std::vector<std::size_t> squadrons{careers.held().getSquadrons()};
    if (careers.left().isKnown())
        squadrons.push_back(careers.left().getSquadrons());
    SaveIdentity::Born born;
    if (!SaveIdentity::bornOfFile(backup, squadrons, born))
        return false;
    // Another career's backup, standing there after every new career, is
    // told from the one held without a digest of it.
    return careers.isHeld(born) ||
           (careers.left().isKnown() && careers.left().sameCareer(CareerIdentity(born.squadrons, born.pilots)));
}

} // namespace

const char* const SaveGame::defaultName = "Saves/savegame_v03.vorn";

zel::String SaveGame::path(const zel::String& name)
{
    return zel::System::getDataFolder() + name;
}

zel::String SaveGame::backupPath(const zel::String& name)
{
    return path(name) + ".bak";
}

CareerIdentity SaveGame::careerLeft(const Database& db)
{
    return db.savedBytes == nullptr ? CareerIdentity() : careerLeft(db, db.bornAs());
}

CareerIdentity SaveGame::careerLeft(const Database& db, const CareerIdentity& held)
{
    if (db.savedBytes == nullptr)
        return {};
    CareerIdentity career = db.savedCareer.isKnown()
                                ? db.savedCareer
                                : SaveIdentity::ofBytes(db.savedBytes->bytes(), db.savedBytes->getSize());
    if (career.sameCareer(held))
        return {};
    return career;
}

bool SaveGame::store(Database& db, const zel::String& name, zel::String* reason, zel::String* note)
{
    // The data folder's parents may be missing too on a fresh machine.
    zel::FolderLock::createFolders(zel::Path::toNative(zel::System::getDataFolder() + "Saves"));
    const zel::String target = path(name);
    zel::Log::log("Database", zel::String("storeFile") + target, 4);

    // A save that load would refuse is no save: the one there is kept.
    std::string refusal;
    if (!storable(db, refusal)) {
        zel::Log::log("Database", zel::String("Not saving the career to ") + target + ": " + zel::String(refusal) +
                                      "; the previous save is kept",
                      2);
        if (reason != nullptr)
            *reason = zel::String(refusal);
        return false;
    }

    zel::AtomicFile out(target);
    SaveWriter writer(static_cast<std::size_t>(saveSize(db)));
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
    out.write(writer.getImage()->bytes(), writer.getImage()->getSize());
    // A new career must not take the place of another for good, bytes that
    // are no save must not take the backup's, and a save of this career this
    // window did not load or write is kept where no save replaces it.
    const std::string native = out.getNativePath();
    Careers careers(db);
    const StoreView view{db, native, *writer.getImage(), careers};
    SaveWords words(name, native, backupPath(name));
    const auto keep = [&words](SaveWords::Kept kind, bool atBackup, const Found& found) {
        words.kept(kind, atBackup, found.year, found.month, found.day);
        return zel::AtomicFile::Earlier::kept;
    };
    // The save judged to become the backup, while the older one is judged.
    Found takingBackup;
    const zel::AtomicFile::Judge judge = [&](const std::string& taken) {
        Found found = find(view, taken, name);
        switch (found.kind) {
        case Found::own:
            return zel::AtomicFile::Earlier::replaced;
        case Found::sameCareer:
            return keep(SaveWords::Kept::thisCareer, false, found);
        case Found::careerLeft:
            return keep(SaveWords::Kept::careerLeft, false, found);
        case Found::otherCareer:
            takingBackup = std::move(found);
            return zel::AtomicFile::Earlier::backup;
        case Found::noSave:
            return zel::AtomicFile::Earlier::refused;
        case Found::unread:
            break;
        }
        return zel::AtomicFile::Earlier::unread;
    };
    // The backup gives way to another career's save only when it holds no
    // other save of this career, nor of the one taking its place; bytes
    // that do not load are set aside.
    const zel::AtomicFile::Judge backupJudge = [&](const std::string& taken) {
        const Found found = find(view, taken, name + ".bak");
        switch (found.kind) {
        case Found::unread:
            return zel::AtomicFile::Earlier::unread;
        case Found::noSave:
            return zel::AtomicFile::Earlier::refused;
        case Found::sameCareer:
            return keep(SaveWords::Kept::thisCareer, true, found);
        case Found::careerLeft:
            return keep(SaveWords::Kept::careerLeft, true, found);
        case Found::own:
        case Found::otherCareer:
            break;
        }
        return buriedBy(found, takingBackup) ? keep(SaveWords::Kept::careerNowTheBackup, true, found)
                                             : zel::AtomicFile::Earlier::replaced;
    };
    // A save of this career or of the one left, standing as the backup with
    // bytes this window did not read or write, is kept beside even where no
    // file takes the backup's place now: the next save that replaces the
    // backup may be of a career that knows neither. One whose first bytes
    // tell such a save but that does not load is set aside there, so that no
    // later store reads it whole again.
    const bool judgeStanding = keptWhereItStands(careers, zel::Path::toNative(backupPath(name)));
    if (!out.commit(judge, backupPath(name), backupJudge,
                    judgeStanding ? zel::AtomicFile::Standing::judged : zel::AtomicFile::Standing::left)) {
        zel::Log::log("Database", zel::String("Could not write the save game ") + target +
                                      "; the previous save is kept",
                      2);
        if (reason != nullptr)
            *reason = zel::String(out.getReason());
        // A backup judged where it stands was moved before the failure.
        words.say(out, note);
        return false;
    }
    words.say(out, note);
    db.savedAs = zel::String(native);
    db.savedBytes = writer.getImage();
    db.savedCareer = careers.held();
    return true;
}

bool SaveGame::isWhole(const std::string& path)
{
    const zel::String shown(zel::OpenFolder::shownPath(path));
    if (SaveIdentity::toldNoSave(path, shown))
        return false;
    SaveFile file{zel::String(path)};
    SaveContents save;
    return readSave(file.reader, shown, save);
}

bool SaveGame::load(Database& db, const zel::String& name)
{
    const zel::String source = path(name);
    SaveFile file(source);
    SaveContents save;
    if (!readSave(file.reader, name, save)) {
        file.noteRefused(source);
        // What is there now is not this career: a save over it keeps it.
        if (db.savedAs == zel::String(zel::Path::toNative(source)))
            db.savedAs = zel::String("");
        return false;
    }
    zel::RefusedFiles::forget(source);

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
    db.savedAs = zel::String(zel::Path::toNative(source));
    db.savedBytes = file.reader.getImage();
    db.savedCareer = db.bornAs();
    return true;
}
