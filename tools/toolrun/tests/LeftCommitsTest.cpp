#include "toolrun/LeftCommits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/TestSupport.h"
#include "support/ScratchFolder.h"
#include "toolrun/CommitSteps.h"
#include "toolrun/OutputFiles.h"
#include "toolrun/Stage.h"
#include "toolrun/tests/KilledRun.h"
#include "toolrun/tests/SetOfFiles.h"

namespace {

namespace fs = std::filesystem;
using toolruntest::Contents;
using toolruntest::contentsOf;
using toolruntest::SetOfFiles;

const uid_t nobody = 65534;

// The user given, for the rest of a child's life; false where the child
// cannot become him.
bool become(uid_t user)
{
    return user == ::geteuid() || (::setgroups(0, nullptr) == 0 && ::setgid(user) == 0 && ::setuid(user) == 0);
}

// Each name under the folder, with its owner, its mode and what it holds.
std::map<std::string, std::string> treeOf(const fs::path& folder)
{
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat info;
        if (::lstat(entry.path().c_str(), &info) != 0)
            continue;
        tree[fs::relative(entry.path(), folder).string()] =
            std::to_string(info.st_uid) + " " + std::to_string(info.st_mode) + " " +
            (S_ISREG(info.st_mode) ? toolruntest::readFile(entry.path()) : std::string());
    }
    return tree;
}

// A file of somebody's put at a name by hand, as a rename puts it.
void putByHand(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path.string() + ".hand", std::ios::binary) << bytes;
    fs::rename(path.string() + ".hand", path);
}

std::string stageIn(const fs::path& folder)
{
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".vorn-commit-", 0) == 0)
            return entry.path().filename().string();
    return std::string();
}

// One user's commit killed at a step, in a folder all may write: another
// user's next run may read the stage's records (it is made 0711, its plan
// and part 0644), but not its new/ (0700); root can open any. Either way the
// stage is another user's, which no run of his mends: the run names it and
// leaves it as it is. It writes where it writes no name of the stage's set
// that may be half in; where it would, it writes nothing and says why, and
// where the stage's record cannot be read, as an earlier version made it,
// it writes nothing in that folder. The stage's owner's next run then finds
// it as it was and finishes or removes it as its run decided; where the
// other user wrote a name of its set meanwhile, it puts the set back, and
// that name keeps the other user's file.
TEST(LeftCommits, AStageOfAnotherUsersIsNamedAndLeftAsItIsAndTheRunGoesOn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make the stages of two users";
    struct Case {
        const char* title;
        uid_t maker;
        uid_t runner;
        mode_t folderMode;
        mode_t stageMode;  // 0: as its run made it
        const char* killedAt;
        int occurrence;
        bool decided;
        const char* written;  // by the other user's run
        const char* refused;  // why the other user's run writes nothing, after the file's path; nullptr: it writes
    };
    const char* const halfIn = ": a name of a set a killed run left half in: {} is another user's (user ";
    const char* const unread = ": another user's stage stands in its folder, {} (of user 0), whose record this "
                               "user cannot read";
    const Case cases[] = {
        {"root's stage, decided, one name taken", 0, nobody, 0777, 0, "take a name", 2, true, "next.txt", nullptr},
        {"root's stage opened to all but its new/", 0, nobody, 0777, 0755, "take a name", 2, true, "next.txt",
         nullptr},
        {"root's stage in a folder with the sticky bit", 0, nobody, 01777, 0, "take a name", 2, true, "next.txt",
         nullptr},
        {"root's stage, killed before its decision", 0, nobody, 0777, 0, "write the part", 1, false, "next.txt",
         nullptr},
        {"root's stage, killed before its decision, a name of its set written", 0, nobody, 0777, 0,
         "write the part", 1, false, "kept.txt", nullptr},
        {"another user's stage found by root", nobody, 0, 0777, 0, "take a name", 2, true, "next.txt", nullptr},
        {"root's stage, decided, none of its names taken, one written", 0, nobody, 0777, 0, "take a name", 1, true,
         "kept.txt", nullptr},
        {"root's stage, one name taken, another written", 0, nobody, 0777, 0, "take a name", 2, true, "kept.txt",
         halfIn},
        {"another user's stage found by root, one name taken, another written", nobody, 0, 0777, 0, "take a name",
         2, true, "kept.txt", halfIn},
        {"root's stage only its user may pass through, as an earlier version made it", 0, nobody, 0777, 0700,
         "take a name", 2, true, "next.txt", unread},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        testsupport::ScratchFolder scratch;
        ASSERT_FALSE(scratch.path.empty());
        ASSERT_EQ(::chmod(scratch.path.c_str(), 0755), 0);
        const SetOfFiles set = toolruntest::setIn(scratch.path, false);
        const fs::path& folder = set.folders[0];
        const auto plant = [&] {
            set.plant();
            ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
            for (const auto& file : set.before[0])
                ASSERT_EQ(::chown((folder / file.first).c_str(), c.maker, c.maker), 0);
        };
        const auto makersCommit = [&] {
            if (become(c.maker))
                set.commitAll();
        };
        plant();
        const std::vector<std::string> steps = toolruntest::runUntilKilled(0, makersCommit);
        ASSERT_EQ(steps.back(), "done");
        const int stop = toolruntest::indexOf(steps, c.killedAt, c.occurrence);
        ASSERT_GT(stop, 0);
        plant();
        toolruntest::runUntilKilled(stop, makersCommit);
        const std::string stage = stageIn(folder);
        ASSERT_FALSE(stage.empty());
        if (c.stageMode != 0) {
            ASSERT_EQ(::chmod((folder / stage).c_str(), c.stageMode), 0);
        }
        const Contents killed = contentsOf(folder);
        const std::map<std::string, std::string> stageTree = treeOf(folder / stage);

        const std::string next = (folder / c.written).string();
        const std::string said = platformtest::inChild([&]() -> std::string {
            if (!become(c.runner))
                return "skip";
            OutputFiles out;
            out.add(next, "next");
            std::string error;
            testing::internal::CaptureStderr();
            const bool committed = out.commit(error);
            return (committed ? "written\n" : "not written: " + error + "\n") + testing::internal::GetCapturedStderr();
        });
        if (said == "skip")
            GTEST_SKIP() << "the child cannot become another user";
        const std::string named =
            (folder / stage).string() + ": left as it is: it is another user's, and no run of this user's mends it\n";
        if (c.refused == nullptr) {
            EXPECT_EQ(said, "written\n" + named);
        } else {
            std::string refused = c.refused;
            refused.replace(refused.find("{}"), 2, (folder / stage).string());
            EXPECT_EQ(said.rfind("not written: " + next + refused, 0), 0u) << said;
            EXPECT_NE(said.find("; no file was written\n" + named), std::string::npos) << said;
        }
        Contents expected = killed;
        if (c.refused == nullptr)
            expected[c.written] = "next";
        EXPECT_EQ(contentsOf(folder), expected);
        EXPECT_EQ(treeOf(folder / stage), stageTree);
        const bool changedItsSet = c.refused == nullptr && set.after[0].count(c.written) != 0;

        if (c.stageMode != 0) {
            ASSERT_EQ(::chmod((folder / stage).c_str(), 0711), 0);
        }
        const std::string owners = platformtest::inChild([&]() -> std::string {
            if (!become(c.maker))
                return "cannot become the stage's owner";
            std::string error;
            std::string saidByOwner;
            return toolruntest::nextRunTakes(set, error, saidByOwner) ? std::string() : error;
        });
        EXPECT_EQ(owners, "");
        expected = c.decided && !changedItsSet ? set.after[0] : set.before[0];
        if (c.refused == nullptr)
            expected[c.written] = "next";
        EXPECT_EQ(contentsOf(folder), expected);
    }
}

// A folder of this user's at a stage's name is taken for a stage only where
// it holds a whole record the writer writes and no other user may write in
// it: one renamed there by another user (who may rename in a folder all may
// write, but not remove what lies in this user's own) is named, left as it
// is, and the run writes. From a stage of the writer's, only the names its
// record gives are removed, never what else lies in it; an empty folder loses
// nothing by going.
TEST(LeftCommits, AFolderAtAStageNameIsClearedOnlyOfWhatItsRecordNames)
{
    enum class Kind { noRecord, openToAll, recordWithOthers, empty };
    struct Case {
        const char* title;
        Kind kind;
        const char* said;  // after the folder's path
        std::vector<std::string> removed;
    };
    const Case cases[] = {
        {"a folder of new/, old/, a part of no form and notes", Kind::noRecord,
         ": left as it is: it holds no record of a commit, and may be somebody's\n", {}},
        {"a stage of the writer's that all may write in", Kind::openToAll,
         ": left as it is: others may write in it, and no run of this user's mends it\n", {}},
        {"a stage of the writer's holding files it did not make", Kind::recordWithOthers,
         ": what a killed run left there cannot all be removed, and stays\n",
         {"new/a.txt", "old/a.txt", "part", "old"}},
        {"an empty folder", Kind::empty, ": removed, an empty folder\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        testsupport::ScratchFolder scratch;
        ASSERT_FALSE(scratch.path.empty());
        const fs::path folder = fs::path(scratch.path) / "out";
        fs::create_directories(folder);
        const std::string name = Stage::freshName();
        const fs::path planted = folder / name;
        if (c.kind == Kind::noRecord) {
            fs::create_directories(planted / "new");
            fs::create_directories(planted / "old");
            std::ofstream(planted / "new" / "a.txt") << "a";
            std::ofstream(planted / "old" / "b.txt") << "b";
            std::ofstream(planted / "part") << "part of a plan";
            std::ofstream(planted / "notes.txt") << "notes";
        } else if (c.kind == Kind::empty) {
            fs::create_directories(planted);
        } else {
            const int at = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(at, 0);
            {
                Stage stage(at, name);
                int failure = 0;
                Stage::Part part;
                Stage::Entry entry;
                entry.name = "a.txt";
                std::ofstream(folder / "a.txt") << "old a";
                ASSERT_TRUE(stage.make({"a.txt"}, failure)) << failure;
                ASSERT_TRUE(stage.write("new a", entry, failure)) << failure;
                stage.keep(entry);
                part.entries.push_back(entry);
                ASSERT_TRUE(stage.writePart(part, failure)) << failure;
            }
            ::close(at);
            std::ofstream(planted / "new" / "b.txt") << "b";
            std::ofstream(planted / "notes.txt") << "notes";
            if (c.kind == Kind::openToAll) {
                ASSERT_EQ(::chmod(planted.c_str(), 0777), 0);
            }
        }
        const std::map<std::string, std::string> before = treeOf(planted);

        OutputFiles out;
        out.add((folder / "next.txt").string(), "next");
        std::string error;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(out.commit(error)) << error;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, planted.string() + c.said);
        EXPECT_EQ(toolruntest::readFile(folder / "next.txt"), "next");
        std::map<std::string, std::string> expected = before;
        for (const std::string& removed : c.removed)
            expected.erase(removed);
        if (c.kind == Kind::empty) {
            EXPECT_FALSE(fs::exists(planted));
        } else {
            EXPECT_EQ(treeOf(planted), expected);
        }
    }
}

// A stage an earlier version left has no plan: one with its part is known by
// the part and mended as its run decided; one killed before its part was
// written tells nothing of whose it is, and is named and left as it is.
TEST(LeftCommits, AStageWithoutAPlanIsMendedByItsPartAlone)
{
    struct Case {
        const char* title;
        const char* killedAt;
        int occurrence;
        bool finished;
    };
    const Case cases[] = {
        {"decided, one name taken", "take a name", 2, true},
        {"killed before its part was written", "write the part", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        testsupport::ScratchFolder scratch;
        ASSERT_FALSE(scratch.path.empty());
        const SetOfFiles set = toolruntest::setIn(scratch.path, false);
        const fs::path& folder = set.folders[0];
        const auto fullRun = [&] { set.commitAll(); };
        set.plant();
        const std::vector<std::string> steps = toolruntest::runUntilKilled(0, fullRun);
        set.plant();
        toolruntest::runUntilKilled(toolruntest::indexOf(steps, c.killedAt, c.occurrence), fullRun);
        const std::string stage = stageIn(folder);
        ASSERT_FALSE(stage.empty());
        ASSERT_TRUE(fs::remove(folder / stage / "plan"));
        const std::map<std::string, std::string> left = treeOf(folder / stage);
        std::string error;
        std::string said;
        EXPECT_TRUE(toolruntest::nextRunTakes(set, error, said)) << error;
        if (c.finished) {
            EXPECT_NE(said.find("finished the commit a killed run had begun"), std::string::npos) << said;
            EXPECT_EQ(contentsOf(folder), set.after[0]);
        } else {
            EXPECT_EQ(said, (folder / stage).string() +
                                ": left as it is: it holds no record of a commit, and may be somebody's\n");
            EXPECT_EQ(treeOf(folder / stage), left);
        }
    }
}

// What another user, or anybody, puts at the name of a set's stage in one of
// its folders, once that folder's share is gone, stands for no share of the
// set: the lead's record is not kept for it (and every later run told the set
// was finished again), nor does a follower's share take it for its lead's
// stage: it is a share whose lead's folder holds nothing of its set. The
// entry is left as it is.
TEST(LeftCommits, AnEntryAtTheStageNameOfASetStandsForNoShareOfIt)
{
    enum class Planted { anotherUsersFolder, file, folderWithoutRecord };
    struct Case {
        const char* title;
        Planted planted;
        bool inFollower;  // the lead's share is left, or the follower's
    };
    const Case cases[] = {
        {"another user's folder where the follower's share was", Planted::anotherUsersFolder, true},
        {"a file where the follower's share was", Planted::file, true},
        {"another user's folder where the lead's stage was", Planted::anotherUsersFolder, false},
        {"a file where the lead's stage was", Planted::file, false},
        {"a folder without a record where the lead's stage was", Planted::folderWithoutRecord, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        if (c.planted == Planted::anotherUsersFolder && ::geteuid() != 0)
            continue;  // only root can give a folder to another user
        for (const bool holdingBoth : {false, true}) {
            SCOPED_TRACE(holdingBoth ? "the next run holds both folders" : "the next run holds one folder");
            testsupport::ScratchFolder scratch;
            ASSERT_FALSE(scratch.path.empty());
            const SetOfFiles set = toolruntest::setIn(scratch.path, true);
            set.plant();
            const std::size_t follower = set.takenLast();
            const std::size_t lead = 1 - follower;
            const auto fullRun = [&] { set.commitAll(); };
            const std::vector<std::string> steps = toolruntest::runUntilKilled(0, fullRun);
            ASSERT_EQ(steps.back(), "done");
            set.plant();
            const std::size_t emptied = c.inFollower ? follower : lead;
            const std::size_t left = c.inFollower ? lead : follower;
            const auto runIn = [&](std::size_t only) {
                SetOfFiles one = set;
                one.folders = {set.folders[only]};
                std::string error;
                std::string said;
                EXPECT_TRUE(toolruntest::nextRunTakes(one, error, said)) << error;
            };
            const std::string stage = [&] {
                // Killed once the lead's names are taken: a run that holds the
                // lead's folder alone keeps its record for the follower's
                // share, which a run that holds that folder alone finishes.
                // Before the decision, a run that holds the lead's folder
                // alone keeps its record too: the lead's share goes by hand,
                // as a backup put back over its folder takes it.
                if (c.inFollower) {
                    const int leadNames = static_cast<int>(set.after[lead].size());
                    toolruntest::runUntilKilled(toolruntest::indexOf(steps, "take a name", leadNames + 1), fullRun);
                    runIn(lead);
                    runIn(follower);
                    return stageIn(set.folders[left]);
                }
                toolruntest::runUntilKilled(toolruntest::indexOf(steps, "decide"), fullRun);
                const std::string name = stageIn(set.folders[left]);
                fs::remove_all(set.folders[lead] / name);
                return name;
            }();
            ASSERT_FALSE(stage.empty());
            ASSERT_EQ(stageIn(set.folders[emptied]), "");
            const fs::path planted = set.folders[emptied] / stage;
            if (c.planted == Planted::file) {
                std::ofstream(planted) << "somebody's";
            } else {
                fs::create_directories(planted);
                std::ofstream(planted / "notes.txt") << "somebody's";
                if (c.planted == Planted::anotherUsersFolder) {
                    ASSERT_EQ(::chown(planted.c_str(), nobody, nobody), 0);
                }
            }
            const std::map<std::string, std::string> plantedTree =
                c.planted == Planted::file ? std::map<std::string, std::string>{} : treeOf(planted);

            SetOfFiles held = set;
            if (!holdingBoth)
                held.folders = {set.folders[left]};
            // A follower whose lead's share is gone, held or not, cannot
            // tell whether its set was decided: left.
            const bool leadUnseen = !c.inFollower;
            for (int run = 0; run < 2; ++run) {
                SCOPED_TRACE("run " + std::to_string(run + 1));
                std::string error;
                std::string said;
                // A follower whose lead is unseen may wait for files it
                // cannot tell whether its set gave: nothing is written over it.
                EXPECT_EQ(!leadUnseen, toolruntest::nextRunTakes(held, error, said)) << error;
                const char* first = leadUnseen     ? "left as the kill left it"
                                    : c.inFollower ? "removed, the record of a set a killed run had begun"
                                                   : "removed what a killed run left";
                const std::string told = said + error;
                EXPECT_EQ(run == 0 || leadUnseen, told.find(first) != std::string::npos) << told;
                EXPECT_EQ(told.find("kept, with what its run decided"), std::string::npos) << told;
                EXPECT_EQ(leadUnseen, told.find("the folder that leads its set, holds nothing of it any more") !=
                                          std::string::npos)
                    << told;
                EXPECT_EQ(holdingBoth, said.find(planted.string() + ": left as it is: ") != std::string::npos)
                    << said;
                EXPECT_EQ(leadUnseen, !stageIn(set.folders[left]).empty());
            }
            toolruntest::Contents expected = c.inFollower ? set.after[left] : set.before[left];
            if (leadUnseen)
                expected[stage] = "(folder)";
            EXPECT_EQ(toolruntest::contentsOf(set.folders[left]), expected);
            if (c.planted == Planted::file) {
                EXPECT_EQ(toolruntest::readFile(planted), "somebody's");
            } else {
                EXPECT_EQ(treeOf(planted), plantedTree);
            }
        }
    }
}

// A set decided, and killed with some of its names taken, meets at the next
// run a name that holds a file put there by hand since. The next run looks
// at every name before it takes any: the set is put back whole (each name
// holds what it held before it, or the file put there since), said so, and
// the run writes; or, where it cannot be put back whole either, nothing is
// changed, the run says why and writes nothing, every run after it alike,
// until the files are put right: then the set is finished. A run that holds
// one folder of a set across two changes neither, whichever holds the file
// by hand, and writes nothing; a run that holds both puts the set back whole.
TEST(LeftCommits, ASetThatCannotBeFinishedIsPutBackWholeOrLeftAsTheKillLeftIt)
{
    struct Hand {
        std::size_t folder;  // in the order of SetOfFiles::folders
        const char* name;
    };
    struct Case {
        const char* title;
        bool twoFolders;
        int takenBeforeKill;
        std::vector<Hand> byHand;
        std::size_t nextHoldsOnly;  // 7: the lead's folder, 8: the follower's; 0: all
        const char* keptReplaced;   // a name whose kept file in old/ is replaced by hand
        const char* said;           // said where put back or left, or the reason where not
    };
    const Case cases[] = {
        {"none taken, at a name that held nothing", false, 0, {{0, "fresh.txt"}}, 0, nullptr,
         "put back what the commit of a killed run had replaced, as {0}fresh.txt cannot take its file (another file "
         "stands at the name since the run began): of its 3 name(s), 2 hold what they held before it, and 1 a file "
         "put there since"},
        {"one taken, at a name that held a file", false, 1, {{0, "other.txt"}}, 0, nullptr,
         "put back what the commit of a killed run had replaced, as {0}other.txt cannot take"},
        {"two taken, at one taken and one not", false, 2, {{0, "kept.txt"}, {0, "other.txt"}}, 0, nullptr,
         "put back what the commit of a killed run had replaced, as {0}kept.txt cannot take its file (another file "
         "stands at the name since its run gave it its file): of its 3 name(s), 1 hold what they held before it, "
         "and 2 a file put there since"},
        {"two folders, in the share taken last", true, 1, {{9, "kept.txt"}}, 0, nullptr,
         "put back what the commit of a killed run had replaced, as {9}kept.txt cannot take"},
        {"two folders, the next run holding only the follower's", true, 0, {{8, "kept.txt"}}, 8, nullptr,
         "left as the kill left it: its set has a share in {7}, a folder this run does not hold"},
        {"two folders, the file by hand at the lead's new name, the next run holding only the follower's", true, 0,
         {{7, "fresh.txt"}}, 8, nullptr, "left as the kill left it: its set has a share in {7}, a folder"},
        {"two folders, the next run holding only the lead's", true, 0, {{8, "fresh.txt"}}, 7, nullptr,
         "left as the kill left it: its set has a share in {8}, a folder this run does not hold"},
        {"a kept file replaced in the stage", false, 2, {{0, "other.txt"}}, 0, "kept.txt",
         "; nor can what it replaced be put back: {0}kept.txt: the stage holds another file for it than its run "
         "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        testsupport::ScratchFolder scratch;
        ASSERT_FALSE(scratch.path.empty());
        const SetOfFiles set = toolruntest::setIn(scratch.path, c.twoFolders);
        set.plant();
        const std::size_t last = set.takenLast();
        // 7: the lead's folder, 8: the follower's, 9: the one taken last.
        const auto folderOf = [&](std::size_t f) { return f == 7 ? 1 - last : f == 8 ? last : f == 9 ? last : f; };
        const auto shown = [&](std::string text) {
            // A folder is named with its slash, as a run shows it, but where a
            // record names it, or where a run names it as not held.
            for (std::size_t at; (at = text.find('{')) != std::string::npos;) {
                const fs::path& folder = set.folders[folderOf(std::size_t(text[at + 1] - '0'))];
                const bool recorded = text[at + 1] == '7' || text.compare(at + 3, 2, ", ") == 0;
                text.replace(at, 3, recorded ? folder.string() : (folder / "").string());
            }
            return text;
        };
        const auto fullRun = [&] { set.commitAll(); };
        set.plant();
        const std::vector<std::string> steps = toolruntest::runUntilKilled(0, fullRun);
        ASSERT_EQ(steps.back(), "done");
        set.plant();
        toolruntest::runUntilKilled(toolruntest::indexOf(steps, "take a name", c.takenBeforeKill + 1), fullRun);
        std::vector<Contents> expected = set.before;
        for (const Hand& hand : c.byHand) {
            putByHand(set.folders[folderOf(hand.folder)] / hand.name, "by hand");
            expected[folderOf(hand.folder)][hand.name] = "by hand";
        }
        if (c.keptReplaced != nullptr) {
            const fs::path kept = set.folders[0] / stageIn(set.folders[0]) / "old" / c.keptReplaced;
            ASSERT_TRUE(fs::exists(kept));
            putByHand(kept, "old, but another file");
        }
        SetOfFiles held = set;
        if (c.nextHoldsOnly != 0) {
            held.folders = {set.folders[folderOf(c.nextHoldsOnly)]};
        }
        const bool putBack = std::string(c.said).rfind("put back", 0) == 0;
        const bool left = std::string(c.said).rfind("left", 0) == 0;
        std::vector<std::map<std::string, std::string>> trees;
        for (const fs::path& folder : set.folders)
            trees.push_back(treeOf(folder));
        for (int run = 0; run < (putBack ? 1 : 2); ++run) {
            SCOPED_TRACE("run " + std::to_string(run + 1));
            std::string error;
            std::string said;
            const bool taken = toolruntest::nextRunTakes(held, error, said);
            EXPECT_EQ(taken, putBack) << error;
            EXPECT_NE((putBack ? said : error).find(shown(c.said)), std::string::npos) << said << error;
            if (putBack) {
                EXPECT_EQ(set.now(), expected);
                continue;
            }
            if (!left) {
                EXPECT_NE(error.find("; it stays as it is until the files are put right; no file was written"),
                          std::string::npos)
                    << error;
            }
            for (std::size_t f = 0; f < set.folders.size(); ++f)
                EXPECT_EQ(treeOf(set.folders[f]), trees[f]);
        }
        if (putBack)
            continue;
        if (left) {
            std::string error;
            std::string said;
            EXPECT_TRUE(toolruntest::nextRunTakes(set, error, said)) << error;
            EXPECT_NE(said.find("put back what the commit of a killed run had replaced"), std::string::npos) << said;
            EXPECT_EQ(set.now(), expected);
            continue;
        }
        // Put right: the files put by hand go, and the kept one is the file
        // the name held.
        for (const Hand& hand : c.byHand)
            fs::remove(set.folders[folderOf(hand.folder)] / hand.name);
        if (c.keptReplaced != nullptr)
            fs::remove(set.folders[0] / stageIn(set.folders[0]) / "old" / c.keptReplaced);
        std::string error;
        std::string said;
        EXPECT_TRUE(toolruntest::nextRunTakes(held, error, said)) << error;
    }
}

// A set that cannot be finished, as a name of it holds a file put there by
// hand, is put back by a run that is itself killed at each step of the
// mend: the run after it puts the set back all the same.
TEST(LeftCommits, AKillWhileASetIsPutBackIsMendedByTheRunAfter)
{
    for (const bool twoFolders : {false, true}) {
        SCOPED_TRACE(twoFolders ? "two folders" : "one folder");
        testsupport::ScratchFolder scratch;
        ASSERT_FALSE(scratch.path.empty());
        const SetOfFiles set = toolruntest::setIn(scratch.path, twoFolders);
        set.plant();
        const std::size_t last = set.takenLast();
        const fs::path byHand = set.folders[last] / "kept.txt";
        const auto fullRun = [&] { set.commitAll(); };
        const auto mend = [&] {
            std::string error;
            std::string said;
            toolruntest::nextRunTakes(set, error, said);
        };
        set.plant();
        const int secondTake = toolruntest::indexOf(toolruntest::runUntilKilled(0, fullRun), "take a name", 2);
        ASSERT_GT(secondTake, 0);
        const auto killedWithAFileByHand = [&] {
            set.plant();
            toolruntest::runUntilKilled(secondTake, fullRun);
            putByHand(byHand, "by hand");
        };
        std::vector<Contents> expected = set.before;
        expected[last]["kept.txt"] = "by hand";
        killedWithAFileByHand();
        const std::vector<std::string> mendSteps = toolruntest::runUntilKilled(0, mend);
        ASSERT_EQ(mendSteps.back(), "done");
        ASSERT_GT(toolruntest::indexOf(mendSteps, "turn the decision back"), 0);
        for (int stop = 1; stop < static_cast<int>(mendSteps.size()); ++stop) {
            SCOPED_TRACE("mend killed at step " + std::to_string(stop) + " (" + mendSteps[stop - 1] + ")");
            killedWithAFileByHand();
            toolruntest::runUntilKilled(stop, mend);
            std::string error;
            std::string said;
            EXPECT_TRUE(toolruntest::nextRunTakes(set, error, said)) << error;
            EXPECT_EQ(set.now(), expected);
        }
    }
}

// The file put by hand during a commit, at the step given.
int handAt = 0;
fs::path handPath;

void putByHandAt(int count)
{
    if (count == handAt)
        putByHand(handPath, "by hand");
}

// A commit that saw a name refuse its file (one put there by hand as the
// commit went) was putting back what it had replaced when it was killed. A
// kept file that is not the one its run kept stops the next run before it
// puts back any name: the names and the stage stay as the kill left them.
TEST(LeftCommits, ASetBeingPutBackIsPutBackWholeOrLeftAsTheKillLeftIt)
{
    testsupport::ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    const SetOfFiles set = toolruntest::setIn(scratch.path, false);
    const fs::path& folder = set.folders[0];
    const auto fullRun = [&] { set.commitAll(); };
    set.plant();
    const std::vector<std::string> steps = toolruntest::runUntilKilled(0, fullRun);
    ASSERT_EQ(steps.back(), "done");
    // The names are taken in the order the set names them: the last, which
    // held a file, gets one by hand after the first two are taken.
    const std::string last = set.after[0].rbegin()->first;
    handPath = folder / last;
    handAt = toolruntest::indexOf(steps, "take a name", 2);
    toolruntest::atStep = putByHandAt;
    set.plant();
    const std::vector<std::string> refused = toolruntest::runUntilKilled(0, fullRun);
    const int firstPutBack = toolruntest::indexOf(refused, "turn the decision back") + 1;
    ASSERT_GT(firstPutBack, 1);
    set.plant();
    toolruntest::runUntilKilled(firstPutBack, fullRun);
    toolruntest::atStep = nullptr;
    const std::string stage = stageIn(folder);
    ASSERT_FALSE(stage.empty());
    ASSERT_TRUE(fs::exists(folder / stage / "back"));
    putByHand(folder / stage / "old" / "kept.txt", "old, but another file");
    const std::map<std::string, std::string> killed = treeOf(folder);

    std::string error;
    std::string said;
    EXPECT_FALSE(toolruntest::nextRunTakes(set, error, said));
    EXPECT_EQ(error, (folder / stage).string() +
                         ": a killed run was putting back what its failed commit replaced, and " +
                         (folder / "kept.txt").string() +
                         " cannot be: the stage holds another file for it than its run kept; it stays as it is "
                         "until the files are put right; no file was written");
    EXPECT_EQ(treeOf(folder), killed);
}

// Writes over the file at the name where it stands, so that it keeps its
// number on the device whatever the file system hands out.
void writeInPlace(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A name that took its file from a killed run's set holds other bytes since:
// another file put at the name, or the file written over where it stands,
// which keeps its number on the device. The set cannot be finished as it was
// decided, nor is the changed name's file taken for the run's: the next run
// puts the set back whole, the changed name keeping what it holds now, and
// says so. A commit that turned back and was killed while it put its names
// back leaves a changed name as it is alike.
TEST(LeftCommits, ANameThatHoldsOtherBytesSinceItTookItsFileKeepsThem)
{
    enum class Change { replaced, inPlace, byAnotherUser };
    struct Case {
        const char* title;
        bool turnedBack;      // killed while its refused commit put its names back
        int takenBeforeKill;  // where not turned back
        const char* name;
        Change change;
        const char* bytes;
    };
    const std::string forward = "put back what the commit of a killed run had replaced, as {}";
    const std::string sinceGiven = " cannot take its file (another file stands at the name since its run gave it "
                                   "its file): of its 3 name(s), 2 hold what they held before it, and 1 a file put "
                                   "there since";
    const std::string back = "put back what the failed commit of a killed run had replaced: of its 3 name(s), 1 "
                             "hold what they held before it, and 2 a file put there since";
    const Case cases[] = {
        {"one taken, that held nothing, replaced", false, 1, "fresh.txt", Change::replaced, "by hand"},
        {"two taken, one written over in place", false, 2, "kept.txt", Change::inPlace, "my own notes"},
        {"two taken, one written over at its size", false, 2, "kept.txt", Change::inPlace, "NEW"},
        {"all three taken, one written over in place", false, 3, "other.txt", Change::inPlace, "my own notes"},
        {"one taken, replaced by another user", false, 1, "fresh.txt", Change::byAnotherUser, "another user's"},
        {"being put back, a name that held nothing written over", true, 0, "fresh.txt", Change::inPlace,
         "my own notes"},
        {"being put back, a name that held a file written over", true, 0, "kept.txt", Change::inPlace,
         "my own notes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        if (c.change == Change::byAnotherUser && ::geteuid() != 0)
            continue;  // only root can be another user
        testsupport::ScratchFolder scratch;
        ASSERT_FALSE(scratch.path.empty());
        ASSERT_EQ(::chmod(scratch.path.c_str(), 0755), 0);
        const SetOfFiles set = toolruntest::setIn(scratch.path, false);
        const fs::path& folder = set.folders[0];
        const fs::path changed = folder / c.name;
        const auto fullRun = [&] { set.commitAll(); };
        set.plant();
        ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
        std::vector<std::string> steps = toolruntest::runUntilKilled(0, fullRun);
        ASSERT_EQ(steps.back(), "done");
        std::vector<Contents> expected = set.before;
        int stop = toolruntest::indexOf(steps, "take a name", c.takenBeforeKill) + 1;
        if (c.turnedBack) {
            // The last name, which held a file, gets one by hand before it is
            // taken, after the two before it are.
            handPath = folder / set.after[0].rbegin()->first;
            handAt = toolruntest::indexOf(steps, "take a name", 2);
            toolruntest::atStep = putByHandAt;
            set.plant();
            steps = toolruntest::runUntilKilled(0, fullRun);
            stop = toolruntest::indexOf(steps, "turn the decision back") + 1;
            expected[0][handPath.filename().string()] = "by hand";
        }
        set.plant();
        toolruntest::runUntilKilled(stop, fullRun);
        toolruntest::atStep = nullptr;
        ASSERT_EQ(toolruntest::readFile(changed), set.after[0].at(c.name));
        if (c.change == Change::replaced) {
            putByHand(changed, c.bytes);
        } else if (c.change == Change::inPlace) {
            writeInPlace(changed, c.bytes);
        } else {
            const std::string result = platformtest::inChild([&]() -> std::string {
                if (!become(nobody))
                    return "cannot become another user";
                putByHand(changed, c.bytes);
                return std::string();
            });
            ASSERT_EQ(result, "");
        }
        expected[0][c.name] = c.bytes;

        std::string error;
        std::string said;
        EXPECT_TRUE(toolruntest::nextRunTakes(set, error, said)) << error;
        std::string wanted = c.turnedBack ? back : forward + c.name + sinceGiven;
        const std::size_t at = wanted.find("{}");
        if (at != std::string::npos)
            wanted.replace(at, 2, folder.string() + "/");
        EXPECT_NE(said.find(wanted), std::string::npos) << said;
        EXPECT_EQ(set.now(), expected);
    }
}

// A mend that has changed names when a name refuses its file (one put there
// after every name was looked at) says how many it changed, not that the set
// stays as it is, and advises nothing that would lose the kept files: the
// run after it puts the set back whole.
int takesSeen = 0;
fs::path refusedAt;

void putByHandAtTheSecondTake(const char* step)
{
    if (std::string(step) == "take a name" && ++takesSeen == 2)
        putByHand(refusedAt, "by hand");
}

TEST(LeftCommits, AMendThatStopsAfterChangingNamesSaysWhatItChanged)
{
    testsupport::ScratchFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    SetOfFiles set;
    set.folders = {fs::path(scratch.path) / "out"};
    // Taken in this order: the second held nothing, so a file put there
    // refuses its rename.
    set.before = {{{"a.txt", "old a"}}};
    set.after = {{{"a.txt", "new a"}, {"b.txt", "new b"}}};
    const int firstTake = set.firstTake();
    ASSERT_GT(firstTake, 0);
    set.plant();
    toolruntest::runUntilKilled(firstTake, [&] { set.commitAll(); });
    const std::string stage = (set.folders[0] / stageIn(set.folders[0])).string();
    refusedAt = set.folders[0] / "b.txt";
    takesSeen = 0;
    CommitSteps::setHook(putByHandAtTheSecondTake);
    std::string error;
    std::string said;
    const bool taken = toolruntest::nextRunTakes(set, error, said);
    CommitSteps::setHook(nullptr);
    EXPECT_FALSE(taken);
    EXPECT_EQ(error, stage + ": a killed run had decided its files were whole and was giving them their names, and " +
                         refusedAt.string() +
                         " cannot take its file: File exists; 1 of its names were changed before that, and the stage "
                         "stays for the next run to go on from there; no file was written");
    EXPECT_EQ(set.now(),
              (std::vector<Contents>{{{"a.txt", "new a"}, {"b.txt", "by hand"}, {stageIn(set.folders[0]), "(folder)"}}}));

    EXPECT_TRUE(toolruntest::nextRunTakes(set, error, said)) << error;
    EXPECT_NE(said.find("put back what the commit of a killed run had replaced, as " + refusedAt.string() +
                        " cannot take its file (another file stands at the name since the run began)"),
              std::string::npos)
        << said;
    EXPECT_EQ(set.now(), (std::vector<Contents>{{{"a.txt", "old a"}, {"b.txt", "by hand"}}}));
}

} // namespace
