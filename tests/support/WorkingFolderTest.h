#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ScopedEnv.h"
#include "support/ScopedWorkingFolder.h"
#include "support/ScratchFolder.h"

namespace testsupport {

// A fresh scratch folder for each test, entered for its duration, where the
// test writes the program's files as it needs them. A fixture built on it
// calls its SetUp first and its TearDown last; the environment set through
// setEnvironment comes back in TearDown, the folder goes with the fixture.
template <typename Base = ::testing::Test>
class WorkingFolderTest : public Base {
public:
    void SetUp() override
    {
        ASSERT_FALSE(scratch.path.empty());
        folder = scratch.path;
        here.emplace(folder);
        ASSERT_TRUE(here->entered());
    }

    void TearDown() override
    {
        here.reset();
        while (!environment.empty())
            environment.pop_back();
    }

    // Writes the bytes as they are, making the folders on the way: line ends
    // are the test's business.
    void write(const std::string& relative, const std::string& bytes) const { scratch.write(relative, bytes); }

    void makeFolder(const std::string& relative) const { scratch.makeFolder(relative); }

    // Sets an environment variable until TearDown.
    void setEnvironment(const char* name, const std::string& value)
    {
        environment.push_back(std::make_unique<ScopedEnv>(name, value));
    }

    ScratchFolder scratch;
    std::string folder;

private:
    std::optional<ScopedWorkingFolder> here;
    std::vector<std::unique_ptr<ScopedEnv>> environment;
};

} // namespace testsupport
