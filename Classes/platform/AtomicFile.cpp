#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/Log.h"
#include "platform/FileMove.h"
#include "platform/FolderLock.h"
#include "platform/LeftFileRecovery.h"
#include "platform/Path.h"
#include "platform/RefusedFiles.h"
#include "platform/WriterNames.h"

namespace zel {

namespace {

// Each round judges a file another program put at the target during the
// last one; a target that gets a new file this often is not one to write.
const int maxRounds = 100;

AtomicFile::StepHook stepHook = nullptr;

void reach(AtomicFile::Step step, const std::string& target)
{
    if (stepHook != nullptr)
        stepHook(step, target);
}

// Takes the file at the name to a name of the writer's in one rename, so
// that the name is free the moment the file leaves it: 0; ENOENT when nothing
// stands there; EISDIR for a folder, which is no earlier file and stays where
// it stood; else the system's error number.
int takeAside(int folder, const std::string& name, std::string& taken)
{
    if (WriterNames::isFolder(folder, name))
        return EISDIR;
    const int error = WriterNames::moveToOurs(folder, name, name, WriterNames::takenMark, taken, FileMove::outOfTheWay);
    if (error == 0 && WriterNames::isFolder(folder, taken)) {
        FileMove::withoutReplacing(folder, taken, name);
        return EISDIR;
    }
    return error;
}

// A link holds no bytes of its own: as the backup or a kept file, the bytes
// judged could go with the older backup it leads to, or change at their place
// later. It is set aside as it is.
AtomicFile::Earlier keptOnlyWhole(AtomicFile::Earlier verdict, int folder, const std::string& taken)
{
    using Earlier = AtomicFile::Earlier;
    if ((verdict == Earlier::backup || verdict == Earlier::kept) && !WriterNames::isRegular(folder, taken))
        return Earlier::refused;
    return verdict;
}

} // namespace

AtomicFile::AtomicFile(const String& path)
    : target(Path::toNative(path)), name(Path::nameOf(target))
{
    if (path.isEmpty()) {
        failed = true;
        reason = "no file name given";
        Log::log("AtomicFile", reason, 2);
        return;
    }
    // The folder is held before anything is written in it, and asked for
    // again at every write: a holder that has gone no longer refuses it.
    // From here on the folder is the one whose lock was checked, whatever
    // the path leads to.
    const FolderLock::Hold hold = FolderLock::takeFolderOf(target, &folder);
    if (!folder.isOpen()) {
        failed = true;
        reason = hold.reason;
        Log::log("AtomicFile", String("Not writing ") + target + ": " + reason, 2);
        return;
    }
    reach(Step::held, target);
    create();
}

AtomicFile::~AtomicFile()
{
    if (!committed)
        discard();
}

AtomicFile::Recovery AtomicFile::recoverLeftFiles(const String& path, const Reader& reader,
                                                  const std::vector<std::string>& alsoKept, FreeName freeName,
                                                  const String& backup)
{
    if (path.isEmpty())
        return Recovery();
    const std::string target = Path::toNative(path);
    const std::string backupName = backup.isEmpty() ? std::string() : Path::nameOf(Path::toNative(backup));
    return LeftFileRecovery::recover(target, reader, alsoKept, freeName, backupName,
                                     [&target] { reach(Step::held, target); });
}

void AtomicFile::setNameSource(NameSource source)
{
    WriterNames::setSource(source);
}

void AtomicFile::setStepHook(StepHook hook)
{
    stepHook = hook;
}

// New and exclusive, never through a link: whatever stands at a name, be it a
// file, a folder or a link planted there, the name is passed over.
void AtomicFile::create()
{
    const std::string stem = name + WriterNames::temporaryMark;
    for (int attempt = 0; attempt < WriterNames::maxNameTries; ++attempt) {
        const std::string drawn = stem + WriterNames::randomSuffix();
        descriptor =
            ::openat(folder.get(), drawn.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            temporary = drawn;
            return;
        }
        if (errno != EEXIST) {
            fail("create", drawn);
            return;
        }
    }
    errno = EEXIST;
    fail("create", stem + "*");
}

bool AtomicFile::write(const void* data, std::size_t size)
{
    if (failed)
        return false;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            fail("write", temporary);
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool AtomicFile::leadsHere() const
{
    return folder.isAt(Path::folderOf(target));
}

bool AtomicFile::commit(const Judge& judge, const String& backup, const Judge& backupJudge, Standing standing)
{
    if (failed || committed)
        return !failed && committed;
    // A file renamed over another needs no fsync: the rename alone keeps a
    // killed or crashed program from leaving a short file, and syncing would
    // cost milliseconds on every preference change. Common Linux file systems
    // also flush the data of a file renamed over another before the rename
    // itself (ext4 auto_da_alloc). A judged commit takes the earlier file
    // away first, so the new one replaces none: its data is synced before it
    // takes the name, or a power cut could leave an empty file there.
    const bool judged = judge || RefusedFiles::hasNote(folder, name);
    if (judged && ::fsync(descriptor) != 0) {
        fail("sync", temporary);
        return false;
    }
    const int closing = descriptor;
    descriptor = -1;
    if (::close(closing) != 0) {
        fail("close", temporary);
        return false;
    }
    reach(Step::closed, target);
    if (!judged) {
        // Nothing at the target asks for a look: whatever stands there is
        // replaced in one step.
        if (!leadsHere()) {
            failMoved("rename", temporary);
            return false;
        }
        if (::renameat(folder.get(), temporary.c_str(), folder.get(), name.c_str()) != 0) {
            fail("rename", temporary);
            return false;
        }
        temporary.clear();
        committed = true;
        return true;
    }
    const TakenJudge byNote = [this](const std::string& taken) {
        return RefusedFiles::holdsFor(folder, name, taken) ? Earlier::refused : Earlier::replaced;
    };
    // The judges read the file where it lies, in the folder held.
    const TakenJudge byJudge = [this, &judge](const std::string& taken) { return judge(folder.reach(taken)); };
    const TakenJudge byBackupJudge = [this, &backupJudge](const std::string& taken) {
        return backupJudge(folder.reach(taken));
    };
    return commitJudged(judge ? byJudge : byNote,
                        backup.isEmpty() ? std::string() : Path::nameOf(Path::toNative(backup)),
                        backupJudge ? byBackupJudge : TakenJudge(), standing);
}

// Take, judge, place, then the new file takes the name only while it is
// free; a kill between any two steps leaves what the next start recovers.
bool AtomicFile::commitJudged(const TakenJudge& judge, const std::string& kept, const TakenJudge& backupJudge,
                              Standing standing)
{
    if (!leadsHere()) {
        failMoved("rename", temporary);
        return false;
    }
    const int in = folder.get();
    std::string waiting;
    int error =
        WriterNames::moveToOurs(in, temporary, name, WriterNames::waitingMark, waiting, FileMove::withoutReplacing);
    if (error != 0) {
        errno = error;
        fail("rename", temporary);
        return false;
    }
    temporary = waiting;
    reach(Step::waiting, target);
    // Before anything else moves: a kill after the file at the target is
    // judged leaves a start that may no longer know what the backup is to it.
    if (standing == Standing::judged && !kept.empty() && backupJudge)
        judgeStandingBackup(kept, backupJudge);
    std::vector<std::string> replacedFiles;
    Aside last;
    for (int round = 0; round < maxRounds; ++round) {
        std::string taken;
        error = takeAside(in, name, taken);
        if (error == EISDIR) {
            errno = EISDIR;
            fail("rename", temporary);
            return false;
        }
        if (error != 0 && error != ENOENT) {
            errno = error;
            fail("take aside the file at", name);
            return false;
        }
        if (error == 0) {
            reach(Step::taken, target);
            Aside aside;
            aside.name = taken;
            errno = 0;
            aside.verdict = judge(taken);
            if (aside.verdict == Earlier::unread) {
                // Judged blind, a career's own earlier save could become the
                // backup and drop the other career the backup held.
                const int unreadable = errno != 0 ? errno : EIO;
                FileMove::withoutReplacing(in, taken, name);
                errno = unreadable;
                fail("read the earlier file at", name);
                return false;
            }
            aside.verdict = keptOnlyWhole(aside.verdict, in, taken);
            reach(Step::judged, target);
            error = place(aside, kept, backupJudge);
            if (error != 0) {
                putBack(aside);
                errno = error;
                fail("keep the earlier file of", name);
                return false;
            }
            reach(Step::placed, target);
            if (aside.verdict == Earlier::replaced)
                replacedFiles.push_back(aside.name);
            if (!aside.olderBackup.empty() && aside.olderVerdict == Earlier::replaced)
                replacedFiles.push_back(aside.olderBackup);
            last = aside;
        }
        // The last moment the path is asked: what it leads to afterwards is
        // the reader's business, as with any file once written.
        if (!leadsHere()) {
            if (!last.name.empty())
                putBack(last);
            failMoved("rename", temporary);
            return false;
        }
        error = FileMove::withoutReplacing(in, temporary, name);
        if (error == 0) {
            reach(Step::committed, target);
            temporary.clear();
            committed = true;
            for (const std::string& file : replacedFiles)
                ::unlinkat(in, file.c_str(), 0);
            RefusedFiles::forget(folder, name);
            return true;
        }
        if (error != EEXIST) {
            if (!last.name.empty())
                putBack(last);
            errno = error;
            fail("rename", temporary);
            return false;
        }
        // Another program put a file at the target after the earlier one was
        // taken: it is judged in turn, never replaced unseen.
    }
    errno = EEXIST;
    fail("rename", temporary);
    return false;
}

int AtomicFile::place(Aside& aside, const std::string& kept, const TakenJudge& backupJudge)
{
    const int in = folder.get();
    if (aside.verdict == Earlier::backup && kept.empty())
        aside.verdict = Earlier::replaced;
    switch (aside.verdict) {
    case Earlier::replaced: {
        std::string replaced;
        const int error = WriterNames::moveToOurs(in, aside.name, name, WriterNames::replacedMark, replaced,
                                                  FileMove::withoutReplacing);
        if (error == 0)
            aside.name = replaced;
        return error;
    }
    case Earlier::backup: {
        if (!backedUp) {
            // The older backup steps aside first, to go once the new file is
            // in: a store that fails after this puts both back as they were.
            if (WriterNames::isFolder(in, kept))
                return EISDIR;
            int error = takeOlderBackup(aside, kept, backupJudge);
            if (error != 0)
                return error;
            error = FileMove::withoutReplacing(in, aside.name, kept);
            if (error != 0) {
                if (!aside.olderBackup.empty())
                    FileMove::withoutReplacing(in, aside.olderBackup, kept);
                forgetOlder(aside);
                return error;
            }
            aside.name = kept;
            backedUp = true;
            return 0;
        }
        // The backup is one this commit put there: it stays.
        std::string keptAs;
        const int error = FileMove::toNumberedName(in, aside.name, name + WriterNames::keptMark, &keptAs);
        if (error != 0)
            return error;
        Log::log("AtomicFile", String("A second file was put at ") + folder.shown(name) +
                                   " while it was written: it is kept as " + folder.shown(keptAs) + ", as " +
                                   folder.shown(kept) + " holds the first",
                 2);
        aside.name = keptAs;
        aside.keptAside = true;
        keptAside.push_back(WriterNames::besideTarget(target, name, keptAs));
        return 0;
    }
    case Earlier::kept: {
        std::string keptAs;
        const int error = keepBeside(aside.name, keptAs);
        if (error == 0)
            aside.name = keptAs;
        return error;
    }
    case Earlier::refused: {
        std::string refused;
        const int error = RefusedFiles::setAside(folder, name, aside.name, &refused);
        if (error == 0) {
            aside.name = refused;
            refusedEarlier.push_back(WriterNames::besideTarget(target, name, refused));
        }
        return error;
    }
    case Earlier::unread:
        // The commit stops before placing such a file.
        return EIO;
    }
    return 0;
}

// The older backup off its name before a file judged the backup takes it,
// judged where it lies then: it goes once the new file is in, or it is kept
// beside the target; a kill meanwhile leaves it for the next start.
int AtomicFile::takeOlderBackup(Aside& aside, const std::string& kept, const TakenJudge& backupJudge)
{
    const int in = folder.get();
    aside.olderBackup.clear();
    aside.olderVerdict = Earlier::replaced;
    std::string older;
    int error = WriterNames::moveToOurs(in, kept, kept, WriterNames::replacedMark, older, FileMove::outOfTheWay);
    if (error == ENOENT)
        return 0;
    if (error != 0)
        return error;
    reach(Step::backupTaken, target);
    errno = 0;
    const Earlier verdict = backupJudge ? backupJudge(older) : Earlier::replaced;
    if (verdict == Earlier::unread) {
        const int unreadable = errno != 0 ? errno : EIO;
        FileMove::withoutReplacing(in, older, kept);
        return unreadable;
    }
    // A link keeps no bytes of its own: it goes, as before.
    if (verdict == Earlier::kept && WriterNames::isRegular(in, older)) {
        std::string keptAs;
        error = keepBeside(older, keptAs);
        if (error != 0) {
            FileMove::withoutReplacing(in, older, kept);
            return error;
        }
        older = keptAs;
        aside.olderVerdict = Earlier::kept;
    } else if (verdict == Earlier::refused) {
        // What its reader refused (a newer version's file, one cut short)
        // is no backup to drop unseen, as at the target.
        std::string refused;
        error = RefusedFiles::setAside(folder, kept, older, &refused);
        if (error != 0) {
            FileMove::withoutReplacing(in, older, kept);
            return error;
        }
        older = refused;
        aside.olderVerdict = Earlier::refused;
        refusedBackup = WriterNames::besideTarget(target, name, refused);
    }
    aside.olderBackup = older;
    return 0;
}

// The backup off its name while it is judged, so that what is kept or set
// aside is what was judged; a kill meanwhile leaves it for the next start,
// which keeps it beside the backup's name.
void AtomicFile::judgeStandingBackup(const std::string& kept, const TakenJudge& backupJudge)
{
    const int in = folder.get();
    std::string taken;
    int error = WriterNames::moveToOurs(in, kept, kept, WriterNames::takenMark, taken, FileMove::outOfTheWay);
    if (error == ENOENT)
        return;
    if (error == 0 && WriterNames::isFolder(in, taken)) {
        FileMove::withoutReplacing(in, taken, kept);
        return;
    }
    if (error != 0) {
        Log::log("AtomicFile", String("The backup ") + folder.shown(kept) + " stays as it is, unjudged: " +
                                   std::strerror(error),
                 2);
        return;
    }
    reach(Step::backupTaken, target);
    errno = 0;
    const Earlier verdict = backupJudge(taken);
    std::string keptAs;
    if (verdict == Earlier::kept && WriterNames::isRegular(in, taken) && keepBeside(taken, keptAs) == 0)
        return;
    // Put back, bytes that do not load would be judged, read whole, at every
    // later write, and stand where the next backup goes.
    std::string refused;
    if (verdict == Earlier::refused && RefusedFiles::setAside(folder, kept, taken, &refused) == 0) {
        refusedBackup = WriterNames::besideTarget(target, name, refused);
        return;
    }
    error = FileMove::withoutReplacing(in, taken, kept);
    if (error == 0)
        return;
    // Another file took the backup's name meanwhile: neither replaces the other.
    error = FileMove::toNumberedName(in, taken, kept + WriterNames::keptMark, &keptAs);
    Log::log("AtomicFile", String("The backup ") + folder.shown(kept) + " could not go back to its name" +
                               (error == 0 ? String(": it is kept as ") + folder.shown(keptAs)
                                           : String(", and stays as ") + folder.shown(taken) + ": " +
                                                 std::strerror(error)),
             2);
}

// What the commit said of the older backup of a file that no longer takes
// the backup's place.
void AtomicFile::forgetOlder(Aside& aside)
{
    if (aside.olderVerdict == Earlier::kept)
        keptEarlier.pop_back();
    else if (aside.olderVerdict == Earlier::refused)
        refusedBackup.clear();
    aside.olderBackup.clear();
    aside.olderVerdict = Earlier::replaced;
}

// Under the first free "<name>.kept" number past those in use: no write ever
// replaces such a name, and start-up names it to the player.
int AtomicFile::keepBeside(const std::string& file, std::string& keptAs)
{
    const int error = FileMove::toNumberedName(folder.get(), file, name + WriterNames::keptMark, &keptAs);
    if (error == 0)
        keptEarlier.push_back(WriterNames::besideTarget(target, name, keptAs));
    return error;
}

// The earlier file back at the target, when the new one cannot take its
// place: the target as it was, refusal, older backup and all.
void AtomicFile::putBack(Aside& aside)
{
    const int in = folder.get();
    if (FileMove::withoutReplacing(in, aside.name, name) != 0)
        return;
    if (!aside.olderBackup.empty())
        FileMove::withoutReplacing(in, aside.olderBackup, aside.name);
    forgetOlder(aside);
    if (aside.verdict == Earlier::kept)
        keptEarlier.pop_back();
    if (aside.keptAside)
        keptAside.pop_back();
    else if (aside.verdict == Earlier::backup)
        backedUp = false;
    if (aside.verdict == Earlier::refused) {
        refusedEarlier.pop_back();
        RefusedFiles::note(folder, name);
    }
}

bool AtomicFile::replace(const String& path, const void* data, std::size_t size)
{
    AtomicFile file(path);
    file.write(data, size);
    return file.commit();
}

int AtomicFile::remove(const String& path, const Judge& judge, std::string* keptAs)
{
    const std::string target = Path::toNative(path);
    const std::string name = Path::nameOf(target);
    OpenFolder folder;
    const FolderLock::Hold hold = FolderLock::takeFolderOf(target, &folder);
    if (!folder.isOpen()) {
        if (hold.state == FolderLock::State::heldElsewhere || hold.state == FolderLock::State::cannotOpen) {
            Log::log("AtomicFile", String("Not removing ") + target + ": " + hold.reason, 2);
            return EBUSY;
        }
        // No folder, no file in it.
        return 0;
    }
    reach(Step::held, target);
    if (!folder.isAt(Path::folderOf(target))) {
        Log::log("AtomicFile", String("Not removing ") + folder.shown(name) + ": " + WriterNames::movedReason, 2);
        return ESTALE;
    }
    const int in = folder.get();
    if (!judge && !RefusedFiles::hasNote(folder, name))
        return ::unlinkat(in, name.c_str(), 0) == 0 || errno == ENOENT ? 0 : errno;
    std::string taken;
    int error = takeAside(in, name, taken);
    if (error == ENOENT) {
        RefusedFiles::forget(folder, name);
        return 0;
    }
    if (error != 0)
        return error;
    errno = 0;
    Earlier verdict = Earlier::replaced;
    if (judge)
        verdict = judge(folder.reach(taken));
    else if (RefusedFiles::holdsFor(folder, name, taken))
        verdict = Earlier::refused;
    const int unreadable = errno != 0 ? errno : EIO;
    verdict = keptOnlyWhole(verdict, in, taken);
    switch (verdict) {
    case Earlier::unread:
        error = unreadable;
        break;
    case Earlier::refused:
        error = RefusedFiles::setAside(folder, name, taken);
        break;
    case Earlier::backup:
    case Earlier::kept: {
        std::string to;
        error = FileMove::toNumberedName(in, taken, name + WriterNames::keptMark, &to);
        if (error == 0 && keptAs != nullptr)
            *keptAs = WriterNames::besideTarget(target, name, to);
        break;
    }
    case Earlier::replaced:
        error = ::unlinkat(in, taken.c_str(), 0) == 0 ? 0 : errno;
        break;
    }
    if (error != 0) {
        FileMove::withoutReplacing(in, taken, name);
        return error;
    }
    RefusedFiles::forget(folder, name);
    return 0;
}

void AtomicFile::fail(const char* step, const std::string& file)
{
    failWith(step, file, std::strerror(errno));
}

void AtomicFile::failMoved(const char* step, const std::string& file)
{
    failWith(step, file, WriterNames::movedReason);
}

void AtomicFile::failWith(const char* step, const std::string& file, const std::string& why)
{
    reason = why;
    failed = true;
    Log::log("AtomicFile", String("cannot ") + step + " " + folder.shown(file) + ": " + reason + "; " +
                               folder.shown(name) + " left as it was",
             2);
    discard();
}

void AtomicFile::discard()
{
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
    if (!temporary.empty()) {
        ::unlinkat(folder.get(), temporary.c_str(), 0);
        temporary.clear();
    }
}

} // namespace zel
