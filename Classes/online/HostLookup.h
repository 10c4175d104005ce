#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/String.h"

namespace zel {

// The IPv4 address of a host name, found without holding the caller: a dotted
// address is read at once, a name is looked up on a thread of its own while
// the caller polls isDone once a frame. A name server that never answers can
// hold that thread, never the frame.
//
// Dropping an unfinished lookup abandons it: its thread ends on its own when
// the system answers, and frees what it holds. At most maxRunning lookups
// run at once; a further one waits for a free place, polled like the others.
class HostLookup {
public:
    // true with the address (network byte order), or false with the reason.
    // Runs on the lookup's thread: it must touch nothing but its arguments.
    using Resolver = bool (*)(const std::string& host, std::uint32_t& address, std::string& reason);

    static constexpr int maxRunning = 4;

    explicit HostLookup(const String& host);
    ~HostLookup();

    HostLookup(const HostLookup&) = delete;
    HostLookup& operator=(const HostLookup&) = delete;

    bool isDone();
    // Meaningful once isDone is true.
    bool succeeded() const { return found; }
    std::uint32_t getAddress() const { return address; }
    const std::string& getReason() const { return reason; }

    // What looks names up: the system's resolver, or a test's stand-in;
    // nullptr restores the system's. Lookups already running keep theirs.
    static void setResolver(Resolver resolver);
    // Lookups whose threads have not ended yet, abandoned ones included.
    static int getRunning();

private:
    struct Job;
    bool launch();

    std::string host;
    std::shared_ptr<Job> job;
    bool done = false;
    bool found = false;
    std::uint32_t address = 0;
    std::string reason;
};

} // namespace zel
