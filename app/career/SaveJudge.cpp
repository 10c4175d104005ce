#include "career/SaveJudge.h"

#include <cstddef>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "career/CareerBirth.h"
#include "career/Database.h"
#include "career/EarlierFile.h"
#include "career/SaveFile.h"
#include "career/SaveFormat.h"
#include "career/SaveImage.h"

SaveJudge::SaveJudge(const Database& db, const zel::String& name, const std::string& target,
                     const SaveImage& written, SaveWords& words)
    : db(db), name(name), target(target), written(written), words(words)
{
}

zel::AtomicFile::Earlier SaveJudge::atSave(const std::string& taken)
{
    Found found = find(taken, name);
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
}

zel::AtomicFile::Earlier SaveJudge::atBackup(const std::string& taken)
{
    const Found found = find(taken, name + ".bak");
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
    if (buriedBy(found, takingBackup))
        return keep(SaveWords::Kept::careerNowTheBackup, true, found);
    return zel::AtomicFile::Earlier::replaced;
}

// Whether the backup may hold a save of this career or of the one left is
// looked at by its name from the first bytes that tell its career, never the
// whole file, which the commit judges whole once it has taken it from there.
zel::AtomicFile::Standing SaveJudge::backupStanding(const std::string& backup)
{
    std::vector<std::size_t> squadrons{held().getSquadrons()};
    if (left().isKnown())
        squadrons.push_back(left().getSquadrons());
    SaveIdentity::Born born;
    if (!SaveIdentity::bornOfFile(backup, squadrons, born))
        return zel::AtomicFile::Standing::left;
    // Another career's backup, standing there after every new career, is
    // told from the one held without a digest of it.
    const bool mayBeKept =
        isHeld(born) || (left().isKnown() && left().sameCareer(CareerIdentity(born.squadrons, born.pilots)));
    return mayBeKept ? zel::AtomicFile::Standing::judged : zel::AtomicFile::Standing::left;
}

const CareerIdentity& SaveJudge::held()
{
    if (heldBirth == nullptr)
        heldBirth = &db.birthNow();
    return heldBirth->last();
}

CareerIdentity SaveJudge::careerLeft(const Database& db, const CareerIdentity& held)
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

// The file judged is the one the store took aside, read as a save whatever
// its name and times say; shownName is how the log names it.
SaveJudge::Found SaveJudge::find(const std::string& taken, const zel::String& shownName)
{
    Found found;
    if (db.savedBytes != nullptr && db.savedAs == zel::String(target)) {
        const EarlierFile::Holds holds =
            EarlierFile::holdsExactly(taken, db.savedBytes->bytes(), db.savedBytes->getSize());
        if (holds != EarlierFile::Holds::other) {
            found.kind = holds == EarlierFile::Holds::same ? Found::own : Found::unread;
            return found;
        }
    }
    // A file grown far past its career would otherwise be read whole, its
    // size in memory, to be refused.
    if (SaveIdentity::toldNoSave(taken, shownName))
        return found;
    const SaveFile earlier{zel::String(taken)};
    if ((!earlier.wasOpened() || earlier.isUnreadable()) && EarlierFile::unreadForNow(taken, SaveFile::largestFile)) {
        found.kind = Found::unread;
        return found;
    }
    SaveFormat::Contents save;
    if (!SaveFormat::read(earlier, shownName, save))
        return found;
    if (earlier.getImage()->sameBytes(written)) {
        found.kind = Found::own;
        return found;
    }
    // Only a file of its own holds a save's bytes: a link found there is set
    // aside, never kept as a save, and says nothing here.
    struct stat entry {};
    found.regular = ::lstat(taken.c_str(), &entry) == 0 && S_ISREG(entry.st_mode);
    found.career = CareerIdentity(save.squadrons, save.pilots);
    const bool ofThisCareer = held().sameCareer(found.career);
    const bool ofCareerLeft = !ofThisCareer && isLeft(found.career, *earlier.getImage());
    if (!ofThisCareer && !ofCareerLeft)
        found.kind = Found::otherCareer;
    else if (!found.regular)
        found.kind = Found::noSave;
    else if (ofThisCareer)
        found.kind = Found::sameCareer;
    else
        found.kind = Found::careerLeft;
    found.year = save.header[1];
    found.month = save.header[2];
    found.day = save.header[3];
    found.image = earlier.getImage();
    return found;
}

zel::AtomicFile::Earlier SaveJudge::keep(SaveWords::Kept kind, bool atBackup, const Found& found)
{
    words.kept(kind, atBackup, found.year, found.month, found.day);
    return zel::AtomicFile::Earlier::kept;
}

// Whether the older backup holds another save of the career whose save is
// about to take its place: it would lie buried under that one.
bool SaveJudge::buriedBy(const Found& older, const Found& taking)
{
    return older.kind == Found::otherCareer && older.regular && taking.image != nullptr &&
           older.career.sameCareer(taking.career) && !older.image->sameBytes(*taking.image);
}

const CareerIdentity& SaveJudge::left()
{
    if (!leftKnown) {
        leftKnown = true;
        leftCareer = careerLeft(db, held());
    }
    return leftCareer;
}

bool SaveJudge::isHeld(const SaveIdentity::Born& born)
{
    return held().isKnown() && heldBirth->isBornAs(born.squadrons, born.pilots);
}

bool SaveJudge::isLeft(const CareerIdentity& found, const SaveImage& image)
{
    return db.savedBytes != nullptr && !db.savedBytes->sameBytes(image) && left().sameCareer(found);
}
