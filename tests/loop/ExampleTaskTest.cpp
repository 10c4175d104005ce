/*
 * Checks the exact text an ExampleTask prints to standard output, first through the object itself
 * and then through its update and render base classes.
 */
#include "loop/ExampleTask.h"

#include <string>

#include <gtest/gtest.h>

namespace {

struct TaskCase {
    std::string name;
    std::string updateLine;
    std::string renderLine;
};

TEST(ExampleTaskTest, EachCallWritesOneLineNamingTheTask)
{
    // The third name is five characters long with a null byte in the middle; the expected lines
    // stop at ab, so output ends at the first null byte and the rest is lost.
    const TaskCase cases[] = {
        {"demo", "Update Task demo\n", "Rendering Task demo\n"},
        {"", "Update Task \n", "Rendering Task \n"},
        {std::string("ab\0cd", 5), "Update Task ab\n", "Rendering Task ab\n"},
    };
    for (const TaskCase& c : cases) {
        zel::ExampleTask task(c.name);
        testing::internal::CaptureStdout();
        task.update();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.updateLine);
        testing::internal::CaptureStdout();
        task.render();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.renderLine);
        testing::internal::CaptureStdout();
        zel::UpdateObject& asTask = task;
        zel::RenderObject& asDrawable = task;
        asTask.update();
        asDrawable.render();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.updateLine + c.renderLine);
    }
}

} // namespace
