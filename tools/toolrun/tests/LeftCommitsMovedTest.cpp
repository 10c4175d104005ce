#include "toolrun/LeftCommits.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "support/ScratchFolder.h"
#include "toolrun/tests/KilledRun.h"
#include "toolrun/tests/ModelessDisk.h"
#include "toolrun/tests/SetOfFiles.h"

// A set across two folders, killed once its decision is made and one of its
// names has taken its file, meets its next run somewhere else than where it
// was made: its tree copied or moved, its disk one that keeps no modes, or
// back on another device. Each run ends the set whole new and leaves no
// stage, and a run after it finds nothing to mend.
namespace {

namespace fs = std::filesystem;
using toolruntest::SetOfFiles;

bool holdsAStage(const fs::path& folder)
{
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".vorn-commit-", 0) == 0)
            return true;
    return false;
}

// Killed with the set half in: the second of its names about to take its file.
void killHalfIn(const SetOfFiles& set)
{
    set.plant();
    const std::vector<std::string> steps = toolruntest::runUntilKilled(0, [&] { set.commitAll(); });
    ASSERT_EQ(steps.back(), "done");
    set.plant();
    const int secondTake = toolruntest::indexOf(steps, "take a name", 2);
    ASSERT_GT(secondTake, 0);
    toolruntest::runUntilKilled(secondTake, [&] { set.commitAll(); });
    ASSERT_NE(set.now(), set.after);
    ASSERT_NE(set.now(), set.before);
}

// Two runs on the set's folders: the first finishes it, the second finds
// nothing left.
void expectFinishedOnce(const SetOfFiles& set)
{
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        std::string error;
        std::string said;
        EXPECT_TRUE(toolruntest::nextRunTakes(set, error, said)) << error;
        EXPECT_EQ(run == 0, said.find("finished the commit a killed run had begun") != std::string::npos) << said;
        if (run > 0) {
            EXPECT_EQ(said, "");
        }
        EXPECT_EQ(set.now(), set.after);
        for (const fs::path& folder : set.folders)
            EXPECT_FALSE(holdsAStage(folder)) << folder;
    }
}

SetOfFiles setUnder(const SetOfFiles& set, const fs::path& from, const fs::path& to)
{
    SetOfFiles moved = set;
    for (fs::path& folder : moved.folders)
        folder = to / fs::relative(folder, from);
    return moved;
}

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
        testsupport::ScratchFolder scratch;
        ASSERT_FALSE(scratch.path.empty());
        const fs::path tree = fs::path(scratch.path) / "tree";
        const fs::path other = fs::path(scratch.path) / "other";
        const SetOfFiles set = toolruntest::setIn(tree, true);
        killHalfIn(set);
        if (c.then == Then::moved) {
            fs::rename(tree, other);
            expectFinishedOnce(setUnder(set, tree, other));
            continue;
        }
        ASSERT_EQ(std::system(("cp -a '" + tree.string() + "' '" + other.string() + "'").c_str()), 0);
        const SetOfFiles copy = setUnder(set, tree, other);
        expectFinishedOnce(c.then == Then::copyRunsFirst ? copy : set);
        expectFinishedOnce(c.then == Then::copyRunsFirst ? set : copy);
    }
}

// Where every file shows the mount's owner, a stage is known by its record
// alone: a disk mounted as another user's shows the run's own stage as his.
TEST(LeftCommitsMoved, ADecidedSetIsFinishedOnADiskWithoutModesAndBackOnAnotherDevice)
{
    struct Case {
        const char* title;
        bool comesBack;
        uid_t owner;
    };
    const Case cases[] = {
        {"the disk as it was", false, 0},
        {"the disk back on another device", true, 0},
        {"the disk mounted as another user's", false, 65534},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const bool comesBack = c.comesBack;
        testsupport::ScratchFolder scratch;
        ASSERT_FALSE(scratch.path.empty());
        toolruntest::ModelessDisk disk(scratch.path, c.owner);
        std::string why;
        if (!disk.mount(why))
            GTEST_SKIP() << why;
        const SetOfFiles set = toolruntest::setIn(disk.root(), true);
        killHalfIn(set);
        struct stat info;
        ASSERT_EQ(::stat(set.folders[0].c_str(), &info), 0);
        ASSERT_NE(info.st_mode & S_IWOTH, 0u) << "the disk shows the modes it is given";
        ASSERT_EQ(info.st_uid, c.owner);
        if (comesBack && !disk.comeBackElsewhere(why))
            GTEST_SKIP() << why;
        expectFinishedOnce(set);
    }
}

} // namespace
