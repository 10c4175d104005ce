#include "toolrun/LeftCommits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "support/ScratchFolder.h"
#include "toolrun/OutputFiles.h"
#include "toolrun/tests/KilledRun.h"
#include "toolrun/tests/ModelessDisk.h"
#include "toolrun/tests/MovedTrees.h"
#include "toolrun/tests/SetOfFiles.h"

// A set across two folders, killed once its decision is made and one of its
// names has taken its file, meets its next run somewhere else than where it
// was made: its tree copied or moved, its disk one that keeps no modes, or
// back on another device. Each run ends the set whole new and leaves no
// stage, and a run after it finds nothing to mend. Only a folder copied
// alone, without the rest of its set, is left for a run that holds it all.
namespace {

namespace fs = std::filesystem;
using toolruntest::copiedOver;
using toolruntest::expectFinishedOnce;
using toolruntest::holdsAStage;
using toolruntest::killHalfIn;
using toolruntest::SetOfFiles;
using toolruntest::setUnder;

// A set across two folders of a tree, and a place beside it for a copy or
// a move.
struct Trees {
    testsupport::ScratchFolder scratch;
    fs::path tree = fs::path(scratch.path) / "tree";
    fs::path other = fs::path(scratch.path) / "other";
    SetOfFiles set = toolruntest::setIn(tree, true);
};

TEST(LeftCommitsMoved, ADecidedSetIsFinishedOnceInEachCopyOfItsTree)
{
    enum class Then { copyRunsLast, copyRunsFirst, moved };
    struct Case {
        const char* title;
        Then then;
    };
    const Case cases[] = {
        {"the tree copied, the original's run first", Then::copyRunsLast},
        {"the tree copied, the copy's run first", Then::copyRunsFirst},
        {"the tree moved", Then::moved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const Trees trees;
        ASSERT_FALSE(trees.scratch.path.empty());
        const SetOfFiles& set = trees.set;
        killHalfIn(set);
        if (c.then == Then::moved) {
            fs::rename(trees.tree, trees.other);
            expectFinishedOnce(setUnder(set, trees.tree, trees.other));
            continue;
        }
        ASSERT_TRUE(copiedOver(trees.tree, trees.other));
        const SetOfFiles copy = setUnder(set, trees.tree, trees.other);
        expectFinishedOnce(c.then == Then::copyRunsFirst ? copy : set);
        expectFinishedOnce(c.then == Then::copyRunsFirst ? set : copy);
    }
}

// Where every file shows the mount's owner, a stage is known by its record
// alone: a disk mounted as another user's shows the run's own stage as his,
// open to all or closed to all but him, as a desktop mount (umask=022)
// shows it to a run of root's.
TEST(LeftCommitsMoved, ADecidedSetIsFinishedOnADiskWithoutModesAndBackOnAnotherDevice)
{
    struct Case {
        const char* title;
        bool comesBack;
        uid_t owner;
        mode_t shown;
    };
    const Case cases[] = {
        {"the disk as it was", false, 0, 0777},
        {"the disk back on another device", true, 0, 0777},
        {"the disk mounted as another user's", false, 65534, 0777},
        {"the disk mounted as another user's, closed to others", false, 65534, 0755},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const bool comesBack = c.comesBack;
        testsupport::ScratchFolder scratch;
        ASSERT_FALSE(scratch.path.empty());
        toolruntest::ModelessDisk disk(scratch.path, c.owner, c.shown);
        std::string why;
        if (!disk.mount(why))
            GTEST_SKIP() << why;
        const SetOfFiles set = toolruntest::setIn(disk.root(), true);
        killHalfIn(set);
        struct stat info;
        ASSERT_EQ(::stat(set.folders[0].c_str(), &info), 0);
        ASSERT_EQ(info.st_mode & 0777, c.shown) << "the disk shows the modes it is given";
        ASSERT_EQ(info.st_uid, c.owner);
        if (comesBack && !disk.comeBackElsewhere(why))
            GTEST_SKIP() << why;
        expectFinishedOnce(set);
    }
}

// A kill at any step of a commit, or of the mend after it, and then the
// tree moved: the next run there ends the set whole old or whole new and
// leaves no stage. The lead's stage does not wait for followers at the
// paths it recorded, where nothing stands any more, and says nothing untrue
// of them.
TEST(LeftCommitsMoved, AKillAtAnyStepAndTheTreeMovedLeavesNoStage)
{
    const Trees trees;
    ASSERT_FALSE(trees.scratch.path.empty());
    const SetOfFiles& set = trees.set;
    const SetOfFiles moved = setUnder(set, trees.tree, trees.other);
    const auto fullRun = [&] { set.commitAll(); };
    const auto mendMoved = [&] { toolruntest::nextRun(moved); };
    set.plant();
    const std::vector<std::string> steps = toolruntest::runUntilKilled(0, fullRun);
    ASSERT_EQ(steps.back(), "done");
    const int decided = toolruntest::indexOf(steps, "decide");
    const int firstTake = toolruntest::indexOf(steps, "take a name");
    ASSERT_GT(decided, 0);
    set.plant();
    toolruntest::runUntilKilled(firstTake + 1, fullRun);
    fs::rename(trees.tree, trees.other);
    const std::vector<std::string> mendSteps = toolruntest::runUntilKilled(0, mendMoved);
    fs::rename(trees.other, trees.tree);
    ASSERT_EQ(mendSteps.back(), "done");

    for (const bool killMend : {false, true}) {
        const std::vector<std::string>& walked = killMend ? mendSteps : steps;
        for (int stop = 1; stop < static_cast<int>(walked.size()); ++stop) {
            SCOPED_TRACE(std::string(killMend ? "the mend in the moved tree" : "the commit") + " killed at step " +
                         std::to_string(stop) + " (" + walked[stop - 1] + ")");
            set.plant();
            if (killMend) {
                toolruntest::runUntilKilled(firstTake + 1, fullRun);
                fs::rename(trees.tree, trees.other);
                toolruntest::runUntilKilled(stop, mendMoved);
            } else {
                toolruntest::runUntilKilled(stop, fullRun);
                fs::rename(trees.tree, trees.other);
            }
            for (int run = 0; run < 2; ++run) {
                SCOPED_TRACE("run " + std::to_string(run + 1));
                std::string error;
                std::string said;
                EXPECT_TRUE(toolruntest::nextRunTakes(moved, error, said)) << error;
                EXPECT_EQ(said.find("kept, with what its run decided"), std::string::npos) << said;
                EXPECT_EQ(said.find("left as the kill left it"), std::string::npos) << said;
                if (run > 0) {
                    EXPECT_EQ(said, "");
                }
                EXPECT_EQ(moved.now(), !killMend && stop <= decided ? set.before : set.after);
                for (const fs::path& folder : moved.folders)
                    EXPECT_FALSE(holdsAStage(folder)) << folder;
            }
            // Back where the folders' locks keep their order.
            fs::rename(trees.other, trees.tree);
        }
    }
}

// One folder of a set killed half in is copied alone into another tree,
// beside a folder of that tree's own. A run there holds both folders, but
// the set's other share is in the first tree: it writes nothing over a
// share that still waits for its files, and says what to do. Once the first
// tree's run has finished the set and its lead's stage is gone, a copied
// share that took a name, or leads, is finished as decided; a copied
// follower that took none cannot tell whether its set was ever decided, and
// stays refused until it is removed by hand.
TEST(LeftCommitsMoved, AFolderOfAHalfInSetCopiedAloneIsWrittenOverByNoRun)
{
    struct Case {
        const char* title;
        bool copyLead;
        int leadTaken;  // names taken before the kill, the lead's first
        int followerTaken;
        bool finishedLater;
    };
    const Case cases[] = {
        {"the lead's folder copied with 1 of its names taken", true, 1, 0, true},
        {"the follower's folder copied before it took a name", false, 1, 0, false},
        {"the follower's folder copied with 1 of its names taken", false, -1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const Trees trees;
        ASSERT_FALSE(trees.scratch.path.empty());
        const SetOfFiles& set = trees.set;
        const SetOfFiles install = toolruntest::setIn(trees.other, true);
        install.plant();
        set.plant();
        const auto fullRun = [&] { set.commitAll(); };
        const std::vector<std::string> steps = toolruntest::runUntilKilled(0, fullRun);
        ASSERT_EQ(steps.back(), "done");
        // Every one of the lead's names is taken before the follower's
        // first (-1).
        const std::size_t lead = 1 - set.takenLast();
        const int taken = (c.leadTaken < 0 ? static_cast<int>(set.after[lead].size()) : c.leadTaken) + c.followerTaken;
        set.plant();
        toolruntest::runUntilKilled(toolruntest::indexOf(steps, "take a name", taken + 1), fullRun);
        const std::size_t copied = c.copyLead ? lead : 1 - lead;
        ASSERT_TRUE(copiedOver(set.folders[copied], install.folders[copied]));
        const std::vector<toolruntest::Contents> copiedAsKilled = install.now();
        // Once the first tree's run is done, its lead's folder holds nothing
        // of the set, and no run there can finish this share.
        const auto refused = [&](const char* when, bool leadGone) {
            SCOPED_TRACE(when);
            std::string error;
            std::string said;
            EXPECT_FALSE(toolruntest::nextRunTakes(install, error, said));
            EXPECT_NE(error.find(leadGone ? ": left as the kill left it: " + set.folders[1 - copied].string() +
                                                ", the folder that leads its set, holds nothing of it any more, and "
                                                "names here still wait for their files"
                                          : ": left as the kill left it: its set has a share in " +
                                                set.folders[1 - copied].string() +
                                                ", a folder this run does not hold, and names here still wait for "
                                                "their files"),
                      std::string::npos)
                << error;
            EXPECT_NE(error.find("remove " + (install.folders[copied] / "").string()), std::string::npos) << error;
            EXPECT_NE(error.find(" by hand: its names then keep what they hold; no file was written"),
                      std::string::npos)
                << error;
            EXPECT_EQ(install.now(), copiedAsKilled);
        };
        refused("before the first tree's run", false);
        refused("again", false);
        expectFinishedOnce(set);
        if (!c.finishedLater) {
            refused("after the first tree's run", true);
            continue;
        }
        std::string error;
        std::string said;
        EXPECT_TRUE(toolruntest::nextRunTakes(install, error, said)) << error;
        EXPECT_NE(said.find("finished the commit a killed run had begun"), std::string::npos) << said;
        EXPECT_EQ(install.now()[copied], set.after[copied]);
        EXPECT_FALSE(holdsAStage(install.folders[copied]));
    }
}

// A lead's stage marked settled speaks for the names of the tree it was
// marked in. Copied alone over another copy of the tree, whose follower
// still waits for its files, or planted there by hand, it must not end the
// set with those names unchanged: the run finishes the set as decided.
TEST(LeftCommitsMoved, ASettledMarkFromElsewhereDropsNoShareThatWaits)
{
    enum class Mark { leadCopiedFromSettledTree, planted };
    struct Case {
        const char* title;
        Mark mark;
    };
    const Case cases[] = {
        {"the lead's folder copied from a tree whose mend was killed once settled", Mark::leadCopiedFromSettledTree},
        {"the mark planted in the lead's stage", Mark::planted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const Trees trees;
        ASSERT_FALSE(trees.scratch.path.empty());
        const SetOfFiles& set = trees.set;
        const SetOfFiles copy = setUnder(set, trees.tree, trees.other);
        const auto mendTree = [&] { toolruntest::nextRun(set); };
        killHalfIn(set);
        const std::vector<std::string> mendSteps = toolruntest::runUntilKilled(0, mendTree);
        ASSERT_EQ(mendSteps.back(), "done");
        const int settled = toolruntest::indexOf(mendSteps, "settle the set");
        ASSERT_GT(settled, 0);
        killHalfIn(set);
        ASSERT_TRUE(copiedOver(trees.tree, trees.other));
        // The lead holds the stage's decision.
        std::size_t lead = set.folders.size();
        fs::path leadStage;
        for (std::size_t f = 0; f < copy.folders.size(); ++f)
            for (const auto& entry : fs::directory_iterator(copy.folders[f]))
                if (holdsAStage(copy.folders[f]) && fs::exists(entry.path() / "forward")) {
                    lead = f;
                    leadStage = entry.path();
                }
        ASSERT_LT(lead, set.folders.size());
        if (c.mark == Mark::planted) {
            std::ofstream(leadStage / "settled").flush();
        } else {
            toolruntest::runUntilKilled(settled + 1, mendTree);
            ASSERT_TRUE(fs::exists(set.folders[lead] / leadStage.filename() / "settled"));
            ASSERT_TRUE(copiedOver(set.folders[lead], copy.folders[lead]));
        }
        ASSERT_NE(copy.now()[1 - lead], set.after[1 - lead]);
        expectFinishedOnce(copy);
    }
}

// A folder copied alone once its share had taken every name is done: the
// run there goes on and writes over those names. Its next run finds the
// share's stage still there, its names holding that run's files, and none
// waiting for its set's: it must not be refused as if they did.
TEST(LeftCommitsMoved, ACopiedShareDoneAndWrittenOverIsNotRefused)
{
    const Trees trees;
    ASSERT_FALSE(trees.scratch.path.empty());
    const SetOfFiles& set = trees.set;
    const SetOfFiles install = toolruntest::setIn(trees.other, true);
    install.plant();
    set.plant();
    const auto fullRun = [&] { set.commitAll(); };
    const std::vector<std::string> steps = toolruntest::runUntilKilled(0, fullRun);
    ASSERT_EQ(steps.back(), "done");
    set.plant();
    // Every name of both shares taken, the set not yet settled.
    toolruntest::runUntilKilled(toolruntest::indexOf(steps, "settle the set"), fullRun);
    for (std::size_t f = 0; f < set.folders.size(); ++f)
        ASSERT_EQ(toolruntest::readFile(set.folders[f] / "fresh.txt"), set.after[f].at("fresh.txt"));
    const std::size_t follower = set.takenLast();
    ASSERT_TRUE(copiedOver(set.folders[follower], install.folders[follower]));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        OutputFiles over;
        over.add((install.folders[follower] / "kept.txt").string(), "mine " + std::to_string(run));
        std::string error;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(over.commit(error)) << error;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find("still wait"), std::string::npos) << said;
        EXPECT_EQ(toolruntest::readFile(install.folders[follower] / "kept.txt"), "mine " + std::to_string(run));
    }
    // With the first tree's set finished, nothing there can finish or put
    // back this share, and none of its names waits: its stage goes.
    expectFinishedOnce(set);
    std::string error;
    std::string said;
    EXPECT_TRUE(toolruntest::nextRunTakes(install, error, said)) << error;
    EXPECT_NE(said.find("no name here waits for its file, and no run can put its set back: its names keep what they "
                        "hold"),
              std::string::npos)
        << said;
    EXPECT_FALSE(holdsAStage(install.folders[follower]));
    EXPECT_EQ(toolruntest::readFile(install.folders[follower] / "kept.txt"), "mine 1");
}

// A follower's folder copied alone once it took a name; the first tree's
// run is killed as it removes its lead's stage, whose decision goes first.
// The copy's lead at its recorded path then shows no decision, yet the copy
// took a name: it is finished as decided, not removed as never decided.
TEST(LeftCommitsMoved, ACopiedFollowerIsFinishedWhileItsLeadIsBeingRemoved)
{
    const Trees trees;
    ASSERT_FALSE(trees.scratch.path.empty());
    const SetOfFiles& set = trees.set;
    const SetOfFiles install = toolruntest::setIn(trees.other, true);
    install.plant();
    set.plant();
    const auto fullRun = [&] { set.commitAll(); };
    const auto mendTree = [&] { toolruntest::nextRun(set); };
    const std::vector<std::string> steps = toolruntest::runUntilKilled(0, fullRun);
    ASSERT_EQ(steps.back(), "done");
    const std::size_t lead = 1 - set.takenLast();
    const int followerFirstTake =
        toolruntest::indexOf(steps, "take a name", static_cast<int>(set.after[lead].size()) + 2);
    ASSERT_GT(followerFirstTake, 0);
    set.plant();
    toolruntest::runUntilKilled(followerFirstTake, fullRun);
    const std::vector<std::string> mendSteps = toolruntest::runUntilKilled(0, mendTree);
    ASSERT_EQ(mendSteps.back(), "done");
    // The follower's stage goes first; the lead's first record is its decision.
    int decisionRemoved = toolruntest::indexOf(mendSteps, "remove the stage");
    ASSERT_GT(decisionRemoved, 0);
    while (decisionRemoved < static_cast<int>(mendSteps.size()) &&
           mendSteps[decisionRemoved - 1] != "remove the record of the stage")
        ++decisionRemoved;
    ASSERT_EQ(mendSteps[decisionRemoved - 1], "remove the record of the stage");
    set.plant();
    toolruntest::runUntilKilled(followerFirstTake, fullRun);
    ASSERT_TRUE(copiedOver(set.folders[1 - lead], install.folders[1 - lead]));
    toolruntest::runUntilKilled(decisionRemoved + 1, mendTree);
    std::string error;
    std::string said;
    EXPECT_TRUE(toolruntest::nextRunTakes(install, error, said)) << error;
    EXPECT_NE(said.find("finished the commit a killed run had begun"), std::string::npos) << said;
    EXPECT_EQ(install.now()[1 - lead], set.after[1 - lead]);
}

// A follower's folder put back from a backup taken after the kill, once the
// tree's own run has finished the set and removed its stages, or while that
// run removes the lead's stage, whose decision goes first. A share that took
// a name was decided, and is finished as it was, as the README promises
// such a folder is not written over; one that took none cannot tell whether
// its set was decided: the run leaves it and writes nothing, until it is
// removed by hand.
TEST(LeftCommitsMoved, AFollowerPutBackFromABackupIsFinishedOrLeft)
{
    struct Case {
        const char* title;
        int followerTaken;  // of its names, before the kill; the lead's all are
        bool leadBeingRemoved;
    };
    const Case cases[] = {
        {"one of its names taken, the set finished since", 1, false},
        {"one of its names taken, the lead's stage being removed", 1, true},
        {"none of its names taken, the set finished since", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const Trees trees;
        ASSERT_FALSE(trees.scratch.path.empty());
        const SetOfFiles& set = trees.set;
        const fs::path backup = trees.other / "backup";
        const auto fullRun = [&] { set.commitAll(); };
        const auto mendTree = [&] { toolruntest::nextRun(set); };
        set.plant();
        const std::vector<std::string> steps = toolruntest::runUntilKilled(0, fullRun);
        ASSERT_EQ(steps.back(), "done");
        const std::size_t follower = set.takenLast();
        const std::size_t lead = 1 - follower;
        const int killAt = toolruntest::indexOf(steps, "take a name",
                                                static_cast<int>(set.after[lead].size()) + c.followerTaken + 1);
        ASSERT_GT(killAt, 0);
        const auto killed = [&] {
            set.plant();
            toolruntest::runUntilKilled(killAt, fullRun);
            fs::create_directories(trees.other);
            ASSERT_TRUE(copiedOver(set.folders[follower], backup));
        };
        killed();
        if (c.leadBeingRemoved) {
            // The follower's stage goes first; the lead's first record is its
            // decision.
            const std::vector<std::string> mendSteps = toolruntest::runUntilKilled(0, mendTree);
            ASSERT_EQ(mendSteps.back(), "done");
            int decisionRemoved = toolruntest::indexOf(mendSteps, "remove the stage");
            ASSERT_GT(decisionRemoved, 0);
            while (decisionRemoved < static_cast<int>(mendSteps.size()) &&
                   mendSteps[decisionRemoved - 1] != "remove the record of the stage")
                ++decisionRemoved;
            ASSERT_EQ(mendSteps[decisionRemoved - 1], "remove the record of the stage");
            killed();
            toolruntest::runUntilKilled(decisionRemoved + 1, mendTree);
        } else {
            toolruntest::nextRun(set);
            ASSERT_EQ(set.now(), set.after);
        }
        ASSERT_TRUE(copiedOver(backup, set.folders[follower]));
        const std::vector<toolruntest::Contents> putBack = set.now();
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE("run " + std::to_string(run + 1));
            std::string error;
            std::string said;
            const bool taken = toolruntest::nextRunTakes(set, error, said);
            if (c.followerTaken == 0) {
                EXPECT_FALSE(taken);
                EXPECT_NE(error.find("the folder that leads its set, holds nothing of it any more, and names here "
                                     "still wait for their files"),
                          std::string::npos)
                    << error;
                EXPECT_EQ(set.now(), putBack);
                continue;
            }
            EXPECT_TRUE(taken) << error;
            EXPECT_EQ(run == 0, said.find("finished the commit a killed run had begun") != std::string::npos) << said;
            EXPECT_EQ(set.now(), set.after);
            EXPECT_FALSE(holdsAStage(set.folders[follower]));
        }
    }
}

} // namespace
