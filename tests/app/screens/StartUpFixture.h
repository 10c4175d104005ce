/*
 * Gives tests of the start-up a base class and a text counter. Engine state is process-wide, so it
 * is reset both before a test, against what earlier tests left, and after it. Tests plant files
 * with paths relative to the scratch folder, which is also the working folder meanwhile.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "application/ZelLoop.h"
#include "career/Configuration.h"
#include "foundation/Log.h"
#include "loop/HighLevelScheduler.h"
#include "loop/State.h"
#include "loop/StatesMachine.h"
#include "menu/HandledMenu.h"
#include "platform/TestSupport.h"
#include "platform/Window.h"
#include "platform/XvfbFixture.h"
#include "support/ScopedEnv.h"
#include "support/ScopedWorkingFolder.h"
#include "support/ScratchFolder.h"

namespace startuptest {

// Overlapping matches count, as the search resumes one character after each hit: "aa" is found 3
// times in "aaaa".
inline int countOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A program started in process: an X display, an empty working folder of its
// own with a user data folder inside (APPDATA), and an engine back to how a
// process starts. The window the start-up opens is closed again at the end.
class StartUpTest : public platformtest::XvfbTest {
protected:
    void SetUp() override
    {
        XvfbTest::SetUp();
        appData = std::make_unique<testsupport::ScopedEnv>("APPDATA", (folder / "user").c_str());
        working = std::make_unique<testsupport::ScopedWorkingFolder>(folder.path);
        delete zel::HighLevelScheduler::getInstance();
        zel::StatesMachine::getInstance()->reset();
        zel::ZelLoop::resetForTests();
        Configuration::reset();
    }

    void TearDown() override
    {
        zel::HandledMenu::deleteAll();
        zel::StatesMachine::getInstance()->reset();
        zel::ZelLoop::setApplicationFactory(nullptr);
        zel::ZelLoop::resetForTests();
        delete zel::Window::getCurrent();
        Configuration::reset();
        // These speeds and log levels outlive the test object, so a test that changed them would
        // otherwise alter the next one.
        zel::State::setFadeSpeed(1.0f);
        zel::State::setScrollSpeed(1.0f);
        zel::Log::setDefaultMaxLevel(3);
        zel::Log::setTagMaxLevel("Performance", 3);
        // Undone in the reverse order of SetUp, while the folder member still exists.
        working.reset();
        appData.reset();
    }

    void write(const std::string& relative, const std::string& bytes) const
    {
        const std::filesystem::path path = std::filesystem::path(folder.path) / relative;
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the program can read the
        // file once this returns.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    bool exists(const std::string& relative) const { return std::filesystem::exists(folder / relative); }

    testsupport::ScratchFolder folder;
    std::unique_ptr<testsupport::ScopedEnv> appData;
    std::unique_ptr<testsupport::ScopedWorkingFolder> working;
};

} // namespace startuptest
