#pragma once

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/TestSupport.h"
#include "support/Files.h"

namespace platformtest {

// An X server of the test's own, gone with the object. Extra arguments go to
// Xvfb as they stand: "-extension GLX" makes a display without OpenGL. The
// display is named once the server takes clients; empty when it did not start.
class OwnXvfb {
public:
    explicit OwnXvfb(const std::vector<std::string>& extraArguments = {})
    {
        int channel[2];
        if (::pipe(channel) != 0)
            return;
        const std::string fd = std::to_string(channel[1]);
        std::vector<std::string> arguments = {"Xvfb", "-displayfd", fd, "-screen", "0", "2048x1536x24",
                                              "-nolisten", "tcp", "-noreset"};
        arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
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
            ::execvp("Xvfb", argv.data());
            ::_exit(127);
        }
        ::close(channel[1]);
        const std::string number = firstLine(channel[0]);
        ::close(channel[0]);
        if (number.empty()) {
            stop();
            return;
        }
        name = ":" + number;
    }
    ~OwnXvfb() { stop(); }
    OwnXvfb(const OwnXvfb&) = delete;
    OwnXvfb& operator=(const OwnXvfb&) = delete;

    const std::string& display() const { return name; }

private:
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

// The X display of the window tests. Under CTest one Xvfb serves the whole run
// (tests/xvfb-server.sh, started by a fixture test; ZEL_TEST_XVFB names its
// folder); a test program run by hand, or a test that CTest runs without
// ZEL_TEST_XVFB, starts a server of its own, which goes with the process.
//
// Tests of one run share the server, so they keep out of each other's way:
// windows open at the right of the screen, where the pointer never goes, and
// may overlap there or reach past the screen's edge (they read their pictures
// back through OpenGL, not X). A test that drives real input (xdotool, the key
// layout, focus) or takes screenshots through X calls holdInput() before it
// opens a window: it then has the pointer, the keyboard and the top-left
// corner to itself.
class Xvfb {
public:
    // Points DISPLAY at the server, starting one when needed; empty on failure.
    static std::string display()
    {
        Xvfb& server = instance();
        if (!server.name.empty()) {
            ::setenv("DISPLAY", server.name.c_str(), 1);
            ::setenv("SDL_VIDEO_WINDOW_POS", server.holdsInput ? inputCorner : sharedPlace, 1);
        }
        return server.name;
    }

    // Waits until no other test of the run drives input, then holds it until
    // this process ends. Windows opened from now on go to the input corner.
    // The key layout is reset and the pointer parked, whatever the test before
    // left behind.
    static void holdInput()
    {
        if (display().empty())
            return;
        Xvfb& server = instance();
        if (server.holdsInput)
            return;
        if (!server.folder.empty()) {
            // Closed on exec, so a program the test starts does not keep it.
            const std::string lock = server.folder + "/input.lock";
            server.inputLock = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            while (server.inputLock >= 0 && ::flock(server.inputLock, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
        server.holdsInput = true;
        ::setenv("SDL_VIDEO_WINDOW_POS", inputCorner, 1);
        quietly("setxkbmap us");
        parkPointer();
    }

    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

private:
    // Input windows (at most 1280 x 1024) open at the top-left corner, the
    // others from x 1290 on; the pointer waits in the gap at (1285, 1029),
    // inside no window. tests/xvfb-server.sh keeps SDL from giving each new
    // window the keyboard focus.
    static constexpr const char* inputCorner = "0,0";
    static constexpr const char* sharedPlace = "1290,0";

    static Xvfb& instance()
    {
        static Xvfb server;
        static const bool resident = keepGlDriversLoaded();
        (void)resident;
        return server;
    }

    static int quietly(const std::string& command)
    {
        return std::system((command + " >/dev/null 2>&1").c_str());
    }

    static void parkPointer() { quietly("xdotool mousemove 1285 1029"); }

    // Readied as the run's shared server is, by its script.
    static void prepare(const std::string& name)
    {
        quietly(std::string("'") + ZEL_SOURCE_DIR + "/tests/xvfb-server.sh' prepare " + name);
    }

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
        if (const char* shared = std::getenv("ZEL_TEST_XVFB")) {
            // The run's server; no display file means it did not start.
            folder = shared;
            std::string number = testsupport::readFile(folder + "/display");
            while (!number.empty() && (number.back() == '\n' || number.back() == ' '))
                number.pop_back();
            name = number;
            return;
        }
        startOwn();
    }

    void startOwn()
    {
        own = std::make_unique<OwnXvfb>();
        name = own->display();
        if (!name.empty())
            prepare(name);
    }

    ~Xvfb()
    {
        if (inputLock >= 0)
            ::close(inputLock);
    }

    std::unique_ptr<OwnXvfb> own;
    std::string name;
    std::string folder;
    int inputLock = -1;
    bool holdsInput = false;
};

// Runs xdotool with the arguments, quietly; its exit status.
inline int xdo(const std::string& arguments)
{
    return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str());
}

// What a shell command prints (its errors are dropped).
inline std::string commandOutputBytes(const std::string& command)
{
    std::string bytes;
    if (std::FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[65536];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            bytes.append(buffer, n);
        ::pclose(pipe);
    }
    return bytes;
}

// The same, without the line ends at its end.
inline std::string commandOutput(const std::string& command)
{
    std::string text = commandOutputBytes(command);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The first window an xdotool search with the arguments finds, asked once;
// empty when it finds none.
inline std::string firstWindow(const std::string& searchArguments)
{
    const std::string found = commandOutput("xdotool search " + searchArguments);
    return found.substr(0, found.find('\n'));
}

// The window whose name is exactly the caption, once it shows; empty when the
// test's time is up. A search walks every window of the shared server and
// gives up when one of them goes away meanwhile, so it is asked again.
inline std::string windowNamed(const std::string& caption)
{
    std::string id;
    waitUntil([&] { return !(id = firstWindow("--name '^" + caption + "$'")).empty(); });
    return id;
}

// Base of tests that need an X display: skips nothing, fails loudly when the
// server cannot be reached.
class XvfbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_FALSE(Xvfb::display().empty()) << "Xvfb did not start";
    }
};

} // namespace platformtest
