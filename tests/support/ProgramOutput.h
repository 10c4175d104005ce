#pragma once

#include <cerrno>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// What a program started afresh wrote on its standard output, and how it
// ended. What a process holds from its start (its static initialisers, its
// first values) only shows across starts: a fork would carry the parent's.
struct ProgramOutput {
    std::string output;
    int status = -1;
    bool endedWithZero() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// Runs the program with the arguments in the folder given (the test's own
// when empty) and waits for its end; its standard error stays the test's.
inline ProgramOutput runProgram(const std::string& program, const std::vector<std::string>& arguments,
                                const std::string& folder = std::string())
{
    ProgramOutput result;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int channel[2];
    if (::pipe(channel) != 0)
        return result;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return result;
    }
    if (child == 0) {
        // Only calls that are safe in a forked child of a threaded process.
        ::dup2(channel[1], STDOUT_FILENO);
        ::close(channel[0]);
        ::close(channel[1]);
        if (!folder.empty() && ::chdir(folder.c_str()) != 0)
            ::_exit(126);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(channel[1]);
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        result.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(channel[0]);
    while (::waitpid(child, &result.status, 0) < 0 && errno == EINTR) {
    }
    return result;
}

} // namespace testsupport
