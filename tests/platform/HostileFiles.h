#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/TestSupport.h"

// What a hostile machine puts where a reader expects a file of its own, and a
// way to run a reader against it that cannot hang the test run.
namespace hostile {

struct Kind {
    const char* name;
    // What the opener's log line says of it.
    const char* reason;
};

const Kind fifo{"a FIFO", "it is a pipe, not a regular file"};
const Kind deviceLink{"a link to /dev/zero", "it is a device, not a regular file"};
const Kind overBound{"a file past the bound", "bytes, more than the"};
const Kind folder{"a folder", "it is a folder"};

inline const std::vector<Kind>& allKinds()
{
    static const std::vector<Kind> kinds = {fifo, deviceLink, overBound, folder};
    return kinds;
}

// Puts the kind at path, in place of whatever was there. An over-bound file is
// sparse: its size is there without the disk space. False when it could not.
inline bool plant(const Kind& kind, const std::string& path, std::uint64_t bound)
{
    ::unlink(path.c_str());
    ::rmdir(path.c_str());
    const std::string name = kind.name;
    if (name == fifo.name)
        return ::mkfifo(path.c_str(), 0600) == 0;
    if (name == deviceLink.name)
        return ::symlink("/dev/zero", path.c_str()) == 0;
    if (name == folder.name)
        return ::mkdir(path.c_str(), 0700) == 0;
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (file < 0)
        return false;
    const bool sized = ::ftruncate(file, static_cast<off_t>(bound + 1)) == 0;
    ::close(file);
    return sized;
}

// Runs the reader on a thread of its own; true when it returned before the
// test's time was up. A reader stuck opening the FIFO at fifoPath is then let
// go by opening it for writing, as often as it opens it again, so that a
// failing test ends instead of hanging.
inline bool returnsPromptly(const std::function<void()>& reader, const std::string& fifoPath)
{
    std::packaged_task<void()> task(reader);
    std::future<void> done = task.get_future();
    std::thread thread(std::move(task));
    const bool prompt = done.wait_until(platformtest::testDeadline()) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
        const int writer = ::open(fifoPath.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    thread.join();
    return prompt;
}

// Plants each kind at path in turn and runs the reader against it, which
// tells whether it refused the file. Expects every refusal at once, with a
// log line that names the file and says why. The bound is the reader's, or
// anything beyond it.
inline void expectRefusedPromptly(const std::string& path, std::uint64_t bound, const std::function<bool()>& reader,
                                  const std::vector<Kind>& kinds = allKinds())
{
    const std::string name = path.substr(path.find_last_of('/') + 1);
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(std::string(kind.name) + " at " + path);
        ASSERT_TRUE(plant(kind, path, bound));
        bool refused = false;
        testing::internal::CaptureStderr();
        const bool prompt = returnsPromptly([&] { refused = reader(); }, path);
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(prompt);
        EXPECT_TRUE(refused);
        bool named = false;
        for (std::size_t at = log.find(kind.reason); at != std::string::npos && !named;
             at = log.find(kind.reason, at + 1)) {
            const std::size_t newline = log.rfind('\n', at);
            const std::size_t begin = newline == std::string::npos ? 0 : newline + 1;
            const std::size_t end = log.find('\n', at);
            const std::string line = log.substr(begin, end == std::string::npos ? end : end - begin);
            named = line.find(name) != std::string::npos;
        }
        EXPECT_TRUE(named) << "no line names " << name << " and says \"" << kind.reason << "\":\n" << log;
    }
    ::unlink(path.c_str());
    ::rmdir(path.c_str());
}

} // namespace hostile
