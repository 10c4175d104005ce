#pragma once

#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/FolderLock.h"

namespace testsupport {

// Another process holding a folder's lock until the object ends; `held`
// once it has said so.
class FolderHolder {
public:
    enum Kind {
        // A copy of this program: it takes the folder as the program does.
        copy,
        // Another program takes it.
        otherProgram,
        // Another program takes it and forks a child that keeps it; the
        // taker has ended by the time `held` is set.
        childOfEndedProgram,
        // This process takes it without the program's lock (no FolderLock)
        // and hands it to another program, whose child it starts: the system
        // names this live process of this executable as the lock's taker.
        takenHereKeptByAnother,
    };

    FolderHolder(Kind kind, const std::string& folder)
    {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        int handed = -1;
        if (kind == takenHereKeptByAnother) {
            // Not closed at exec: the child keeps this opening, and its lock.
            handed = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
            if (handed < 0 || ::flock(handed, LOCK_EX | LOCK_NB) != 0)
                return;
        }
        child = ::fork();
        if (child == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            if (kind == copy) {
                zel::FolderLock::releaseAll();
                // Nothing else of this process's stays open in the copy: a
                // pipe end of another holder would keep that one waiting.
                ::close_range(3, ~0U, 0);
                if (zel::FolderLock::take(folder).state == zel::FolderLock::State::held &&
                    ::write(1, "held\n", 5) == 5) {
                    char c = 0;
                    while (::read(0, &c, 1) == 1) {
                    }
                }
                ::_exit(0);
            }
            ::execlp("python3", "python3", "-c", script(kind), folder.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (handed >= 0)
            ::close(handed);
        ::close(in[0]);
        ::close(out[1]);
        input = in[1];
        output = out[0];
        std::string said;
        char c = 0;
        while (said.size() < 8 && ::read(output, &c, 1) == 1 && c != '\n')
            said += c;
        if (kind == childOfEndedProgram && child > 0) {
            ::waitpid(child, nullptr, 0);
            child = -1;
        }
        held = said == "held";
    }
    ~FolderHolder() { end(); }

    // Returns once the holder, whichever process it is, has ended: its output
    // closes with it.
    void end()
    {
        if (input >= 0)
            ::close(input);
        input = -1;
        if (output >= 0) {
            char c = 0;
            while (::read(output, &c, 1) == 1) {
            }
            ::close(output);
        }
        output = -1;
        if (child > 0)
            ::waitpid(child, nullptr, 0);
        child = -1;
    }

    FolderHolder(const FolderHolder&) = delete;
    FolderHolder& operator=(const FolderHolder&) = delete;

    bool held = false;

private:
    static const char* script(Kind kind)
    {
        switch (kind) {
        case otherProgram:
            return "import fcntl, os, sys\n"
                   "fd = os.open(sys.argv[1], os.O_RDONLY)\n"
                   "fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)\n"
                   "print('held', flush=True)\n"
                   "sys.stdin.read()\n";
        case childOfEndedProgram:
            return "import fcntl, os, sys\n"
                   "fd = os.open(sys.argv[1], os.O_RDONLY)\n"
                   "fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)\n"
                   "if os.fork() != 0:\n"
                   "    os._exit(0)\n"
                   "print('held', flush=True)\n"
                   "sys.stdin.read()\n";
        default:
            return "import sys\n"
                   "print('held', flush=True)\n"
                   "sys.stdin.read()\n";
        }
    }

    pid_t child = -1;
    int input = -1;
    int output = -1;
};

} // namespace testsupport
