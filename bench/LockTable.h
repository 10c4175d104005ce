#pragma once

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/ScratchFolder.h"

namespace benchsupport {

// Flocks that other processes hold, each on a file of its own, filling the
// system's lock table as any local user can; emptied and filled again on
// demand, so that one step is timed with and without them alternately.
// The processes stay for the object's life; each holds as many descriptors
// as its limit allows, so there are as many as the count needs.
class LockTable {
public:
    explicit LockTable(int locks)
    {
        for (int i = 0; i < locks; ++i) {
            const int file = ::open((files / std::to_string(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            if (file < 0)
                std::abort();
            ::close(file);
        }
        rlimit limit {};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        const int each = limit.rlim_max == RLIM_INFINITY || limit.rlim_max > 100000
                             ? 100000
                             : static_cast<int>(limit.rlim_max) - 64;
        for (int first = 0; first < locks; first += each)
            holders.push_back(std::make_unique<Holder>(files, first, std::min(locks, first + each)));
    }

    void fill() { tell('f'); }
    void empty() { tell('e'); }

    // The lines the system's table has now.
    static long lines()
    {
        std::ifstream table("/proc/locks");
        long count = 0;
        for (std::string line; std::getline(table, line);)
            ++count;
        return count;
    }

private:
    class Holder {
    public:
        Holder(const testsupport::ScratchFolder& files, int first, int end)
        {
            int in[2], out[2];
            if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
                std::abort();
            child = ::fork();
            if (child == 0)
                serve(files, first, end, in[0], out[1]);
            ::close(in[0]);
            ::close(out[1]);
            command = in[1];
            answer = out[0];
            if (!answered())
                std::abort();
        }
        ~Holder()
        {
            ::close(command);
            ::close(answer);
            ::waitpid(child, nullptr, 0);
        }
        Holder(const Holder&) = delete;
        Holder& operator=(const Holder&) = delete;

        void send(char what)
        {
            if (::write(command, &what, 1) != 1)
                std::abort();
        }
        bool answered()
        {
            char c = 0;
            return ::read(answer, &c, 1) == 1;
        }

    private:
        // Standard input brings the commands and standard output takes the
        // answers; nothing else of the bench stays open here, or another
        // holder's pipe would never close.
        [[noreturn]] static void serve(const testsupport::ScratchFolder& files, int first, int end, int command,
                                       int answer)
        {
            if (::dup2(command, 0) != 0 || ::dup2(answer, 1) != 1)
                ::_exit(1);
            ::close_range(3, ~0U, 0);
            rlimit limit {};
            ::getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = limit.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &limit);
            std::vector<int> opened;
            for (int i = first; i < end; ++i) {
                const int file = ::open((files / std::to_string(i)).c_str(), O_RDONLY | O_CLOEXEC);
                if (file < 0)
                    ::_exit(1);
                opened.push_back(file);
            }
            char what = 'r';
            while (::write(1, &what, 1) == 1 && ::read(0, &what, 1) == 1)
                for (const int file : opened)
                    if (::flock(file, what == 'f' ? LOCK_EX | LOCK_NB : LOCK_UN) != 0)
                        ::_exit(1);
            ::_exit(0);
        }

        pid_t child = -1;
        int command = -1;
        int answer = -1;
    };

    void tell(char what)
    {
        for (auto& holder : holders)
            holder->send(what);
        for (auto& holder : holders)
            if (!holder->answered())
                std::abort();
    }

    testsupport::ScratchFolder files;
    std::vector<std::unique_ptr<Holder>> holders;
};

} // namespace benchsupport
