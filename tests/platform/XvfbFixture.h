#pragma once

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace platformtest {

// One Xvfb server per test process, started on first use on a display number
// the server picks itself (-displayfd), so parallel test processes never
// collide; stopped when the process ends. Large enough for every window size
// the screen tests open.
class Xvfb {
public:
    // Starts the server when needed and points DISPLAY at it; empty on failure.
    static std::string display()
    {
        static Xvfb server;
        static const bool resident = keepGlDriversLoaded();
        (void)resident;
        if (!server.name.empty())
            ::setenv("DISPLAY", server.name.c_str(), 1);
        return server.name;
    }

    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

private:
    // SDL unloads the GL library when it shuts down, and with it Mesa's driver;
    // the driver's own leftovers would then be reported without a module name
    // that the leak suppressions can match. Keeping them loaded names them.
    static bool keepGlDriversLoaded()
    {
        const char* libraries[] = {"libGLX_mesa.so.0", "libGL.so.1",
                                   "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"};
        for (const char* library : libraries)
            ::dlopen(library, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
        return true;
    }

    Xvfb()
    {
        int channel[2];
        if (::pipe(channel) != 0)
            return;
        pid = ::fork();
        if (pid < 0) {
            ::close(channel[0]);
            ::close(channel[1]);
            pid = 0;
            return;
        }
        if (pid == 0) {
            // The server goes with the test process, even when that one crashes.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::close(channel[0]);
            const int quiet = ::open("/dev/null", O_WRONLY);
            if (quiet >= 0) {
                ::dup2(quiet, 1);
                ::dup2(quiet, 2);
            }
            const std::string fd = std::to_string(channel[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2048x1536x24", "-nolisten",
                     "tcp", "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(channel[1]);
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd wait{channel[0], POLLIN, 0};
            if (::poll(&wait, 1, 200) <= 0)
                continue;
            char c = 0;
            const ssize_t n = ::read(channel[0], &c, 1);
            if (n <= 0 || c == '\n')
                break;
            number += c;
        }
        ::close(channel[0]);
        if (number.empty()) {
            stop();
            return;
        }
        name = ":" + number;
    }

    ~Xvfb() { stop(); }

    void stop()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            int status = 0;
            ::waitpid(pid, &status, 0);
            pid = 0;
        }
    }

    pid_t pid = 0;
    std::string name;
};

// Base of tests that need an X display: skips nothing, fails loudly when the
// server cannot start.
class XvfbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_FALSE(Xvfb::display().empty()) << "Xvfb did not start";
    }
};

} // namespace platformtest
