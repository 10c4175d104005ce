#include "career/SaveGame.h"

#include <memory>
#include <string>

#include "career/Database.h"
#include "career/SaveFile.h"
#include "career/SaveFormat.h"
#include "career/SaveIdentity.h"
#include "career/SaveImage.h"
#include "career/SaveJudge.h"
#include "career/SaveWords.h"
#include "foundation/Log.h"
#include "platform/AtomicFile.h"
#include "platform/FolderLock.h"
#include "platform/OpenFolder.h"
#include "platform/Path.h"
#include "platform/RefusedFiles.h"
#include "platform/System.h"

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
    if (db.savedBytes == nullptr)
        return {};
    return SaveJudge::careerLeft(db, db.bornAs());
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
        zel::Log::log("Database",
                      zel::String("Not saving the career to ") + target + ": " + zel::String(refusal) +
                          "; the previous save is kept",
                      2);
        if (reason != nullptr)
            *reason = zel::String(refusal);
        return false;
    }

    zel::AtomicFile out(target);
    const std::shared_ptr<const SaveImage> image = SaveFormat::write(db);
    out.write(image->bytes(), image->getSize());
    const std::string native = out.getNativePath();
    // Each file at the save's names is judged as the commit takes it aside.
    SaveWords words(name, native, backupPath(name));
    SaveJudge judge(db, name, native, *image, words);
    const zel::AtomicFile::Standing standing = judge.backupStanding(zel::Path::toNative(backupPath(name)));
    const zel::AtomicFile::Judge atSave = [&judge](const std::string& taken) { return judge.atSave(taken); };
    const zel::AtomicFile::Judge atBackup = [&judge](const std::string& taken) { return judge.atBackup(taken); };
    if (!out.commit(atSave, backupPath(name), atBackup, standing)) {
        zel::Log::log("Database",
                      zel::String("Could not write the save game ") + target + "; the previous save is kept", 2);
        if (reason != nullptr)
            *reason = zel::String(out.getReason());
        // A backup judged where it stands was moved before the failure.
        words.say(out, note);
        return false;
    }
    words.say(out, note);
    db.savedAs = zel::String(native);
    db.savedBytes = image;
    db.savedCareer = judge.held();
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
    // The career goes on from its save: no booking made here since the last
    // save stands in it.
    db.pending.forgetBookings(db.savedCareer);
    return true;
}
