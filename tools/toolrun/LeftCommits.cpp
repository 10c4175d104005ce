#include "toolrun/LeftCommits.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>

#include "foundation/Log.h"
#include "toolrun/HeldFolder.h"
#include "toolrun/Stage.h"
#include "toolrun/ToolRun.h"

namespace {

struct Found {
    HeldFolder* folder;
    std::unique_ptr<Stage> stage;
    Stage::Part part;
    bool whole = false;
};

// The folder a record names, as long as it is still the folder recorded.
bool openRecorded(const Stage::FolderRecord& record, HeldFolder& opened)
{
    opened = HeldFolder::open(record.path, record.path);
    return opened.isOpen() && opened.device() == record.folder.device && opened.inode() == record.folder.inode;
}

// Whether a folder that follows the lead may still hold its share of the
// set: the lead's decision stays until none does.
bool followerMayRemain(const Stage::FolderRecord& follower, const std::string& stage)
{
    HeldFolder folder;
    if (!openRecorded(follower, folder))
        return true;
    struct stat info;
    return ::fstatat(folder.get(), stage.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

bool decisionOf(Found& found, Stage::Decision& decision, std::string& why)
{
    if (!found.whole) {
        decision = found.stage->decision();
        if (decision != Stage::Decision::none)
            why = "its set was decided, but its record of the set cannot be read";
        return decision == Stage::Decision::none;
    }
    if (found.part.lead) {
        decision = found.stage->decision();
        return true;
    }
    HeldFolder leader;
    if (!openRecorded(found.part.leader, leader)) {
        why = "the folder that leads its set, " + found.part.leader.path + ", is no longer where it was";
        return false;
    }
    Stage lead(leader.get(), found.stage->name());
    std::string failure;
    switch (lead.open(failure)) {
    case Stage::Opened::ours:
        decision = lead.decision();
        return true;
    case Stage::Opened::absent:
        // A lead's stage goes only after every follower's: without one, the
        // set was never decided.
        decision = Stage::Decision::none;
        return true;
    case Stage::Opened::anotherUsers:
        failure = "its stage of the set is another user's";
        break;
    case Stage::Opened::link:
        failure = "its stage of the set is a link";
        break;
    case Stage::Opened::noFolder:
        failure = "its stage of the set is no folder";
        break;
    case Stage::Opened::failed:
        break;
    }
    why = found.part.leader.path + ": " + failure;
    return false;
}

bool mendOne(Found& found, std::string& error)
{
    HeldFolder& folder = *found.folder;
    const std::string where = LeftCommits::shownIn(folder, found.stage->name());
    const std::string say = ToolRun::prefix() + folder.shown();
    Stage::Decision decision = Stage::Decision::none;
    std::string why;
    if (!decisionOf(found, decision, why)) {
        error = where + ": " + why;
        return false;
    }
    std::size_t removed = 0;
    if (decision == Stage::Decision::none) {
        // A run killed while it cleared its stage had done its commit where
        // every name holds its file: said so, as the names hold the new set.
        const bool done = found.whole && found.stage->isDone(found.part);
        if (!found.stage->clear(false, removed))
            zel::Log::say(ToolRun::prefix(), where, ": what a killed run left there cannot all be removed, and stays");
        else if (done)
            zel::Log::say(say, ": removed what a killed run left once its commit was done (", removed, " file(s) in ",
                          found.stage->name(), "); its ", found.part.entries.size(), " file(s) hold their names");
        else
            zel::Log::say(say, ": removed what a killed run left (", removed, " file(s) in ", found.stage->name(),
                          "); its names hold what they held when it was killed");
        return true;
    }
    const std::size_t total = found.part.entries.size();
    std::size_t taken = 0;
    if (decision == Stage::Decision::back) {
        const std::vector<Stage::Failure> failures = found.stage->putBack(found.part);
        if (!failures.empty()) {
            error = where + ": a killed run was putting back what its failed commit replaced, and " +
                    LeftCommits::shownIn(folder, failures.front().name) + " cannot be: " + failures.front().why;
            return false;
        }
    } else {
        Stage::Failure failure;
        if (!found.stage->takeNames(found.part, taken, failure)) {
            error = where +
                    ": a killed run had decided its files were whole and was giving them their names, and " +
                    LeftCommits::shownIn(folder, failure.name) + " cannot take its file: " + failure.why;
            return false;
        }
    }
    bool keepRecord = false;
    if (found.part.lead)
        for (const Stage::FolderRecord& follower : found.part.followers)
            keepRecord = keepRecord || followerMayRemain(follower, found.stage->name());
    found.stage->clear(keepRecord, removed);
    if (decision == Stage::Decision::back)
        zel::Log::say(say, ": put back what the failed commit of a killed run had replaced: its ", total,
                      " name(s) hold what they held before it");
    else
        zel::Log::say(say, ": finished the commit a killed run had begun: its ", total,
                      " file(s) hold their names, ", taken, " of them taken now");
    if (keepRecord)
        zel::Log::say(ToolRun::prefix(), where,
                      ": kept, with what its run decided, while another folder of the set may still hold files of it");
    return true;
}

} // namespace

std::string LeftCommits::shownIn(const HeldFolder& folder, const std::string& name)
{
    const std::string& shown = folder.shown();
    return shown.empty() || shown.back() == '/' ? shown + name : shown + "/" + name;
}

bool LeftCommits::mend(std::vector<HeldFolder*>& folders, std::string& error)
{
    std::vector<Found> found;
    for (HeldFolder* folder : folders)
        for (const std::string& name : folder->names()) {
            if (!Stage::isStageName(name))
                continue;
            if (!folder->isLocked()) {
                error = shownIn(*folder, name) +
                        ": left by another run, which may still be writing: the folder cannot be locked";
                return false;
            }
            Found stage{folder, std::make_unique<Stage>(folder->get(), name), {}, false};
            std::string why;
            const char* notOurs = nullptr;
            switch (stage.stage->open(why)) {
            case Stage::Opened::ours:
                break;
            case Stage::Opened::absent:
                continue;
            case Stage::Opened::anotherUsers:
                notOurs = "it is another user's, and no run of this user's mends it";
                break;
            case Stage::Opened::link:
                notOurs = "it is a link, and no run made it";
                break;
            case Stage::Opened::noFolder:
                notOurs = "it is no folder, and no run made it";
                break;
            case Stage::Opened::failed:
                error = shownIn(*folder, name) + ": " + why;
                return false;
            }
            if (notOurs != nullptr) {
                zel::Log::say(ToolRun::prefix(), shownIn(*folder, name), ": left as it is: ", notOurs);
                continue;
            }
            stage.whole = stage.stage->readPart(stage.part);
            found.push_back(std::move(stage));
        }
    // Every other stage goes before a lead's, whose record stays while a
    // stage of its set does.
    std::stable_partition(found.begin(), found.end(), [](const Found& f) { return !f.whole || !f.part.lead; });
    for (Found& stage : found)
        if (!mendOne(stage, error))
            return false;
    return true;
}
