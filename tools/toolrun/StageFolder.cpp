#include "toolrun/StageFolder.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/OpenFolder.h"
#include "toolrun/FolderModes.h"
#include "toolrun/StageRecord.h"

namespace {

using Opened = Stage::Opened;

// A part names each file of a set once: far below this for any set.
const off_t largestPart = off_t(64) << 20;

void closeIfOpen(int& descriptor)
{
    if (descriptor >= 0)
        ::close(std::exchange(descriptor, -1));
}

// What stands at a name of the stage's form, told by the one look that opened
// it: a folder of this user's is opened again through that look, so that the
// folder whose owner was read is the one opened, whatever stands at the name
// by then.
Opened openOwnFolder(int folder, const char* name, int& opened, int& error, bool anyOwner = false)
{
    opened = -1;
    const int found = ::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (found < 0) {
        error = errno;
        return error == ENOENT ? Opened::absent : Opened::failed;
    }
    struct stat info;
    Opened what = Opened::ours;
    if (::fstat(found, &info) != 0) {
        error = errno;
        what = Opened::failed;
    } else if (S_ISLNK(info.st_mode)) {
        what = Opened::link;
    } else if (!S_ISDIR(info.st_mode)) {
        what = Opened::noFolder;
    } else if (info.st_uid != ::geteuid() && !anyOwner) {
        what = Opened::anotherUsers;
    } else if ((opened = ::openat(found, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0) {
        error = errno;
        what = Opened::failed;
    }
    ::close(found);
    return what;
}

// The whole text of a record in the stage: a regular file, never a link.
bool readRecord(int stage, const char* name, std::string& text)
{
    const int file = ::openat(stage, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return false;
    struct stat info;
    bool read = ::fstat(file, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= largestPart;
    if (read) {
        text.resize(static_cast<std::size_t>(info.st_size));
        std::size_t got = 0;
        while (read && got < text.size()) {
            const ssize_t count = ::read(file, &text[got], text.size() - got);
            if (count > 0)
                got += static_cast<std::size_t>(count);
            else if (count < 0 && errno == EINTR)
                continue;
            else
                read = false;
        }
    }
    ::close(file);
    return read;
}

// Whether the folder holds nothing but what a run killed as it began its
// stage leaves: no name at all, or a plan it had not yet written to.
bool isLeftEmpty(int stage)
{
    const std::vector<std::string> names = zel::OpenFolder::namesIn(stage);
    if (names.empty())
        return true;
    struct stat info;
    return names.size() == 1 && names.front() == "plan" &&
           ::fstatat(stage, "plan", &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
}

} // namespace

Stage::Opened StageFolder::open(int folder, const std::string& stageName, Opening& opening, std::string& why)
{
    int& stage = opening.stage;
    int& fresh = opening.fresh;
    int& kept = opening.kept;
    int error = 0;
    Opened found = openOwnFolder(folder, stageName.c_str(), stage, error);
    // A file system that keeps no modes shows every file as the mount's
    // owner's, whoever wrote it, and lets every user who may write there
    // write each file: neither owner nor mode tells whose a stage is, nor
    // keeps anyone from its names. There a stage is known by its record
    // alone, and a run of any user finishes or removes it as decided, as
    // leaving it would leave its set half in under the files that run writes.
    // Where that cannot be tried, as no folder can be made beside it, the
    // stage is named for what it shows, and no run could write there either.
    bool modesKept = true;
    int untried = 0;
    const auto cannotTry = [&](const char* shows) {
        closeIfOpen(stage);
        why = std::string("it shows ") + shows + ", and whether its disk keeps owners and modes cannot be tried: " +
              std::strerror(untried);
        return Opened::failed;
    };
    if (found == Opened::anotherUsers) {
        if (!FolderModes::keptIn(folder, Stage::freshName(), untried)) {
            modesKept = false;
            found = openOwnFolder(folder, stageName.c_str(), stage, error, true);
        } else if (untried != 0) {
            return cannotTry("another user as its owner");
        }
    }
    if (found != Opened::ours) {
        if (found == Opened::failed)
            why = std::strerror(error);
        return found;
    }
    // The writer makes its stage for its own user alone to write in, and
    // writes its plan first: a folder that another may write in, or without
    // a whole record, is none a run made, whoever's it is; its files are not
    // the run's to remove. One of those a run killed as it began leaves holds
    // nothing.
    struct stat info;
    std::string text;
    Stage::Part part;
    const bool closed =
        ::fstat(stage, &info) == 0 && (!modesKept || !FolderModes::othersMayWrite(info, folder, untried));
    if (untried != 0)
        return cannotTry("that others may write in it");
    if (!closed) {
        closeIfOpen(stage);
        return Opened::openToOthers;
    }
    const bool plan =
        closed && readRecord(stage, "plan", text) && StageRecord::readPlan(text, [](const std::string&) {});
    const bool whole = closed && readPart(stage, part);
    if (!plan && !whole) {
        const Opened what = closed && isLeftEmpty(stage) ? Opened::empty : Opened::noRecord;
        if (what == Opened::noRecord)
            closeIfOpen(stage);
        return what;
    }
    // A run killed while it made them left one or both out. The writer makes
    // them in its stage for its own user alone: anything else there is no
    // stage it can mend.
    for (auto [name, descriptor] : {std::pair<const char*, int*>{"new", &fresh}, {"old", &kept}}) {
        const Opened inner = openOwnFolder(stage, name, *descriptor, error, !modesKept);
        if (inner == Opened::ours || inner == Opened::absent)
            continue;
        why = std::string("its ") + name + "/ " +
              (inner == Opened::anotherUsers ? std::string("is another user's")
               : inner == Opened::link       ? std::string("is a link")
               : inner == Opened::noFolder   ? std::string("is no folder")
                                             : std::string("cannot be opened: ") + std::strerror(error));
        return Opened::failed;
    }
    // Of what lies in new/ and old/, only the names the records give are
    // ever removed: those are kept that stand there, as few as its files,
    // however many a record names.
    std::set<std::string> present;
    for (const int files : {fresh, kept})
        if (files >= 0)
            for (std::string& name : zel::OpenFolder::namesIn(files))
                present.insert(std::move(name));
    const auto plannedIfPresent = [&](const std::string& name) {
        if (present.count(name) != 0)
            opening.planned.insert(name);
    };
    if (plan)
        StageRecord::readPlan(text, plannedIfPresent);
    for (const Stage::Entry& entry : part.entries)
        plannedIfPresent(entry.name);
    return Opened::ours;
}

bool StageFolder::readPart(int stage, Stage::Part& part)
{
    std::string text;
    return readRecord(stage, "part", text) && StageRecord::readPart(text, part);
}

StageFolder::Record StageFolder::readPartOf(int folder, const std::string& name, Stage::Part& part,
                                            Stage::Decision& decision)
{
    // Opened only to be passed through: another user's stage may be.
    decision = Stage::Decision::none;
    const int stage = ::openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int file = stage >= 0 ? ::openat(stage, "part", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1;
    Record record = file >= 0 ? (readPart(stage, part) ? Record::read : Record::damaged)
                    : errno == ENOENT ? Record::none
                                      : Record::unreadable;
    // Turned back, or else decided: as Stage::decision tells it.
    struct stat info;
    for (const char* mark : {"back", "forward"}) {
        if (stage < 0 || record == Record::unreadable || decision != Stage::Decision::none)
            break;
        if (::fstatat(stage, mark, &info, AT_SYMLINK_NOFOLLOW) == 0)
            decision = mark[0] == 'b' ? Stage::Decision::back : Stage::Decision::forward;
        else if (errno != ENOENT)
            record = Record::unreadable;
    }
    if (file >= 0)
        ::close(file);
    if (stage >= 0)
        ::close(stage);
    return record;
}
