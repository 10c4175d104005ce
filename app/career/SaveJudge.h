#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "career/CareerIdentity.h"
#include "career/SaveIdentity.h"
#include "career/SaveWords.h"
#include "foundation/String.h"
#include "platform/AtomicFile.h"

class CareerBirth;
class Database;
class SaveImage;

// What a store does with the files it finds at the save's name and at its
// backup's, judged as its commit takes each aside: a new career must not take
// the place of another for good, bytes that are no save must not take the
// backup's, and a save of this career this window did not load or write is
// kept where no save replaces it. What is kept is said through the words.
class SaveJudge {
public:
    // The save's name as the career screens give it, its native path, and
    // the bytes being written to it.
    SaveJudge(const Database& db, const zel::String& name, const std::string& target, const SaveImage& written,
              SaveWords& words);

    // The file taken aside from the save's name: replaced when it is the
    // window's own, kept beside when it is another save of this career or of
    // the one left, made the backup when it is another career's, set aside
    // when it is no save.
    zel::AtomicFile::Earlier atSave(const std::string& taken);
    // The backup, taken aside for another career's save: it gives way only
    // when it holds no other save of this career, nor of the one taking its
    // place; bytes that do not load are set aside.
    zel::AtomicFile::Earlier atBackup(const std::string& taken);
    // A save of this career or of the one left, standing as the backup at
    // that native path with bytes this window did not read or write, is kept
    // beside even where no file takes the backup's place now: the next save
    // that replaces the backup may be of a career that knows neither. One
    // whose first bytes tell such a save but that does not load is set aside
    // there, so that no later store reads it whole again.
    zel::AtomicFile::Standing backupStanding(const std::string& backup);

    // The career being stored, made out at the first file that may be of it.
    const CareerIdentity& held();

    // The career whose save this window last loaded or stored, once it holds
    // another one (SaveGame::careerLeft).
    static CareerIdentity careerLeft(const Database& db, const CareerIdentity& held);

private:
    // What a file found at the save's name, or at its backup's, is to the
    // career being stored: the file this window last loaded or wrote there,
    // or the very bytes being written, are its own; a save of it with other
    // bytes was saved elsewhere (another window, another machine) or put back
    // since, and is never the window's to replace.
    struct Found {
        // careerLeft: a save of the career this window last loaded or saved,
        // with other bytes, found once the window holds a new career.
        enum Kind { own, sameCareer, careerLeft, otherCareer, noSave, unread } kind = noSave;
        std::int32_t year = 0;
        std::int32_t month = 0;
        std::int32_t day = 0;
        // Of a save found: its career and bytes, and whether it is a file of
        // its own, not a link.
        CareerIdentity career;
        std::shared_ptr<const SaveImage> image;
        bool regular = false;
    };

    Found find(const std::string& taken, const zel::String& shownName);
    zel::AtomicFile::Earlier keep(SaveWords::Kept kind, bool atBackup, const Found& found);
    static bool buriedBy(const Found& older, const Found& taking);

    // The career left, made out at the first file that may be of it.
    const CareerIdentity& left();
    // Whether a career of that many squadrons and those first pilots is the
    // one held, told without a digest.
    bool isHeld(const SaveIdentity::Born& born);
    // Whether the save, of other bytes than the window's, is of the career left.
    bool isLeft(const CareerIdentity& found, const SaveImage& image);

    const Database& db;
    const zel::String name;
    const std::string target;
    const SaveImage& written;
    SaveWords& words;
    const CareerBirth* heldBirth = nullptr;
    bool leftKnown = false;
    CareerIdentity leftCareer;
    // The save judged to become the backup, while the older one is judged.
    Found takingBackup;
};
