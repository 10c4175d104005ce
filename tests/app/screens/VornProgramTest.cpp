// The built program, started as the README starts it: from the program data
// folder, under Xvfb, with a user data folder of its own.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ProgramFixture.h"
#include "support/Files.h"

namespace {

using programtest::ProgramRun;

// The first entry of the menu list is the program's first screen.
std::string firstMenuOf(const std::string& listPath)
{
    std::ifstream in(listPath);
    for (std::string line; std::getline(in, line);) {
        const std::size_t start = line.find_first_not_of(" \t\r");
        if (start == std::string::npos || line[start] == '#')
            continue;
        return line.substr(start, line.find_first_of(" \t\r", start) - start);
    }
    return "";
}

class VornProgramTest : public platformtest::XvfbTest {};

TEST_F(VornProgramTest, ShowsItsFirstMenuInAWindowCalledVornAndEndsWithZeroWhenClosed)
{
    const std::string data = std::string(ZEL_SOURCE_DIR) + "/data";
    const std::string first = firstMenuOf(data + "/Menus/init.lst");
    ASSERT_FALSE(first.empty()) << "no menu list in " << data;

    ProgramRun program;
    program.linkData(data);
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    EXPECT_NE(program.waitForLog("New state: " + first), std::string::npos) << program.log();
    EXPECT_NE(program.waitForLog(first + ": onEntered()"), std::string::npos) << program.log();
    ASSERT_FALSE(program.window().empty()) << program.log();
    EXPECT_EQ(program.caption(), "Vorn");

    ASSERT_TRUE(program.close());
    EXPECT_EQ(program.waitForExit(), 0) << program.log();
    // Its menus switch no synchronisation on, so no sync handler ever counted a start.
    EXPECT_EQ(testsupport::readFile(program.path("user/Vorn/prefs.dat")).find("__synchandler__"), std::string::npos);
}

// Without any program data the start-up still ends cleanly: no menu, so no
// first state, and the loop quits by itself.
TEST_F(VornProgramTest, WithoutProgramDataItEndsByItselfWithZero)
{
    ProgramRun program;
    ASSERT_TRUE(program.start(VORN_EXECUTABLE));
    EXPECT_EQ(program.waitForExit(), 0) << program.log();
    const std::string log = program.log();
    EXPECT_NE(log.find("Unknown state and no default state set"), std::string::npos) << log;
}

} // namespace
