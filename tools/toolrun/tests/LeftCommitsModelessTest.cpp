#include "toolrun/LeftCommits.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "support/ScratchFolder.h"
#include "toolrun/OutputFiles.h"
#include "toolrun/tests/KilledRun.h"
#include "toolrun/tests/ModelessDisk.h"
#include "toolrun/tests/MovedTrees.h"
#include "toolrun/tests/SetOfFiles.h"

// A set killed on a disk that keeps no modes, its tree then moved or copied
// with its modes to one that keeps them: its stages show that others may
// write in them, so no run of this user's mends them until they are closed,
// and the words of each run say how.
namespace {

namespace fs = std::filesystem;
using toolruntest::expectFinishedOnce;
using toolruntest::holdsAStage;
using toolruntest::killHalfIn;
using toolruntest::SetOfFiles;
using toolruntest::setUnder;

// What a line of a run's words tells a developer to do, as a shell command:
// close stages (chmod -R go-w ...) or remove one by hand; empty where it
// tells neither.
std::string commandIn(const std::string& line)
{
    const std::size_t closing = line.find("(chmod -R go-w ");
    if (closing != std::string::npos) {
        const std::size_t end = line.find(')', closing);
        return end == std::string::npos ? std::string() : line.substr(closing + 1, end - closing - 1);
    }
    const std::size_t remove = line.find("remove /");
    const std::size_t byHand = line.find(" by hand", remove);
    if (remove == std::string::npos || byHand == std::string::npos)
        return std::string();
    return "rm -rf '" + line.substr(remove + 7, byHand - remove - 7) + "'";
}

std::vector<std::string> linesOf(const std::string& words)
{
    std::vector<std::string> lines;
    std::istringstream in(words);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The stages a line tells to close; the scratch folders' paths hold no
// spaces.
std::set<fs::path> stagesClosedBy(const std::string& line)
{
    std::istringstream command(commandIn(line));
    std::set<fs::path> stages;
    std::string word;
    for (command >> word >> word >> word; command >> word;)
        stages.insert(word);
    return stages;
}

// A tree killed half in on a disk that keeps no modes, then moved or copied
// with its modes to one that keeps them: its stages show that others may
// write in them, so no run of this user's mends them, and no run writes a
// name of their set, which would stand over it half in. The run writes
// nothing and says how to close them; closed, the next run finishes the set.
TEST(LeftCommitsModeless, AHalfInSetBroughtFromADiskWithoutModesIsNotWrittenOver)
{
    struct Case {
        const char* title;
        const char* command;  // from {from} to {to}
    };
    const Case cases[] = {
        {"moved to another disk", "mv '{from}' '{to}'"},
        {"copied with cp -a", "cp -a '{from}' '{to}'"},
        {"copied with cp -r under umask 002", "umask 002 && cp -r '{from}' '{to}'"},
        {"copied with rsync -a", "rsync -a '{from}/' '{to}'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        if (std::string(c.command).rfind("rsync", 0) == 0 && std::system("command -v rsync >/dev/null") != 0)
            continue;  // rsync, which the test command installs, is missing
        testsupport::ScratchFolder scratch;
        ASSERT_FALSE(scratch.path.empty());
        toolruntest::ModelessDisk disk(scratch.path);
        std::string why;
        if (!disk.mount(why))
            GTEST_SKIP() << why;
        const fs::path from = disk.root() / "tree";
        const fs::path to = fs::path(scratch.path) / "tree";
        const SetOfFiles set = toolruntest::setIn(from, true);
        killHalfIn(set);
        std::string command = c.command;
        command.replace(command.find("{from}"), 6, from.string());
        command.replace(command.find("{to}"), 4, to.string());
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const SetOfFiles moved = setUnder(set, from, to);
        const std::vector<toolruntest::Contents> killed = moved.now();
        std::set<fs::path> stages;
        for (const fs::path& folder : moved.folders)
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.path().filename().string().rfind(".vorn-commit-", 0) == 0)
                    stages.insert(entry.path());
        ASSERT_EQ(stages.size(), 2u);
        struct stat info;
        ASSERT_EQ(::stat(stages.begin()->c_str(), &info), 0);
        ASSERT_NE(info.st_mode & (S_IWGRP | S_IWOTH), 0u) << "the copy shows the stage open to others";

        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE("run " + std::to_string(run + 1));
            OutputFiles over;
            for (const fs::path& folder : moved.folders)
                over.add((folder / "kept.txt").string(), "over");
            std::string error;
            testing::internal::CaptureStderr();
            EXPECT_FALSE(over.commit(error));
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_NE(error.find(": a name of a set a killed run had begun to give its files: others may write "
                                 "in "),
                      std::string::npos)
                << error;
            // Whichever line is followed, every stage of the set closes.
            EXPECT_EQ(stagesClosedBy(error), stages) << error;
            for (const std::string& line : linesOf(said)) {
                EXPECT_NE(line.find(": left as it is: others may write in it"), std::string::npos) << line;
                EXPECT_EQ(stagesClosedBy(line), stages) << line;
            }
            EXPECT_EQ(moved.now(), killed);
        }
        for (const fs::path& stage : stages)
            ASSERT_EQ(std::system(("chmod -R go-w '" + stage.string() + "'").c_str()), 0);
        expectFinishedOnce(moved);
    }
}

// The same tree killed before any name took its file: its stages in the copy
// leave a run free, and every run names them with what to do, and says what
// their records tell: nothing of the set is half in, and where a record says
// which names it was for, a run that writes one of them first drops it.
// Closed, the next run removes a set never decided, or puts back one decided
// for the names written since, and says what they hold now.
TEST(LeftCommitsModeless, ASetBroughtFromADiskWithoutModesBeforeItTookANameIsDroppedAsSaid)
{
    struct Case {
        const char* title;
        const char* killedAt;
        const char* said;    // of each stage, by every run before they are closed
        const char* mended;  // by the run after
    };
    const Case cases[] = {
        {"killed before its record of the set", "write the part",
         "; it holds no record of its set: its killed run had given all of that set's names their files, or none, "
         "and nothing of it is half in\n",
         "it holds no decision of its set, and its names keep what they hold"},
        {"decided, no name taken", "take a name",
         "; none of its names holds a file of its set, and a run that writes one of them before it is mended drops "
         "that set\n",
         "and 1 a file put there since"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        testsupport::ScratchFolder scratch;
        ASSERT_FALSE(scratch.path.empty());
        toolruntest::ModelessDisk disk(scratch.path);
        std::string why;
        if (!disk.mount(why))
            GTEST_SKIP() << why;
        const fs::path from = disk.root() / "tree";
        const fs::path to = fs::path(scratch.path) / "tree";
        const SetOfFiles set = toolruntest::setIn(from, true);
        set.plant();
        const std::vector<std::string> steps = toolruntest::runUntilKilled(0, [&] { set.commitAll(); });
        ASSERT_EQ(steps.back(), "done");
        set.plant();
        toolruntest::runUntilKilled(toolruntest::indexOf(steps, c.killedAt), [&] { set.commitAll(); });
        ASSERT_EQ(set.now()[0].count("kept.txt"), 1u);
        ASSERT_EQ(std::system(("cp -a '" + from.string() + "' '" + to.string() + "'").c_str()), 0);
        const SetOfFiles moved = setUnder(set, from, to);

        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE("run " + std::to_string(run + 1));
            OutputFiles over;
            for (const fs::path& folder : moved.folders)
                over.add((folder / "kept.txt").string(), "over " + std::to_string(run));
            std::string error;
            testing::internal::CaptureStderr();
            EXPECT_TRUE(over.commit(error)) << error;
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_NE(said.find("(chmod -R go-w "), std::string::npos) << said;
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        }
        for (const fs::path& folder : moved.folders)
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.path().filename().string().rfind(".vorn-commit-", 0) == 0) {
                    ASSERT_EQ(std::system(("chmod -R go-w '" + entry.path().string() + "'").c_str()), 0);
                }
        std::string error;
        std::string said;
        EXPECT_TRUE(toolruntest::nextRunTakes(moved, error, said)) << error;
        EXPECT_NE(said.find(c.mended), std::string::npos) << said;
        for (const fs::path& folder : moved.folders) {
            EXPECT_FALSE(holdsAStage(folder)) << folder;
            EXPECT_EQ(toolruntest::readFile(folder / "kept.txt"), "over 1");
        }
    }
}

// A set whose lead had taken some of its names and the follower none, killed
// on a disk that keeps no modes, its tree then moved or copied: both its
// stages show open to others. A developer follows the words of each refusal
// as they stand, one line of them (the last, which the run ends with, or the
// first that says what to do) or all, and runs again. Whichever he follows,
// the set ends whole, finished as its run decided, or the run is refused
// again, writing nothing, with words that still say what to do: a stage of
// the set closed while the other is not is that set's other half, never one
// gone, nor one in a folder the run does not hold.
TEST(LeftCommitsModeless, WhicheverLineOfARefusalIsFollowedTheSetEndsWhole)
{
    enum class Follow { lastLine, firstLine, everyLine };
    struct Case {
        const char* title;
        const char* command;  // from {from} to {to}
        Follow follow;
    };
    const Case cases[] = {
        {"moved, the last line followed", "mv '{from}' '{to}'", Follow::lastLine},
        {"moved, the first line followed", "mv '{from}' '{to}'", Follow::firstLine},
        {"moved, every line followed", "mv '{from}' '{to}'", Follow::everyLine},
        {"copied with cp -a, the last line followed", "cp -a '{from}' '{to}'", Follow::lastLine},
        {"copied with cp -a, the first line followed", "cp -a '{from}' '{to}'", Follow::firstLine},
        {"copied with cp -a, every line followed", "cp -a '{from}' '{to}'", Follow::everyLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        testsupport::ScratchFolder scratch;
        ASSERT_FALSE(scratch.path.empty());
        toolruntest::ModelessDisk disk(scratch.path);
        std::string why;
        if (!disk.mount(why))
            GTEST_SKIP() << why;
        const SetOfFiles probe = toolruntest::setIn(disk.root() / "probe", true);
        probe.plant();
        const std::vector<std::string> steps = toolruntest::runUntilKilled(0, [&] { probe.commitAll(); });
        ASSERT_EQ(steps.back(), "done");
        // Each tree's lead is the folder whose lock comes first, as its disk
        // numbers them: every one of its names is taken before the follower's.
        for (int taken = 1;; ++taken) {
            const std::string tree = "tree" + std::to_string(taken);
            const fs::path from = disk.root() / tree;
            const fs::path to = fs::path(scratch.path) / tree;
            const SetOfFiles set = toolruntest::setIn(from, true);
            set.plant();
            if (taken > static_cast<int>(set.after[1 - set.takenLast()].size()))
                break;
            SCOPED_TRACE("the lead killed with " + std::to_string(taken) + " of its names taken");
            toolruntest::runUntilKilled(toolruntest::indexOf(steps, "take a name", taken + 1),
                                        [&] { set.commitAll(); });
            std::string command = c.command;
            command.replace(command.find("{from}"), 6, from.string());
            command.replace(command.find("{to}"), 4, to.string());
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
            const SetOfFiles moved = setUnder(set, from, to);
            const std::vector<toolruntest::Contents> killed = moved.now();
            ASSERT_NE(killed, set.after);

            bool ended = false;
            for (int run = 0; run < 4 && !ended; ++run) {
                SCOPED_TRACE("run " + std::to_string(run + 1));
                std::string error;
                std::string said;
                ended = toolruntest::nextRunOnItsNames(moved, error, said);
                if (ended) {
                    EXPECT_EQ(moved.now(), set.after) << said;
                    for (const fs::path& folder : moved.folders)
                        EXPECT_FALSE(holdsAStage(folder)) << said;
                    break;
                }
                EXPECT_EQ(moved.now(), killed) << error;
                const std::vector<std::string> lines = linesOf(said + error + "\n");
                std::vector<std::string> commands;
                for (const std::string& line : lines)
                    if (!commandIn(line).empty())
                        commands.push_back(commandIn(line));
                if (c.follow == Follow::lastLine)
                    commands = {commandIn(lines.back())};
                else if (c.follow == Follow::firstLine && !commands.empty())
                    commands.resize(1);
                ASSERT_FALSE(commands.empty() || commands.front().empty()) << said << error;
                for (const std::string& followed : commands)
                    ASSERT_EQ(std::system(followed.c_str()), 0) << followed;
            }
            EXPECT_TRUE(ended) << "still refused with its words followed";
        }
    }
}

} // namespace
