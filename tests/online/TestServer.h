#pragma once

#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/TestSupport.h"

extern char** environ;

namespace onlinetest {

// The test server of tests/online/test_server.py, started on 127.0.0.1 on a
// port it picks itself and stopped by its pid when the object goes.
class TestServer {
public:
    struct Options {
        // One mode, or several joined by ",", each on a port of its own.
        std::string mode = "answer";
        // A whole response: status line, headers and body.
        std::string answerFile;
        // Each request is kept there as "request-1", "request-2" and so on.
        std::string recordFolder;
        std::string signingText = "vornsignal-";
    };

    explicit TestServer(const Options& options)
    {
        std::vector<std::string> words = {"python3", std::string(ZEL_SOURCE_DIR) + "/tests/online/test_server.py",
                                          "--mode", options.mode, "--signing", options.signingText};
        if (!options.answerFile.empty())
            words.insert(words.end(), {"--answer", options.answerFile});
        if (!options.recordFolder.empty())
            words.insert(words.end(), {"--record", options.recordFolder});
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);

        // The server's first line, its ports, comes through one pipe; the other
        // is its standard input, held open while this object lives: the
        // server ends when it closes, even when this process dies.
        int ports[2];
        int life[2];
        if (::pipe2(ports, O_CLOEXEC) != 0)
            return;
        if (::pipe2(life, O_CLOEXEC) != 0) {
            ::close(ports[0]);
            ::close(ports[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, life[0], 0);
        ::posix_spawn_file_actions_adddup2(&actions, ports[1], 1);
        if (::posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ) != 0)
            pid = 0;
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(ports[1]);
        ::close(life[0]);
        lifeLine = life[1];
        // A slow start (an interpreter started late on a loaded machine) is
        // waited for as long as the test may run; a server that dies first
        // closes the pipe.
        const std::string line = pid > 0 ? platformtest::firstLine(ports[0]) : std::string();
        ::close(ports[0]);
        std::size_t start = 0;
        while (start < line.size()) {
            std::size_t used = 0;
            listening.push_back(std::stoi(line.substr(start), &used));
            start += used;
        }
    }

    ~TestServer()
    {
        if (lifeLine >= 0)
            ::close(lifeLine);
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }

    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // The port of the mode at that place in the list; 0 when the server did not start.
    int port(std::size_t mode = 0) const { return mode < listening.size() ? listening[mode] : 0; }

private:
    pid_t pid = 0;
    int lifeLine = -1;
    std::vector<int> listening;
};

} // namespace onlinetest
