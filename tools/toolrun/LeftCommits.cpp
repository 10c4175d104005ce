#include "toolrun/LeftCommits.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/Log.h"
#include "toolrun/HeldFolder.h"
#include "toolrun/LeftStage.h"
#include "toolrun/Stage.h"
#include "toolrun/StageFolder.h"
#include "toolrun/ToolRun.h"

namespace {

struct Found {
    HeldFolder* folder;
    std::unique_ptr<Stage> stage;
    Stage::Part part;
    bool whole = false;
    Stage::Decision decision = Stage::Decision::none;
    // In a follower's share: whether the lead's share is done, its stage
    // kept for its followers alone.
    bool leadDone = false;
    // In a lead's share: how many followers' shares of its set are in the
    // folders this run holds, mended before it.
    std::size_t followersHere = 0;
    // Its set's lead, in a folder this run holds, marks every name of the
    // set as holding what the decision gives it: only stages are left.
    bool settled = false;
    // In a follower's share: its lead's folder, not held by this run, holds
    // nothing of its set any more, so no run can finish it or put it back.
    bool leadGone = false;
};

// What the reason ends with where a mend stops: whether it changed names.
std::string staysAfter(std::size_t changed)
{
    if (changed == 0)
        return "; it stays as it is until the files are put right";
    return "; " + std::to_string(changed) +
           " of its names were changed before that, and the stage stays for the next run to go on from there";
}

// A set is known in each of its folders by its stage's name, drawn at random
// for it, in a stage of the writer's: never by the number a folder had on its
// device when the set was made, which a later folder may be given. What
// stands at the name in the folder a record's path leads to, and the part it
// holds where it is such a stage.
Stage::Opened openShare(const std::string& path, const std::string& name, HeldFolder& folder,
                        std::unique_ptr<Stage>& stage, Stage::Part& part, bool& whole, std::string& why)
{
    folder = HeldFolder::open(path, path);
    if (!folder.isOpen()) {
        why = std::strerror(errno);
        return Stage::Opened::failed;
    }
    stage = std::make_unique<Stage>(folder.get(), name);
    const Stage::Opened opened = stage->open(why);
    whole = opened == Stage::Opened::ours && stage->readPart(part);
    return opened;
}

// Whether a folder that follows the lead may still hold its share of the
// set: a stage of the writer's there with a follower's part, or one that
// cannot be opened. The lead's record stays until none does; anything else
// at the name stands for no share of it. A folder that is not there any
// more may, where asked: a decided set's share moved out of sight may still
// have names to change; an undecided one's has none.
bool followerMayRemain(const Stage::FolderRecord& follower, const std::string& name, bool unseenMay)
{
    HeldFolder folder;
    std::unique_ptr<Stage> stage;
    Stage::Part part;
    bool whole = false;
    std::string why;
    const Stage::Opened opened = openShare(follower.path, name, folder, stage, part, whole, why);
    return opened == Stage::Opened::failed ? folder.isOpen() || unseenMay : whole && !part.lead;
}

// A follower's lead is the lead's share of its set's name among the folders
// this run holds, wherever the tree that holds them stands now: a tree moved
// or copied keeps its shares together, and a copy's shares are its own. Only
// a lead in none of them is looked for at the path its follower recorded.
bool decisionOf(Found& found, const std::vector<Found>& all, Stage::Decision& decision, std::string& why)
{
    if (!found.whole) {
        decision = found.stage->decision();
        if (decision != Stage::Decision::none)
            why = "its set was decided, but its record of the set cannot be read";
        return decision == Stage::Decision::none;
    }
    if (found.part.lead) {
        decision = found.stage->decision();
        found.settled = found.stage->isSettled();
        return true;
    }
    const auto heldLead = std::find_if(all.begin(), all.end(), [&](const Found& other) {
        return other.whole && other.part.lead && other.stage->name() == found.stage->name();
    });
    HeldFolder leader;
    std::unique_ptr<Stage> opened;
    const Stage* lead = heldLead != all.end() ? heldLead->stage.get() : nullptr;
    if (lead != nullptr) {
        found.settled = lead->isSettled();
        found.leadDone = found.settled || lead->isKeptRecord();
    } else {
        Stage::Part part;
        bool whole = false;
        std::string failure;
        switch (openShare(found.part.leader.path, found.stage->name(), leader, opened, part, whole, failure)) {
        case Stage::Opened::ours:
            // A lead at the path may be another copy's, settled before or
            // after this share was copied: its mark says only that this
            // share's names are this share's to give as decided.
            lead = opened.get();
            found.leadDone = whole && part.lead && (lead->isKeptRecord() || lead->isSettled());
            break;
        case Stage::Opened::failed:
            if (leader.isOpen()) {
                why = found.part.leader.path + ": " + failure;
                return false;
            }
            // Moved with its lead to where this run does not look: taken for
            // decided, a share outside the folders this run holds.
            decision = Stage::Decision::forward;
            return true;
        default:
            // A lead's stage goes only after every follower's, decided or not:
            // without one of the writer's at its name, its decision went with
            // it, or is another copy's elsewhere. Another user's at the name
            // is none of it. A share that gave a name its file, or has none
            // to give, was decided, and its lead is done with it: no run can
            // turn it back without that lead.
            decision = Stage::Decision::forward;
            found.leadDone = found.part.entries.empty() || found.stage->hasTakenAName(found.part);
            found.leadGone = true;
            return true;
        }
    }
    decision = lead->decision();
    // A stage that has taken a name is decided: a lead's stage loses its
    // decision first as it is removed, once its own names are done.
    if (decision == Stage::Decision::none && found.stage->hasTakenAName(found.part)) {
        decision = Stage::Decision::forward;
        found.leadDone = true;
    }
    return true;
}

std::string whereOf(const Found& found)
{
    return LeftCommits::shownIn(*found.folder, found.stage->name());
}

std::string sayOf(const Found& found)
{
    return ToolRun::prefix() + found.folder->shown();
}

// Whether a follower's share of a lead's set may remain once those in the
// folders this run holds are mended: only where fewer are held than the lead
// records, in a folder at a path a follower recorded.
bool followersRemain(const Found& lead)
{
    bool remains = false;
    const bool decided = lead.decision != Stage::Decision::none;
    if (lead.followersHere < lead.part.followers.size() && !lead.settled)
        for (const Stage::FolderRecord& follower : lead.part.followers)
            remains = remains || followerMayRemain(follower, lead.stage->name(), decided);
    return remains;
}

// A set never decided: each share goes, and its names keep what they hold.
// A lead's record stays, undecided, while a follower's share may remain, so
// that share is known for never decided, not taken for one whose lead's
// decision went as its stage was removed.
void clearUndecided(Found& found)
{
    // A run killed while it cleared its stage had done its commit where
    // every name holds its file: said so, as the names hold the new set.
    const bool keepRecord = found.whole && found.part.lead && followersRemain(found);
    std::size_t removed = 0;
    const bool done = found.whole && found.stage->isDone(found.part);
    if (!found.stage->clear(keepRecord, removed))
        zel::Log::say(ToolRun::prefix(), whereOf(found),
                      ": what a killed run left there cannot all be removed, and stays");
    else if (keepRecord)
        zel::Log::say(ToolRun::prefix(), whereOf(found),
                      ": kept, with its record of a set never decided, while another folder of the set may still hold "
                      "files of it");
    else if (done)
        zel::Log::say(sayOf(found), ": removed what a killed run left once its commit was done (", removed,
                      " file(s) in ", found.stage->name(), "); its ", found.part.entries.size(),
                      " file(s) hold their names");
    else
        zel::Log::say(sayOf(found), ": removed what a killed run left (", removed, " file(s) in ",
                      found.stage->name(), "); it holds no decision of its set, and its names keep what they hold");
}

// Removes a share whose names are all as its set was decided; a lead's
// record stays, with its decision, while a follower's share may remain.
void clearMended(Found& found, const std::string& said)
{
    const bool keepRecord = found.part.lead && followersRemain(found);
    std::size_t removed = 0;
    found.stage->clear(keepRecord, removed);
    zel::Log::say(sayOf(found), said);
    if (keepRecord)
        zel::Log::say(ToolRun::prefix(), whereOf(found),
                      ": kept, with what its run decided, while another folder of the set may still hold files of it");
}

// Whether this run holds every share of the set, each of which can give its
// names back what they held: the lead's, whose decision turns back, and each
// follower's it records, still whole. What stops it where not.
bool canPutBackWhole(const std::vector<Found*>& shares, const std::vector<HeldFolder*>& folders, bool leadDone,
                     std::string& why, bool& heldLost)
{
    heldLost = false;
    const Found* lead = nullptr;
    for (const Found* share : shares)
        if (share->part.lead)
            lead = share;
    if (lead == nullptr) {
        why = shares.front()->part.leader.path + (leadDone ? ": its share of the set has taken its names already"
                                                           : ": the folder that leads its set is not one this run holds");
        return false;
    }
    // The followers' shares are those of the set's name in the folders this
    // run holds; a path recorded only tells which one is missing.
    if (static_cast<std::size_t>(std::count_if(shares.begin(), shares.end(), [](const Found* share) {
            return !share->part.lead;
        })) < lead->part.followers.size()) {
        why = "a share of the set is in none of the folders this run holds";
        for (const Stage::FolderRecord& follower : lead->part.followers) {
            // Two folders open now, compared: never a number recorded earlier.
            const HeldFolder recorded = HeldFolder::open(follower.path, follower.path);
            const auto isFollower = [&](const HeldFolder* folder) {
                return recorded.isOpen() && folder->isSame(recorded);
            };
            const auto holdsShare = [&](const Found* share) { return isFollower(share->folder); };
            if (recorded.isOpen() && std::none_of(shares.begin(), shares.end(), holdsShare)) {
                why = follower.path + (std::any_of(folders.begin(), folders.end(), isFollower)
                                           ? ": its share of the set has taken its names already"
                                           : ": its share of the set is in a folder this run does not hold");
                break;
            }
        }
        return false;
    }
    for (const Found* share : shares) {
        Stage::Failure failure;
        if (!share->stage->canPutBack(share->part, failure)) {
            why = LeftCommits::shownIn(*share->folder, failure.name) + ": " + failure.why;
            heldLost = failure.heldLost;
            return false;
        }
    }
    return true;
}

bool putBackAll(const std::vector<Found*>& shares, const std::string& what, std::vector<std::size_t>& since,
                std::size_t& changed, std::string& error)
{
    for (Found* share : shares) {
        std::size_t changedHere = 0;
        std::size_t sinceHere = 0;
        const std::vector<Stage::Failure> failures = share->stage->putBack(share->part, changedHere, sinceHere);
        changed += changedHere;
        since.push_back(sinceHere);
        if (!failures.empty()) {
            error = whereOf(*share) + ": " + what + ", and " +
                    LeftCommits::shownIn(*share->folder, failures.front().name) +
                    " cannot be: " + failures.front().why + staysAfter(changed);
            return false;
        }
    }
    return true;
}

std::string heldBefore(const Found& share, std::size_t since)
{
    const std::size_t names = share.part.entries.size();
    if (since == 0)
        return ": its " + std::to_string(names) + " name(s) hold what they held before it";
    if (since == names)
        return ": its " + std::to_string(names) + " name(s) hold a file put there since";
    return ": of its " + std::to_string(names) + " name(s), " + std::to_string(names - since) +
           " hold what they held before it, and " + std::to_string(since) + " a file put there since";
}

// The folder of a share of a decided set that still has names to change, in
// a folder this run does not hold; empty where there is none. A run that held
// only some of them could finish its own share while another can no longer
// be, or put its own back while another has taken its names: a set is
// finished or put back by a run that holds every share of it, or, once the
// lead's share is done, by each follower's.
std::string shareOutside(const std::vector<Found*>& shares)
{
    const Found* lead = nullptr;
    for (const Found* share : shares)
        if (share->part.lead)
            lead = share;
    if (lead == nullptr) {
        for (const Found* share : shares)
            if (!share->leadDone)
                return share->part.leader.path;
        return std::string();
    }
    // A lead whose own names are done changes none: its followers' shares
    // are theirs to finish, each by its decision.
    const std::size_t followersHeld = static_cast<std::size_t>(
        std::count_if(shares.begin(), shares.end(), [](const Found* share) { return !share->part.lead; }));
    if (lead->stage->isKeptRecord() || followersHeld >= lead->part.followers.size() ||
        lead->stage->isDone(lead->part))
        return std::string();
    for (const Stage::FolderRecord& follower : lead->part.followers) {
        const HeldFolder recorded = HeldFolder::open(follower.path, follower.path);
        const bool held = recorded.isOpen() && std::any_of(shares.begin(), shares.end(), [&](const Found* share) {
                              return share->folder->isSame(recorded);
                          });
        if (!held && followerMayRemain(follower, lead->stage->name(), true))
            return follower.path;
    }
    return std::string();
}

bool mendShares(const std::vector<Found*>& shares, const std::vector<HeldFolder*>& folders, bool leadDone,
                Found* settling, std::string& error);

void clearSettled(Found& found)
{
    std::size_t removed = 0;
    const bool back = found.decision == Stage::Decision::back;
    if (!found.stage->clear(false, removed))
        zel::Log::say(ToolRun::prefix(), whereOf(found),
                      ": what a killed run left there once its set was settled cannot all be removed, and stays");
    else if (back)
        zel::Log::say(sayOf(found), ": removed what a killed run left once it had put back what its failed commit "
                                    "replaced (",
                      removed, " file(s) in ", found.stage->name(), ")");
    else
        zel::Log::say(sayOf(found), ": removed what a killed run left once its commit was done (", removed,
                      " file(s) in ", found.stage->name(), "); every name of its set took its file");
}

// The shares of one set in the folders this run holds, followers before the
// lead. Every name of every share is looked at before any is changed, so
// that a set is finished, put back whole, or left as the kill left it.
bool mendSet(const std::vector<Found*>& shares, const std::vector<HeldFolder*>& folders, std::string& error)
{
    for (Found* share : shares)
        if (share->part.lead)
            share->followersHere = static_cast<std::size_t>(
                std::count_if(shares.begin(), shares.end(), [](const Found* other) { return !other->part.lead; }));
    if (shares.front()->decision == Stage::Decision::none) {
        for (Found* share : shares)
            clearUndecided(*share);
        return true;
    }
    // The mark speaks for the names of the tree it was written in: a lead's
    // folder copied from there over another copy, whose shares still wait,
    // or a mark planted, is believed only where no name here would change.
    const bool settled = shares.front()->settled && std::none_of(shares.begin(), shares.end(), [](const Found* share) {
                             return share->stage->hasNamesToChange(share->part, share->decision);
                         });
    if (settled) {
        for (Found* share : shares)
            clearSettled(*share);
        return true;
    }
    for (Found* share : shares)
        share->settled = false;
    const std::string outside = shareOutside(shares);
    // A share here that has names still to take cannot be finished without
    // the one outside, and files written over it would stand half in the
    // set, half in this run's: nothing is written until a run holds both.
    const auto halfIn = std::find_if(shares.begin(), shares.end(), [](const Found* share) {
        // Known by a new file still waiting in the stage: a share done whose
        // names a run has written over since waits for nothing.
        return share->decision == Stage::Decision::forward &&
               share->stage->hasNamesToChange(share->part, Stage::Decision::forward);
    });
    const bool leadGone =
        std::all_of(shares.begin(), shares.end(), [](const Found* share) { return share->leadGone; });
    if (!outside.empty() && leadGone && halfIn != shares.end()) {
        error = whereOf(**halfIn) + ": left as the kill left it: " + outside +
                ", the folder that leads its set, holds nothing of it any more, and names here still wait for their "
                "files: whether they were to take them cannot be told; remove " +
                whereOf(**halfIn) + " by hand: its names then keep what they hold";
        return false;
    }
    // No name here waits for its file, and without its lead no run can put
    // them back: one written over since keeps what it holds.
    const bool leadHere = std::any_of(shares.begin(), shares.end(), [](const Found* share) { return share->part.lead; });
    const auto cannotTake = [](const Found* share) {
        Stage::Failure ignored;
        return !share->stage->canTakeNames(share->part, ignored);
    };
    if (!leadHere && halfIn == shares.end() && shares.front()->decision == Stage::Decision::forward &&
        (leadGone || (outside.empty() && std::any_of(shares.begin(), shares.end(), cannotTake)))) {
        for (Found* share : shares) {
            std::size_t removed = 0;
            if (share->stage->clear(false, removed))
                zel::Log::say(sayOf(*share), ": removed what a killed run left (", removed, " file(s) in ",
                              share->stage->name(), "); no name here waits for its file, and no run can put its set "
                                                    "back: its names keep what they hold");
            else
                zel::Log::say(ToolRun::prefix(), whereOf(*share),
                              ": what a killed run left there cannot all be removed, and stays");
        }
        return true;
    }
    if (!outside.empty() && halfIn != shares.end()) {
        error = whereOf(**halfIn) + ": left as the kill left it: its set has a share in " + outside +
                ", a folder this run does not hold, and names here still wait for their files; a run that holds "
                "every folder of the set finishes it or puts it back. Where that folder is gone for good, remove " +
                whereOf(**halfIn) + " by hand: its names then keep what they hold";
        return false;
    }
    if (!outside.empty()) {
        for (const Found* share : shares)
            zel::Log::say(ToolRun::prefix(), whereOf(*share), ": left as the kill left it: its set has a share in ",
                          outside,
                          ", a folder this run does not hold; a run that holds every folder of the set finishes it "
                          "or puts it back");
        return true;
    }
    // A lead's stage kept for its followers holds no names to change.
    std::vector<Found*> changing;
    Found* kept = nullptr;
    Found* lead = nullptr;
    for (Found* share : shares) {
        if (share->part.lead)
            lead = share;
        if (share->part.lead && share->stage->isKeptRecord())
            kept = share;
        else
            changing.push_back(share);
    }
    // Where every share of the set is here, the set is marked settled once
    // their names are done, before any stage goes.
    Found* settling = lead != nullptr && !lead->part.followers.empty() &&
                              lead->followersHere >= lead->part.followers.size()
                          ? lead
                          : nullptr;
    if (!changing.empty() &&
        !mendShares(changing, folders, kept != nullptr || changing.front()->leadDone, settling, error))
        return false;
    if (kept == nullptr)
        return true;
    std::size_t removed = 0;
    if (followersRemain(*kept))
        zel::Log::say(ToolRun::prefix(), whereOf(*kept),
                      ": kept, with what its run decided, while another folder of the set may still hold files of it");
    else if (kept->stage->clear(false, removed))
        zel::Log::say(ToolRun::prefix(), whereOf(*kept),
                      ": removed, the record of a set a killed run had begun, whose every folder is mended now");
    else
        zel::Log::say(ToolRun::prefix(), whereOf(*kept),
                      ": the record of a set a killed run had begun, whose every folder is mended now, cannot all be "
                      "removed, and stays");
    return true;
}

bool mendShares(const std::vector<Found*>& shares, const std::vector<HeldFolder*>& folders, bool leadDone,
                Found* settling, std::string& error)
{
    const auto settle = [settling] {
        int ignored = 0;
        if (settling != nullptr)
            settling->stage->settle(ignored);
    };
    const Stage::Decision decision = shares.front()->decision;
    std::vector<std::size_t> since;
    std::size_t changed = 0;
    const std::string puttingBack = "a killed run was putting back what its failed commit replaced";
    if (decision == Stage::Decision::back) {
        for (const Found* share : shares) {
            Stage::Failure failure;
            if (!share->stage->canPutBack(share->part, failure)) {
                error = whereOf(*share) + ": " + puttingBack + ", and " +
                        LeftCommits::shownIn(*share->folder, failure.name) + " cannot be: " + failure.why +
                        staysAfter(0);
                return false;
            }
        }
        if (!putBackAll(shares, puttingBack, since, changed, error))
            return false;
        settle();
        for (std::size_t s = 0; s < shares.size(); ++s)
            clearMended(*shares[s], ": put back what the failed commit of a killed run had replaced" +
                                        heldBefore(*shares[s], since[s]));
        return true;
    }

    const std::string takingNames = "a killed run had decided its files were whole and was giving them their names";
    Stage::Failure refused;
    const Found* refusedIn = nullptr;
    for (const Found* share : shares) {
        Stage::Failure failure;
        if (!share->stage->canTakeNames(share->part, failure) &&
            (refusedIn == nullptr || (refused.nameChanged && !failure.nameChanged))) {
            refused = failure;
            refusedIn = share;
        }
    }
    if (refusedIn == nullptr) {
        std::vector<std::size_t> takenIn;
        for (Found* share : shares) {
            std::size_t taken = 0;
            Stage::Failure failure;
            const bool all = share->stage->takeNames(share->part, taken, failure);
            changed += taken;
            takenIn.push_back(taken);
            if (!all) {
                error = whereOf(*share) + ": " + takingNames + ", and " +
                        LeftCommits::shownIn(*share->folder, failure.name) + " cannot take its file: " + failure.why +
                        staysAfter(changed);
                return false;
            }
        }
        settle();
        for (std::size_t s = 0; s < shares.size(); ++s)
            clearMended(*shares[s], ": finished the commit a killed run had begun: its " +
                                        std::to_string(shares[s]->part.entries.size()) + " file(s) hold their names, " +
                                        std::to_string(takenIn[s]) + " of them taken now");
        return true;
    }

    // A name that holds another file since the set was decided: what its
    // names held goes back to them, or, where that cannot be done whole
    // either, nothing is changed. A stage whose own files are not those its
    // record names is no run's to finish or put back.
    const std::string cannotTake =
        LeftCommits::shownIn(*refusedIn->folder, refused.name) + " cannot take its file (" + refused.why + ")";
    std::string whyNot;
    if (!refused.nameChanged) {
        error = whereOf(*refusedIn) + ": " + takingNames + ", and " +
                LeftCommits::shownIn(*refusedIn->folder, refused.name) + " cannot take its file: " + refused.why +
                staysAfter(0);
        return false;
    }
    bool heldLost = false;
    if (!canPutBackWhole(shares, folders, leadDone, whyNot, heldLost)) {
        // On a file system without links neither way is open while the name
        // holds what was put there: only its owner may take that away,
        // keeping it, and the set goes forward.
        const std::string until =
            refused.waits && heldLost ? "; it stays as it is until " + LeftCommits::shownIn(*refusedIn->folder, refused.name) +
                                " is moved out of its folder, keeping what it holds now, for the next run to go on "
                                "with the set"
                          : staysAfter(0);
        error = whereOf(*refusedIn) + ": " + takingNames + ", and " + cannotTake +
                "; nor can what it replaced be put back: " + whyNot + until;
        return false;
    }
    Found* lead = *std::find_if(shares.begin(), shares.end(), [](const Found* share) { return share->part.lead; });
    int turned = 0;
    if (!lead->stage->turnBack(turned)) {
        error = whereOf(*lead) + ": " + takingNames + ", and " + cannotTake +
                "; its decision cannot be turned back: " + std::strerror(turned) + staysAfter(0);
        return false;
    }
    if (!putBackAll(shares,
                    "the commit a killed run had begun cannot be finished, as " + cannotTake +
                        ", and what it replaced was being put back",
                    since, changed, error))
        return false;
    settle();
    for (std::size_t s = 0; s < shares.size(); ++s)
        clearMended(*shares[s], ": put back what the commit of a killed run had replaced, as " + cannotTake +
                                    heldBefore(*shares[s], since[s]));
    return true;
}

} // namespace

std::string LeftCommits::shownIn(const HeldFolder& folder, const std::string& name)
{
    const std::string& shown = folder.shown();
    return shown.empty() || shown.back() == '/' ? shown + name : shown + "/" + name;
}

bool LeftCommits::mend(std::vector<HeldFolder*>& folders, std::vector<HalfIn>& halfIn, std::string& error)
{
    std::vector<Found> found;
    std::vector<LeftStage> left;
    halfIn.clear();
    for (std::size_t f = 0; f < folders.size(); ++f) {
        HeldFolder* folder = folders[f];
        for (const std::string& name : folder->names()) {
            if (!Stage::isStageName(name))
                continue;
            if (!folder->isLocked()) {
                error = shownIn(*folder, name) +
                        ": left by another run, which may still be writing: the folder cannot be locked; it stays "
                        "as it is";
                return false;
            }
            Found stage{folder, std::make_unique<Stage>(folder->get(), name), {}, false};
            std::string why;
            const char* notOurs = nullptr;
            const Stage::Opened opened = stage.stage->open(why);
            switch (opened) {
            case Stage::Opened::ours:
                break;
            case Stage::Opened::absent:
                continue;
            case Stage::Opened::anotherUsers:
            case Stage::Opened::openToOthers:
                left.emplace_back(f, *folder, name, opened);
                continue;
            case Stage::Opened::link:
                notOurs = "it is a link, and no run made it";
                break;
            case Stage::Opened::noFolder:
                notOurs = "it is no folder, and no run made it";
                break;
            case Stage::Opened::noRecord:
                notOurs = "it holds no record of a commit, and may be somebody's";
                break;
            case Stage::Opened::empty:
                zel::Log::say(ToolRun::prefix(), shownIn(*folder, name),
                              stage.stage->removeEmpty() ? ": removed, an empty folder"
                                                         : ": left as it is: an empty folder that cannot be removed");
                continue;
            case Stage::Opened::failed:
                error = shownIn(*folder, name) + ": " + why + staysAfter(0);
                return false;
            }
            if (notOurs != nullptr) {
                zel::Log::say(ToolRun::prefix(), shownIn(*folder, name), ": left as it is: ", notOurs);
                continue;
            }
            stage.whole = stage.stage->readPart(stage.part);
            found.push_back(std::move(stage));
        }
    }
    // A stage of a set here that no run of this user's mends is that set's
    // share, never one gone nor one in a folder this run does not hold: the
    // set is judged whole with its shares here that are this user's, which
    // are then left as they are.
    const auto ofSet = [](const LeftStage& stage, const std::string& name) {
        return stage.isShare() && stage.name() == name;
    };
    const auto leftWithSet = [&](const Found& stage) {
        return stage.whole && std::any_of(left.begin(), left.end(), [&](const LeftStage& share) {
                   return ofSet(share, stage.stage->name());
               });
    };
    std::vector<bool> judged(left.size(), false);
    for (std::size_t l = 0; l < left.size(); ++l) {
        if (judged[l])
            continue;
        std::vector<const LeftStage*> stages{&left[l]};
        for (std::size_t other = l + 1; other < left.size(); ++other)
            if (left[l].isShare() && ofSet(left[other], left[l].name())) {
                judged[other] = true;
                stages.push_back(&left[other]);
            }
        std::vector<LeftStage::Own> ours;
        for (const Found& stage : found)
            if (stage.whole && ofSet(left[l], stage.stage->name())) {
                const auto f = std::find(folders.begin(), folders.end(), stage.folder) - folders.begin();
                LeftStage::Own share{static_cast<std::size_t>(f), whereOf(stage), {},
                                     stage.stage->mayHaveTakenAName(stage.part)};
                for (const Stage::Entry& entry : stage.part.entries)
                    share.names.insert(entry.name);
                ours.push_back(std::move(share));
            }
        LeftStage::leave(stages, ours, folders, halfIn);
    }
    found.erase(std::remove_if(found.begin(), found.end(), leftWithSet), found.end());
    for (Found& stage : found) {
        std::string why;
        if (!decisionOf(stage, found, stage.decision, why)) {
            error = whereOf(stage) + ": " + why + staysAfter(0);
            return false;
        }
    }
    // The shares of a set by their stage's name, which is the same in each of
    // its folders; every other share goes before a lead's, whose record stays
    // while a share of its set does.
    std::stable_partition(found.begin(), found.end(), [](const Found& f) { return !f.whole || !f.part.lead; });
    std::vector<std::vector<Found*>> sets;
    for (Found& stage : found) {
        auto set = std::find_if(sets.begin(), sets.end(), [&](const std::vector<Found*>& shares) {
            return stage.whole && shares.front()->whole && shares.front()->stage->name() == stage.stage->name();
        });
        if (set == sets.end())
            sets.push_back({&stage});
        else
            set->push_back(&stage);
    }
    for (const std::vector<Found*>& shares : sets)
        if (!mendSet(shares, folders, error))
            return false;
    return true;
}
