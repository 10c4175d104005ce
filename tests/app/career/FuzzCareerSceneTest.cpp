#include <gtest/gtest.h>

#include <string>

#include "support/ProgramOutput.h"
#include "support/ScratchFolder.h"

namespace {

// A fuzz target's failing input is run again in a process of its own, alone:
// the career it meets there must be the one it failed on. Time-seeded
// generators differ between processes whatever the ticks say.
TEST(FuzzCareerScene, IsTheSameInEveryProcess)
{
    std::string first;
    for (int start = 0; start < 3; ++start) {
        testsupport::ScratchFolder folder;
        const testsupport::ProgramOutput run = testsupport::runProgram(FUZZ_CAREER_SCENE, {}, folder.path);
        ASSERT_TRUE(run.endedWithZero()) << "start " << start << " ended with status " << run.status;
        ASSERT_FALSE(run.output.empty());
        if (start == 0)
            first = run.output;
        EXPECT_EQ(run.output, first) << "start " << start << " drew another career scene";
    }
}

} // namespace
