#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/Log.h"

namespace testsupport {

// The log lines of a capture without their millisecond field:
// "!! [Tag] message", " w [Tag] message", "d  [Tag] message" ...
inline std::vector<std::string> logLines(const std::string& captured)
{
    std::vector<std::string> lines;
    std::istringstream in(captured);
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t open = line.find(" [");
        if (line.size() > 3 && open != std::string::npos && open >= 3 &&
            line.find_first_not_of("0123456789", 3) == open)
            lines.push_back(line.substr(0, 3) + line.substr(open + 1));
        else
            lines.push_back(line);
    }
    return lines;
}

// The lines of one tag in a capture, as logLines gives them.
inline std::vector<std::string> taggedLogLines(const std::string& captured, const std::string& tag)
{
    std::vector<std::string> lines;
    for (const std::string& line : logLines(captured))
        if (line.find("[" + tag + "]") != std::string::npos)
            lines.push_back(line);
    return lines;
}

// The messages of one tag's log lines, in order, without stamp and tag.
inline std::vector<std::string> messagesOf(const std::string& captured, const std::string& tag)
{
    std::vector<std::string> found;
    const std::string marker = "[" + tag + "] ";
    std::istringstream in(captured);
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find(marker);
        if (at != std::string::npos)
            found.push_back(line.substr(at + marker.size()));
    }
    return found;
}

// Runs a step and gives the log lines it wrote, as logLines gives them.
inline std::vector<std::string> logged(const std::function<void()>& step)
{
    testing::internal::CaptureStderr();
    step();
    return logLines(testing::internal::GetCapturedStderr());
}

// Standard error, where the log writes, while the object lives, with one
// tag logged up to the given level; the tag goes back to level 3 after.
class LogCapture {
public:
    LogCapture(const char* tag, int level) : tag(tag)
    {
        zel::Log::setTagMaxLevel(tag, level);
        testing::internal::CaptureStderr();
    }
    ~LogCapture()
    {
        if (capturing)
            testing::internal::GetCapturedStderr();
        zel::Log::setTagMaxLevel(tag.c_str(), 3);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // What was written; ends the capture.
    std::string text()
    {
        capturing = false;
        return testing::internal::GetCapturedStderr();
    }
    std::vector<std::string> lines() { return logLines(text()); }

private:
    std::string tag;
    bool capturing = true;
};

// Standard error while the step runs, with the tag's lines up to the level.
inline std::string capturedLog(const char* tag, int level, const std::function<void()>& step)
{
    LogCapture capture(tag, level);
    step();
    return capture.text();
}

} // namespace testsupport
