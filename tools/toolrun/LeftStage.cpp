/*
 * Reads what the record of a stage that this user's runs cannot mend says, then judges it together
 * with the other stages of its set. The constructor turns the record into two flags, one for a
 * stage that may have given a name its file and one for a stage where that cannot be told. Later,
 * leave takes such stages along with this user's own shares and changes nothing on disk. It logs a
 * line for each stage and share, and where either flag or an own share shows the set may be half
 * in, it appends to halfIn the names the run must keep off.
 */
#include "toolrun/LeftStage.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

#include "foundation/Log.h"
#include "toolrun/HeldFolder.h"
#include "toolrun/ToolRun.h"

namespace {

// Looks at the entry itself and not at what a link there points to, so a link is put down to the
// user who owns the link. Where the look fails, a general phrase stands in, and the message can
// still be built.
std::string ownerOf(const HeldFolder& folder, const std::string& name)
{
    struct stat info;
    return ::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
               ? "user " + std::to_string(static_cast<unsigned long>(info.st_uid))
               : std::string("its owner");
}

// A path as a shell command takes it, followed as it stands: quoted where
// it holds anything but the characters no shell gives a meaning (a blank
// would split it, a "$" or ";" would do worse).
std::string commandWord(const std::string& path)
{
    // The test for empty comes first because all_of holds for an empty range: an empty path would
    // otherwise pass as plain and vanish from the command, where quoting gives it as ''.
    const bool plain = !path.empty() && std::all_of(path.begin(), path.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("_./@%+=:,-").find(c) != std::string_view::npos;
    });
    if (plain)
        return path;
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote in the path closes the quoted part,
    // adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (const char c : path)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

LeftStage::LeftStage(std::size_t folder, const HeldFolder& held, const std::string& name, Stage::Opened opened)
    : folder(folder), stageName(name), open(opened == Stage::Opened::openToOthers)
{
    using Record = StageFolder::Record;
    Stage::Decision decision = Stage::Decision::none;
    record = StageFolder::readPartOf(held.get(), name, part, decision);
    // A record that was not read whole still leaves the question open where a decision was found
    // beside it, since names may have been given their files after that decision. A damaged record
    // with no decision is not unknown.
    unknown = record == Record::unreadable || (record != Record::read && decision != Stage::Decision::none);
    // Asked only where the record was read, as the answer is worked out from the entries in part.
    // For any other record taken stays false, and unknown alone carries the doubt.
    taken = record == Record::read && Stage(held.get(), name).mayHaveTakenAName(part);
}

// Works in two passes: every stage and share is logged first, whatever the verdict, and halfIn is
// filled only afterwards. Entries are appended, so those already there for other sets stay. The
// folder number in each stage and share must be an index into folders.
void LeftStage::leave(const std::vector<const LeftStage*>& stages, const std::vector<Own>& ours,
                      const std::vector<HeldFolder*>& folders, std::vector<LeftCommits::HalfIn>& halfIn)
{
    using Record = StageFolder::Record;
    const auto shownOf = [&](const LeftStage& left) {
        return LeftCommits::shownIn(*folders[left.folder], left.stageName);
    };
    // Those others may write in, as a command takes them and as words name
    // them.
    std::vector<std::string> openStages;
    for (const LeftStage* left : stages)
        if (left->open)
            openStages.push_back(shownOf(*left));
    const std::size_t opened = openStages.size();
    std::string openList;
    std::string openSaid;
    // Builds both lists in one pass: stages a, b and c give "a b c" for the command and "a, b and
    // c" for the sentence.
    for (std::size_t o = 0; o < opened; ++o) {
        openList += (o == 0 ? "" : " ") + commandWord(openStages[o]);
        openSaid += (o == 0 ? "" : o + 1 == opened ? " and " : ", ") + openStages[o];
    }
    const std::string them = opened == 1 ? "it" : "them";
    // With no open stage this command would name nothing, so each use below stands behind a test
    // that at least one stage is open.
    const std::string closeAll = "close " + them + " (chmod -R go-w " + openList + ")";
    // A set whose stages are not all one user's, as its run made them, is
    // finished by no user's run, whatever is closed.
    const bool oneOwner = (opened == 0 && ours.empty()) || opened == stages.size();
    // One share is enough: a single stage that took a name, or cannot tell, makes the whole set
    // count as half in, even where its other shares took nothing.
    const bool setHalfIn =
        std::any_of(stages.begin(), stages.end(), [](const LeftStage* left) { return left->taken || left->unknown; }) ||
        std::any_of(ours.begin(), ours.end(), [](const Own& share) { return share.mayHaveTakenAName; });

    for (const LeftStage* left : stages) {
        std::string said =
            !left->open   ? "it is another user's, and no run of this user's mends it" +
                              (opened == 0 ? std::string()
                                           : "; others may write in " + openSaid + " of its set: where only a copy, "
                                             "or a disk that keeps no modes, opened " + them + ", " + closeAll)
            : opened == 1 ? "others may write in it, and no run mends it until it is closed to them: where only a "
                            "copy, or a disk that keeps no modes, opened it, " +
                                closeAll + (oneOwner ? ", and the next run mends it" : "")
                          : "others may write in it and in the other stages of its set, and no run mends it until "
                            "they are closed to them: where only a copy, or a disk that keeps no modes, opened them, " +
                                closeAll + (oneOwner ? ", and the next run mends the set" : "");
        // The order of these tests matters. A damaged record beside a decision has set unknown,
        // and so setHalfIn, which is why the first branch can say that no decision is held. The
        // last branch is reached only by an open stage whose record was read and which took no
        // name itself, so the doubt comes from another share. Another user's stage gets words
        // added only by the first branch.
        if (left->record == Record::damaged && !setHalfIn)
            said += "; its record of a set is damaged or unfinished, and it holds no decision: no name took a file of "
                    "that set";
        else if (left->open && left->record == Record::none && !left->unknown)
            said += "; it holds no record of its set: its killed run had given all of that set's names their files, or "
                    "none, and nothing of it is half in";
        else if (left->open && !setHalfIn)
            said += "; none of its names holds a file of its set, and a run that writes one of them before it is "
                    "mended drops that set";
        else if (left->open && left->taken)
            said += "; it may have given names of its set their files, and no run writes those until then";
        else if (left->open && left->record != Record::read)
            said += "; which names of its set took their files cannot be told, and no run writes in this folder while "
                    "it stands";
        else if (left->open)
            said += "; another folder of its set may hold files of it, and no run writes a name of that set until "
                    "then";
        zel::Log::say(ToolRun::prefix(), shownOf(*left), ": left as it is: ", said);
    }
    for (const Own& share : ours)
        zel::Log::say(ToolRun::prefix(), share.shown,
                      ": left as the kill left it: another stage of its set, in a folder this run holds, is one no run "
                      "of this user's mends",
                      opened == 0 ? std::string()
                                  : ": others may write in " + openSaid + "; where only a copy, or a disk that keeps "
                                    "no modes, opened " + them + ", " + closeAll +
                                    (oneOwner ? ", and the next run mends the set" : ""));
    // Returning here leaves halfIn without an entry for this set, which is what lets the run write
    // its names.
    if (!setHalfIn)
        return;

    // What the run ends with where it would write a name of the set: every
    // stage of it to close.
    std::string why = "a name of a set a killed run had begun to give its files: ";
    if (opened > 0)
        why += "others may write in " + openSaid + ", and no run writes its names until " +
               (opened == 1 ? "it is" : "they are") +
               " closed to them: where only a copy, or a disk that keeps no modes, opened " + them + ", " + closeAll +
               (oneOwner ? ", and the next run finishes it" : "");
    // The text so far ends in a blank only where no open stage was named, so the first stage added
    // then follows the colon directly; after anything else a semicolon parts them.
    for (const LeftStage* left : stages)
        if (!left->open)
            why += std::string(why.back() == ' ' ? "" : "; ") + shownOf(*left) + " is another user's (" +
                   ownerOf(*folders[left->folder], left->stageName) + "), and no run of this user's writes its names" +
                   (oneOwner ? ": a run of that user's finishes it"
                             : ", nor a run of that user's while other stages of the set are this user's: no run "
                               "finishes it until its stages are one user's, as its run made them");
    // The names of an own share are known, so only they are barred and the rest of its folder
    // stays free to write.
    for (const Own& share : ours)
        halfIn.push_back({share.folder, share.names, false, why});
    for (const LeftStage* left : stages) {
        // One whose names cannot be told keeps the run from its whole folder.
        LeftCommits::HalfIn in{left->folder, {}, left->record != Record::read, why};
        for (const Stage::Entry& entry : left->part.entries)
            in.names.insert(entry.name);
        // A folder barred as a whole needs its own reason, since the run may be stopped at a name
        // that has nothing to do with the set. The set's reason is added after it only where the
        // set has more than this one stage.
        if (in.everyName) {
            const std::string stage = shownOf(*left);
            const std::string owner = ownerOf(*folders[left->folder], left->stageName);
            const std::string who = left->open ? "its owner (" + owner + ")" : std::string("that user");
            const std::string what = left->open ? "others may write in " + stage +
                                                      ", a folder at a stage's name in its folder"
                                                : "another user's folder stands at a stage's name in its folder, " +
                                                      stage + " (of " + owner + ")";
            in.why = left->record == Record::unreadable
                         ? what +
                               ", whose record this user cannot read: it may be a stage whose killed run had begun to "
                               "give this name its file, or a folder put there that no run made; no run of this "
                               "user's writes in that folder while it stands: a run of " +
                               (left->open ? "its owner's" : std::string("that user's")) +
                               " finishes or removes a stage of its own, and " + who +
                               " or an administrator can remove any other"
                         : what +
                               ", whose set was decided but whose record of it is damaged: whether its killed run had "
                               "given this name its file cannot be told, and no run writes in that folder while it "
                               "stands: " +
                               who + " or an administrator can put its files right and remove it";
            if (stages.size() + ours.size() > 1)
                in.why += "; " + why;
        }
        halfIn.push_back(std::move(in));
    }
}

