#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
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

// What the step says when run in a child process where one system call fails
// with the error given, as a kernel or a file system may answer it: fcntl only
// for the command given, any other call whatever its arguments; "unasked"
// where no filter can be set.
inline std::string saidWhereCallFails(int call, int command, int error, const std::function<std::string()>& step)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return "";
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<sock_filter> filter = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(call), 0,
                     static_cast<unsigned char>(call == __NR_fcntl ? 3 : 1)),
        };
        if (call == __NR_fcntl) {
            // The command's low half.
            filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS,
                                      offsetof(seccomp_data, args[1]) + (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 4 : 0)));
            filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(command), 0, 1));
        }
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<unsigned>(error)));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        sock_fprog program {static_cast<unsigned short>(filter.size()), filter.data()};
        std::string said = "unasked";
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0)
            said = step();
        const bool written = ::write(out[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(out[1]);
    std::string said;
    char buffer[256];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(got));
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    return said;
}

// The same where the system answers no question about a folder's byte-range
// locks, as a kernel or a file system without them answers (EINVAL).
inline std::string saidWhereLocksCannotBeAsked(const std::function<std::string()>& step)
{
    return saidWhereCallFails(__NR_fcntl, F_OFD_GETLK, EINVAL, step);
}

} // namespace testsupport
