#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "toolrun/tests/KilledRun.h"
#include "toolrun/tests/SetOfFiles.h"

// A set across two folders killed half in, and its tree moved or copied
// before the next run: what the tests of sets that meet their next run
// somewhere else share.
namespace toolruntest {

namespace fs = std::filesystem;

inline bool holdsAStage(const fs::path& folder)
{
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".vorn-commit-", 0) == 0)
            return true;
    return false;
}

// Killed with the set half in: the second of its names about to take its file.
inline void killHalfIn(const SetOfFiles& set)
{
    set.plant();
    const std::vector<std::string> steps = runUntilKilled(0, [&] { set.commitAll(); });
    ASSERT_EQ(steps.back(), "done");
    set.plant();
    const int secondTake = indexOf(steps, "take a name", 2);
    ASSERT_GT(secondTake, 0);
    runUntilKilled(secondTake, [&] { set.commitAll(); });
    ASSERT_NE(set.now(), set.after);
    ASSERT_NE(set.now(), set.before);
}

// Two runs on the set's folders: the first finishes it, the second finds
// nothing left.
inline void expectFinishedOnce(const SetOfFiles& set)
{
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        std::string error;
        std::string said;
        EXPECT_TRUE(nextRunTakes(set, error, said)) << error;
        EXPECT_EQ(run == 0, said.find("finished the commit a killed run had begun") != std::string::npos) << said;
        if (run > 0) {
            EXPECT_EQ(said, "");
        }
        EXPECT_EQ(set.now(), set.after);
        for (const fs::path& folder : set.folders)
            EXPECT_FALSE(holdsAStage(folder)) << folder;
    }
}

// The folder copied as `cp -a` copies it, over what stood at to.
inline bool copiedOver(const fs::path& from, const fs::path& to)
{
    fs::remove_all(to);
    return std::system(("cp -a '" + from.string() + "' '" + to.string() + "'").c_str()) == 0;
}

inline SetOfFiles setUnder(const SetOfFiles& set, const fs::path& from, const fs::path& to)
{
    SetOfFiles moved = set;
    for (fs::path& folder : moved.folders)
        folder = to / fs::relative(folder, from);
    return moved;
}

} // namespace toolruntest
