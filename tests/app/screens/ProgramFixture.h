#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/TestSupport.h"
#include "platform/XvfbFixture.h"
#include "support/Files.h"
#include "support/ScratchFolder.h"

extern char** environ;

namespace programtest {

// Asks the window to close the way a window manager's close button does
// (WM_DELETE_WINDOW); false when the display cannot be reached.
bool requestWindowClose(unsigned long window);

// A command that gives up when the test's time is up, so a stuck one ends the
// test's wait even where no CTest stops the test.
inline std::string limited(const std::string& command)
{
    return "timeout " + std::to_string(static_cast<int>(platformtest::testSeconds() * platformtest::timeScale())) +
           " " + command;
}

inline bool xdotool(const std::string& arguments)
{
    return platformtest::xdo(arguments) == 0;
}

// Where a menu script puts a widget: its "layout.definewidgetposition" and
// "layout.definewidgetsize" lines after its "layout.definewidget" line.
struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool found = false;
    int centreX() const { return x + width / 2; }
    int centreY() const { return y + height / 2; }
};

inline Box widgetBox(const std::string& scriptPath, const std::string& widget)
{
    std::ifstream in(scriptPath);
    Box box;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "layout.definewidget") {
            std::string name;
            words >> name;
            inside = name == widget;
            box.found = box.found || inside;
        } else if (inside && keyword == "layout.definewidgetposition") {
            words >> box.x >> box.y;
        } else if (inside && keyword == "layout.definewidgetsize") {
            words >> box.width >> box.height;
        }
    }
    return box;
}

// A colour, each channel 0 to 255.
struct Colour {
    int r = -1;
    int g = -1;
    int b = -1;
    int distance(const Colour& other) const
    {
        return std::abs(r - other.r) + std::abs(g - other.g) + std::abs(b - other.b);
    }
};

inline std::ostream& operator<<(std::ostream& out, const Colour& c)
{
    return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// The pixels of a screenshot of the 1024 x 768 window.
class Picture {
public:
    static constexpr int width = 1024;
    static constexpr int height = 768;

    Picture() = default;

    // The window's pixels as the server has them; invalid without a window.
    static Picture ofWindow(const std::string& window)
    {
        Picture picture;
        if (!window.empty())
            picture.bytes = platformtest::commandOutputBytes(limited("import -window " + window + " -depth 8 rgb:-"));
        return picture;
    }

    // Kept as a PNG file for whoever looks into a failure.
    bool save(const std::string& file) const
    {
        if (!valid())
            return false;
        std::FILE* pipe = ::popen(limited("convert -size 1024x768 -depth 8 rgb:- -quality 10 '" + file + "'").c_str(), "w");
        if (pipe == nullptr)
            return false;
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), pipe) == bytes.size();
        return ::pclose(pipe) == 0 && written;
    }

    bool valid() const { return bytes.size() == static_cast<std::size_t>(width * height * 3); }

    // The mean colour of a rectangle, clipped to the picture.
    Colour mean(int x, int y, int w, int h) const
    {
        Colour colour;
        if (!valid())
            return colour;
        const int left = std::max(0, x), top = std::max(0, y);
        const int right = std::min(width, x + w), bottom = std::min(height, y + h);
        if (right <= left || bottom <= top)
            return colour;
        long sums[3] = {0, 0, 0};
        for (int row = top; row < bottom; ++row)
            for (int column = left; column < right; ++column)
                for (int c = 0; c < 3; ++c)
                    sums[c] += static_cast<unsigned char>(bytes[(static_cast<std::size_t>(row) * width + column) * 3 + c]);
        const long count = static_cast<long>(right - left) * (bottom - top);
        colour.r = static_cast<int>(sums[0] / count);
        colour.g = static_cast<int>(sums[1] / count);
        colour.b = static_cast<int>(sums[2] / count);
        return colour;
    }

    // The pixels of the rectangle dark enough to be ink on the paper.
    int inkPixels(int x, int y, int w, int h) const
    {
        if (!valid())
            return 0;
        int count = 0;
        for (int row = std::max(0, y); row < std::min(height, y + h); ++row)
            for (int column = std::max(0, x); column < std::min(width, x + w); ++column) {
                const std::size_t at = (static_cast<std::size_t>(row) * width + column) * 3;
                const int sum = static_cast<unsigned char>(bytes[at]) + static_cast<unsigned char>(bytes[at + 1]) +
                                static_cast<unsigned char>(bytes[at + 2]);
                count += sum < 300 ? 1 : 0;
            }
        return count;
    }

    // True when the rectangle holds the same pixels in both pictures.
    bool sameAs(const Picture& other, int x, int y, int w, int h) const
    {
        if (!valid() || !other.valid())
            return false;
        for (int row = std::max(0, y); row < std::min(height, y + h); ++row) {
            const std::size_t from = (static_cast<std::size_t>(row) * width + std::max(0, x)) * 3;
            const std::size_t length = static_cast<std::size_t>(std::min(width, x + w) - std::max(0, x)) * 3;
            if (bytes.compare(from, length, other.bytes, from, length) != 0)
                return false;
        }
        return true;
    }

private:
    std::string bytes;
};

// The built program run as a player runs it: from a working folder that holds
// the program data, with a user data folder and a home of its own (so no real
// Wine prefix is found), its log (standard error) kept in a file.
class ProgramRun {
public:
    ProgramRun()
    {
        std::filesystem::create_directories(root / "work");
        std::filesystem::create_directories(root / "user");
        std::filesystem::create_directories(root / "home");
        environment["APPDATA"] = root / "user";
        environment["HOME"] = root / "home";
        environment["SDL_AUDIODRIVER"] = "dummy";
        unset("WINEPREFIX");
    }
    ~ProgramRun()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Each entry of the data folder linked into the working folder, except
    // those named in skip.
    void linkData(const std::string& dataFolder, const std::set<std::string>& skip = {})
    {
        for (const auto& entry : std::filesystem::directory_iterator(dataFolder)) {
            const std::string name = entry.path().filename().string();
            if (skip.count(name) == 0)
                std::filesystem::create_symlink(entry.path(), std::filesystem::path(root / workFolder) / name);
        }
    }

    void write(const std::string& relative, const std::string& bytes) const
    {
        const std::filesystem::path path = std::filesystem::path(root.path) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    std::string path(const std::string& relative) const { return root / relative; }

    // The program's window takes the test run's input corner: the tests click
    // into it and take screenshots of it. A test that set or unset DISPLAY
    // itself gets what it set.
    bool start(const std::string& program)
    {
        if (pid > 0)
            return false;
        if (environment.count("DISPLAY") == 0 && removed.count("DISPLAY") == 0) {
            if (platformtest::Xvfb::display().empty())
                return false;
            platformtest::Xvfb::holdInput();
            environment["DISPLAY"] = platformtest::Xvfb::display();
        }
        std::vector<std::string> pairs;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            const std::string name = text.substr(0, text.find('='));
            if (environment.count(name) == 0 && removed.count(name) == 0)
                pairs.push_back(text);
        }
        for (const auto& [name, value] : environment)
            pairs.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (std::string& pair : pairs)
            envp.push_back(pair.data());
        envp.push_back(nullptr);
        const std::string work = root / workFolder;
        ++runs;
        windowId.clear();
        const std::string logPath = logFile();
        pid = ::fork();
        if (pid < 0) {
            pid = 0;
            return false;
        }
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // A test run started in the background of a shell ignores SIGINT,
            // and an ignored signal would stay ignored in the program.
            for (const int number : {SIGTERM, SIGINT, SIGHUP})
                ::signal(number, SIG_DFL);
            const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (log < 0 || ::chdir(work.c_str()) != 0)
                ::_exit(126);
            ::dup2(output >= 0 ? output : log, 1);
            ::dup2(output >= 0 ? output : log, 2);
            if (streamsClosed) {
                for (const int stream : {0, 1, 2})
                    ::close(stream);
            }
            char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
            ::execve(program.c_str(), argv, envp.data());
            ::_exit(127);
        }
        return true;
    }

    void unset(const std::string& name)
    {
        environment.erase(name);
        removed.insert(name);
    }

    void setEnv(const std::string& name, const std::string& value) { environment[name] = value; }

    // Starts the program with standard input, output and error closed, as a
    // launcher may: the log then stays empty.
    void closeStandardStreams() { streamsClosed = true; }

    // Its standard output and error go to this descriptor (a pipe, say)
    // instead of the log file, which then stays empty.
    void sendOutputTo(int descriptor) { output = descriptor; }

    // Whether the program, running, catches the signal: a test that sends
    // one waits for this, or the default action would answer it.
    bool catches(int number) const
    {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("SigCgt:", 0) == 0)
                return ((std::stoull(line.substr(7), nullptr, 16) >> (number - 1)) & 1) != 0;
        return false;
    }

    // Where the program starts, under the run's folder; "work" unless set.
    void startIn(const std::string& relative)
    {
        workFolder = relative;
        std::filesystem::create_directories(path(relative));
    }

    // The log of the latest start: standard error and output together.
    std::string log() const { return testsupport::readFile(logFile()); }
    std::string logFile() const { return root / ("program-" + std::to_string(runs) + ".log"); }

    // Waits until the log holds the text at or after the offset; returns the
    // offset just past it, or npos when the test's time is up or the program
    // ended without it.
    std::size_t waitForLog(const std::string& text, std::size_t from = 0)
    {
        std::size_t found = std::string::npos;
        platformtest::waitUntil([&] {
            const bool alive = running();
            const std::string now = log();
            const std::size_t at = from <= now.size() ? now.find(text, from) : std::string::npos;
            if (at != std::string::npos)
                found = at + text.size();
            return found != std::string::npos || !alive;
        });
        return found;
    }

    // Waits until the file exists; false when the test's time is up.
    static bool waitForFile(const std::string& file)
    {
        return platformtest::waitUntil([&] { return std::filesystem::exists(file); });
    }

    bool running()
    {
        if (pid <= 0)
            return false;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            pid = 0;
            exitStatus = status;
            return false;
        }
        return true;
    }

    // The program's window, found by its process and its caption.
    // The search stops at an X error when another test's window goes away
    // while it looks, so it is asked again while the program runs.
    std::string window()
    {
        if (windowId.empty() && pid > 0)
            platformtest::waitUntil([this] {
                windowId = platformtest::firstWindow("--all --pid " + std::to_string(pid) + " --name '^Vorn$'");
                return !windowId.empty() || !running();
            });
        return windowId;
    }

    std::string caption() { return platformtest::commandOutput("xdotool getwindowname " + window()); }

    // The pointer at a point of the 1024 x 768 picture, which fills the
    // window, and the left button pressed there.
    bool press(int x, int y)
    {
        const std::string id = window();
        return xdotool("mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(y)) &&
               xdotool("mousedown 1");
    }

    bool release() { return xdotool("mouseup 1"); }

    // A left click where nothing shows whether the program saw it. The widgets
    // poll the pointer once a frame and the press must be seen in a frame of
    // its own, so it is held as a hand holds it.
    bool click(int x, int y)
    {
        return press(x, y) && pause(static_cast<int>(200 * platformtest::timeScale())) && release();
    }

    Picture picture() { return Picture::ofWindow(window()); }

    bool close() { return !window().empty() && requestWindowClose(std::stoul(window(), nullptr, 0)); }

    bool sendSignal(int number) { return pid > 0 && ::kill(pid, number) == 0; }

    // The exit code, or -1 when the program had to be killed when the test's
    // time was up or did not end by exit.
    int waitForExit()
    {
        if (!platformtest::waitUntil([this] { return !running(); })) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            pid = 0;
            return -1;
        }
        return WIFEXITED(exitStatus) ? WEXITSTATUS(exitStatus) : -1;
    }

    // The signal that ended the program, once waitForExit saw it end by one; 0 otherwise.
    int endingSignal() const { return pid == 0 && WIFSIGNALED(exitStatus) ? WTERMSIG(exitStatus) : 0; }

    static bool pause(int milliseconds)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return true;
    }

private:
    testsupport::ScratchFolder root;
    std::map<std::string, std::string> environment;
    std::set<std::string> removed;
    std::string windowId;
    std::string workFolder = "work";
    bool streamsClosed = false;
    int output = -1;
    pid_t pid = 0;
    int exitStatus = 0;
    int runs = 0;
};

} // namespace programtest
