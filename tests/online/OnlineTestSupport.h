#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "foundation/AddressSanitizer.h"

#ifdef ZEL_ADDRESS_SANITIZER
#include <sanitizer/allocator_interface.h>
#endif

#include "menu/MenuTestSupport.h"
#include "platform/TestSupport.h"

namespace onlinetest {

// Runs step once a frame (a few milliseconds apart, as the main loop would)
// until it answers true; the number of steps. A request that never ends
// fails the test when its time is up instead of hanging it.
inline int updateUntil(const std::function<bool()>& step)
{
    int steps = 0;
    const bool ended = platformtest::waitUntil([&steps, &step] {
        ++steps;
        return step();
    });
    EXPECT_TRUE(ended) << "still running after " << steps << " updates";
    return steps;
}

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

// The most heap memory held at once since restart, beyond what was held then,
// counted through the sanitizer's allocator hooks: the test build has them,
// an unsanitized build does not (available() tells).
class HeapPeak {
public:
    static bool available()
    {
#ifdef ZEL_ADDRESS_SANITIZER
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&allocated, &freed) != 0;
        return installed;
#else
        return false;
#endif
    }
    void restart()
    {
        base = held().load();
        peak() = base;
    }
    std::size_t bytes() const { return static_cast<std::size_t>(peak().load() - base); }

private:
    // Signed: blocks made before the hooks were installed are freed too.
    static std::atomic<long long>& held()
    {
        static std::atomic<long long> value{0};
        return value;
    }
    static std::atomic<long long>& peak()
    {
        static std::atomic<long long> value{0};
        return value;
    }
#ifdef ZEL_ADDRESS_SANITIZER
    static void allocated(const volatile void*, std::size_t size)
    {
        const long long now = held() += static_cast<long long>(size);
        long long top = peak().load();
        while (now > top && !peak().compare_exchange_weak(top, now)) {
        }
    }
    static void freed(const volatile void* pointer)
    {
        held() -= static_cast<long long>(__sanitizer_get_allocated_size(pointer));
    }
#endif
    long long base = 0;
};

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
