#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "menu/MenuTestSupport.h"

namespace onlinetest {

// The messages of one tag in captured log output, without level marks and stamps.
inline std::vector<std::string> messages(const std::string& log, const std::string& tag)
{
    std::vector<std::string> found;
    const std::string mark = "[" + tag + "] ";
    std::size_t start = 0;
    for (std::size_t end = log.find('\n'); end != std::string::npos; start = end + 1, end = log.find('\n', start)) {
        const std::string line = log.substr(start, end - start);
        const std::size_t at = line.find(mark);
        if (at != std::string::npos)
            found.push_back(line.substr(at + mark.size()));
    }
    return found;
}

// Standard error while it lives, with the tag's lines up to the level.

// A listening TCP handle on 127.0.0.1, on a port the system picks.
class Listener {
public:
    Listener()
    {
        handle = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (handle < 0 || ::bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(handle, 8) != 0 || ::getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        listenPort = ntohs(address.sin_port);
    }
    ~Listener()
    {
        if (handle >= 0)
            ::close(handle);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int port() const { return listenPort; }
    // The next waiting client; -1 when none comes.
    int accept() const { return ::accept(handle, nullptr, nullptr); }

private:
    int handle = -1;
    int listenPort = 0;
};

// A port on 127.0.0.1 that nothing listens on (it was free a moment ago).
inline int closedPort()
{
    Listener probe;
    return probe.port();
}

} // namespace onlinetest
