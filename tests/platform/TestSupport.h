#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/AtomicFile.h"

namespace platformtest {

// A positive number from the environment; the fallback when it is unset or none.
inline double positiveFromEnvironment(const char* name, double fallback)
{
    const char* text = std::getenv(name);
    const double value = text ? std::atof(text) : 0.0;
    return value > 0.0 ? value : fallback;
}

// What every time limit of the tests is multiplied by: ZEL_TEST_TIME_SCALE, 1 when
// unset. The limits themselves are generous; a much slower machine raises this,
// and nothing lowers them, as build.sh does not.
inline double timeScale()
{
    static const double scale = std::max(1.0, positiveFromEnvironment("ZEL_TEST_TIME_SCALE", 1.0));
    return scale;
}

// The time a test may take before CTest stops it, in seconds before scaling: the
// run's limit (build.sh's --timeout), or the test's own where tests/CMakeLists.txt
// gives it more and hands it down as ZEL_TEST_SECONDS.
inline double testSeconds()
{
    static const double seconds = positiveFromEnvironment("ZEL_TEST_SECONDS", 300.0);
    return seconds;
}

// When the test's time is up. Every wait for something a test observes (a file,
// a log line, a pipe, a window, an event) lasts until then: on a loaded machine
// the thing comes late, and a wait that gives up sooner fails a test that works.
inline std::chrono::steady_clock::time_point testDeadline()
{
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
               std::chrono::duration<double>(testSeconds() * timeScale()));
}

// Polls until the condition holds; false once the test's time is up. The
// condition is what the test observes, so the poll interval only sets how soon
// it is seen.
inline bool waitUntil(const std::function<bool()>& condition)
{
    const auto deadline = testDeadline();
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Waits until a change made now to an entry of the folder takes a later
// change time than the one given; false once the test's time is up. A file
// system's clock may move in ticks of several milliseconds, and a change
// within the tick of a look leaves no time a later look could tell it by: a
// test that wants a change seen makes it once this holds.
inline bool changeTimePasses(const std::string& folder, const timespec& latest)
{
    const std::string probe = folder + "/clock probe";
    const int file = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const bool passed = file >= 0 && waitUntil([&] {
        struct stat info {};
        return ::futimens(file, nullptr) == 0 && ::fstat(file, &info) == 0 &&
               (info.st_ctim.tv_sec > latest.tv_sec ||
                (info.st_ctim.tv_sec == latest.tv_sec && info.st_ctim.tv_nsec > latest.tv_nsec));
    });
    if (file >= 0)
        ::close(file);
    ::unlink(probe.c_str());
    return passed;
}

// The first line a child writes into the pipe, without its end, or what it
// wrote before it closed the pipe or the test's time was up.
inline std::string firstLine(int handle)
{
    std::string line;
    const auto deadline = testDeadline();
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd wait{handle, POLLIN, 0};
        const int ready = ::poll(&wait, 1, 200);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        char c = 0;
        const ssize_t n = ::read(handle, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        line += c;
    }
    return line;
}

// Files may grow to at most the given bytes for one scope: a write past it
// fails as on a full disk ("File too large"), also for root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &before);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = before;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit before {};
    void (*previousHandler)(int) = nullptr;
};

// Every temporary name the atomic writer tries for the target is taken for
// one scope, by a folder nobody cleans up: its writes of that target fail
// ("File exists") and leave the old file, also for root.
class TakenTemporaryNames {
public:
    explicit TakenTemporaryNames(const std::string& target) : taken(target + ".tmp.AAAAAA")
    {
        zel::AtomicFile::setNameSource([]() -> std::uint32_t { return 0; });
        ::mkdir(taken.c_str(), 0777);
    }
    ~TakenTemporaryNames()
    {
        ::rmdir(taken.c_str());
        zel::AtomicFile::setNameSource(nullptr);
    }
    TakenTemporaryNames(const TakenTemporaryNames&) = delete;
    TakenTemporaryNames& operator=(const TakenTemporaryNames&) = delete;

private:
    std::string taken;
};

// Runs body in a forked child, so process-wide state (the preference store
// loads once per process) starts fresh. Returns what body returned ("" for
// success) or a description of how the child died.
inline std::string inChild(const std::function<std::string()>& body)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child < 0)
        return "fork failed";
    if (child == 0) {
        ::close(channel[0]);
        const std::string result = body();
        const char* p = result.data();
        std::size_t left = result.size();
        while (left > 0) {
            const ssize_t n = ::write(channel[1], p, left);
            if (n <= 0)
                break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string result;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0)
        result.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return result + " (child ended abnormally, status " + std::to_string(status) + ")";
    return result;
}

} // namespace platformtest
