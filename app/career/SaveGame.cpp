#include "career/SaveGame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "career/CareerIdentity.h"
#include "career/Database.h"
#include "career/EarlierFile.h"
#include "career/SaveFile.h"
#include "career/SaveFormat.h"
#include "career/SaveIdentity.h"
#include "career/SaveImage.h"
#include "career/SaveWords.h"
#include "foundation/Log.h"
#include "platform/AtomicFile.h"
#include "platform/FolderLock.h"
#include "platform/OpenFolder.h"
#include "platform/Path.h"
#include "platform/RefusedFiles.h"
#include "platform/System.h"

namespace {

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
        return db.savedBytes != nullptr && !db.savedBytes->sameBytes(image) && left().sameCareer(found);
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
    const SaveFile earlier{zel::String(taken)};
    if ((!earlier.wasOpened() || earlier.isUnreadable()) && EarlierFile::unreadForNow(taken, SaveFile::largestFile)) {
        found.kind = Found::unread;
        return found;
    }
    SaveFormat::Contents save;
    if (!SaveFormat::read(earlier, name, save))
        return found;
    if (earlier.getImage()->sameBytes(view.written)) {
        found.kind = Found::own;
        return found;
    }
    // Only a file of its own holds a save's bytes: a link found there is set
    // aside, never kept as a save, and says nothing here.
    struct stat entry {};
    found.regular = ::lstat(taken.c_str(), &entry) == 0 && S_ISREG(entry.st_mode);
    found.career = CareerIdentity(save.squadrons, save.pilots);
    const bool ofThisCareer = view.careers.held().sameCareer(found.career);
    const bool ofCareerLeft = !ofThisCareer && view.careers.isLeft(found.career, *earlier.getImage());
    found.kind = !ofThisCareer && !ofCareerLeft ? Found::otherCareer
                 : !found.regular               ? Found::noSave
                 : ofThisCareer                 ? Found::sameCareer
                                                : Found::careerLeft;
    found.year = save.header[1];
    found.month = save.header[2];
    found.day = save.header[3];
    found.image = earlier.getImage();
    return found;
}

// Whether the older backup holds another save of the career whose save is
// about to take its place: it would lie buried under that one.
bool buriedBy(const Found& older, const Found& taking)
{
    return older.kind == Found::otherCareer && older.regular && taking.image != nullptr &&
           older.career.sameCareer(taking.career) && !older.image->sameBytes(*taking.image);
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
    if (!SaveFormat::storable(db, refusal)) {
        zel::Log::log("Database", zel::String("Not saving the career to ") + target + ": " + zel::String(refusal) +
                                      "; the previous save is kept",
                      2);
        if (reason != nullptr)
            *reason = zel::String(refusal);
        return false;
    }

    zel::AtomicFile out(target);
    const std::shared_ptr<const SaveImage> image = SaveFormat::write(db);
    out.write(image->bytes(), image->getSize());
    // A new career must not take the place of another for good, bytes that
    // are no save must not take the backup's, and a save of this career this
    // window did not load or write is kept where no save replaces it.
    const std::string native = out.getNativePath();
    Careers careers(db);
    const StoreView view{db, native, *image, careers};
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
    db.savedBytes = image;
    db.savedCareer = careers.held();
    return true;
}

bool SaveGame::isWhole(const std::string& path)
{
    const zel::String shown(zel::OpenFolder::shownPath(path));
    if (SaveIdentity::toldNoSave(path, shown))
        return false;
    const SaveFile file{zel::String(path)};
    SaveFormat::Contents save;
    return SaveFormat::read(file, shown, save);
}

bool SaveGame::load(Database& db, const zel::String& name)
{
    const zel::String source = path(name);
    const SaveFile file(source);
    SaveFormat::Contents save;
    if (!SaveFormat::read(file, name, save)) {
        file.noteRefused(source);
        // What is there now is not this career: a save over it keeps it.
        if (db.savedAs == zel::String(zel::Path::toNative(source)))
            db.savedAs = zel::String("");
        return false;
    }
    zel::RefusedFiles::forget(source);

    SaveFormat::replaceRecords(db, save);
    db.savedAs = zel::String(zel::Path::toNative(source));
    db.savedBytes = file.getImage();
    db.savedCareer = db.bornAs();
    return true;
}
