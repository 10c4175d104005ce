#pragma once

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/TestSupport.h"
#include "toolrun/CommitSteps.h"

// Commits run in a child that tells each step before it makes it and is
// killed (SIGKILL) at the one given, for tests of what the next run finds.
namespace toolruntest {

// Called in the child after each step is told, with its count: for a test
// that changes a folder at one.
inline void (*atStep)(int count) = nullptr;

// The child's end of the pipe the steps are told on, and the step it stops
// at for ever.
inline int toldSteps = -1;
inline int stopAt = 0;

inline void tellEachStep(const char* step)
{
    static int count = 0;
    ++count;
    const std::string line = std::string(step) + "\n";
    if (::write(toldSteps, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        ::_exit(4);
    while (count == stopAt)
        ::pause();
    if (atStep != nullptr)
        atStep(count);
}

// Runs body in a child that tells every step of its commits and stops at
// the step given (0: none), where it is killed. The steps it told; the last
// is "done" where body ran to its end.
inline std::vector<std::string> runUntilKilled(int stop, const std::function<void()>& body)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {"no pipe"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(channel[0]);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 2);
        toldSteps = channel[1];
        stopAt = stop;
        CommitSteps::setHook(tellEachStep);
        body();
        tellEachStep("done");
        ::_exit(0);
    }
    ::close(channel[1]);
    std::vector<std::string> steps;
    for (;;) {
        const std::string step = platformtest::firstLine(channel[0]);
        if (step.empty())
            break;
        steps.push_back(step);
        if (step == "done" || static_cast<int>(steps.size()) == stop)
            break;
    }
    ::close(channel[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return steps;
}

// The place of a step among those told, counted from 1; 0 where it is not.
inline int indexOf(const std::vector<std::string>& steps, const std::string& step, int occurrence = 1)
{
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (steps[i] == step && --occurrence == 0)
            return static_cast<int>(i) + 1;
    return 0;
}

} // namespace toolruntest
