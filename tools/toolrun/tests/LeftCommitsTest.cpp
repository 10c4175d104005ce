#include "toolrun/LeftCommits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/TestSupport.h"
#include "support/ScratchFolder.h"
#include "toolrun/OutputFiles.h"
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

std::string stageIn(const fs::path& folder)
{
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".vorn-commit-", 0) == 0)
            return entry.path().filename().string();
    return std::string();
}

// One user's commit killed at a step, in a folder all may write: another
// user's next run cannot open its stage (0700), or, where the stage was
// opened to all, its new/; root can open any. Either way the stage is
// another user's, which no run of his mends: the run names it, leaves it as
// it is, and writes. The stage's owner's next run then finds it as it was
// and finishes or removes it as its run decided.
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
    };
    const Case cases[] = {
        {"root's stage, decided, one name taken", 0, nobody, 0777, 0, "take a name", 2, true},
        {"root's stage opened to all but its new/", 0, nobody, 0777, 0755, "take a name", 2, true},
        {"root's stage in a folder with the sticky bit", 0, nobody, 01777, 0, "take a name", 2, true},
        {"root's stage, killed before its decision", 0, nobody, 0777, 0, "write the part", 1, false},
        {"another user's stage found by root", nobody, 0, 0777, 0, "take a name", 2, true},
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

        const std::string next = (folder / "next.txt").string();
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
        EXPECT_EQ(said, "written\n" + (folder / stage).string() +
                            ": left as it is: it is another user's, and no run of this user's mends it\n");
        Contents expected = killed;
        expected["next.txt"] = "next";
        EXPECT_EQ(contentsOf(folder), expected);
        EXPECT_EQ(treeOf(folder / stage), stageTree);

        const std::string owners = platformtest::inChild([&]() -> std::string {
            if (!become(c.maker))
                return "cannot become the stage's owner";
            std::string error;
            std::string saidByOwner;
            return toolruntest::nextRunTakes(set, error, saidByOwner) ? std::string() : error;
        });
        EXPECT_EQ(owners, "");
        expected = c.decided ? set.after[0] : set.before[0];
        expected["next.txt"] = "next";
        EXPECT_EQ(contentsOf(folder), expected);
    }
}

} // namespace
