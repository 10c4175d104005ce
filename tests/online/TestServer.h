#pragma once

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

        int channel[2];
        if (::pipe(channel) != 0)
            return;
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, channel[1], 1);
        ::posix_spawn_file_actions_addclose(&actions, channel[0]);
        if (::posix_spawnp(&pid, "python3", &actions, nullptr, argv.data(), environ) != 0)
            pid = 0;
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(channel[1]);

        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (pid > 0 && std::chrono::steady_clock::now() < deadline) {
            pollfd wait{channel[0], POLLIN, 0};
            if (::poll(&wait, 1, 200) <= 0)
                continue;
            char c = 0;
            if (::read(channel[0], &c, 1) != 1 || c == '\n')
                break;
            line += c;
        }
        ::close(channel[0]);
        std::size_t start = 0;
        while (start < line.size()) {
            std::size_t used = 0;
            ports.push_back(std::stoi(line.substr(start), &used));
            start += used;
        }
    }

    ~TestServer()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }

    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // The port of the mode at that place in the list; 0 when the server did not start.
    int port(std::size_t mode = 0) const { return mode < ports.size() ? ports[mode] : 0; }

private:
    pid_t pid = 0;
    std::vector<int> ports;
};

} // namespace onlinetest
