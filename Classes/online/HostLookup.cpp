/*
 * Settles a host name into an IPv4 address without making the caller wait. The constructor deals
 * with dotted and empty names itself and hands others to launch, which starts a detached thread.
 * Thread and lookup share only a Job, written and read under its lock; isDone copies the result
 * out and lets the Job go. A counter across lookups limits the threads, and isDone retries a
 * launch that found no free place.
 */
#include "online/HostLookup.h"

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>

#include "online/Socket.h"

namespace zel {

namespace {

bool systemResolver(const std::string& host, std::uint32_t& address, std::string& reason)
{
    return Socket::lookUp(host, 0, address, reason);
}

// Read in launch on the caller's side and copied into the thread, which never looks at this
// variable.
HostLookup::Resolver currentResolver = &systemResolver;

// Counted by the frame that starts a thread and by the thread as it ends.
std::atomic<int> running{0};

} // namespace

// What the thread hands back; shared, so that whichever of the thread and the
// lookup goes last frees it.
struct HostLookup::Job {
    std::mutex lock;
    bool done = false;
    bool found = false;
    std::uint32_t address = 0;
    std::string reason;
};

HostLookup::HostLookup(const String& hostName) : host(hostName.getText())
{
    in_addr dotted{};
    if (::inet_pton(AF_INET, host.c_str(), &dotted) == 1) {
        done = true;
        found = true;
        address = dotted.s_addr;
    } else if (host.empty()) {
        done = true;
        reason = "no host name";
    } else {
        launch();
    }
}

// Gives up its share of the job without joining, so destruction does not wait for the resolver.
HostLookup::~HostLookup() = default;

void HostLookup::setResolver(Resolver resolver)
{
    currentResolver = resolver != nullptr ? resolver : &systemResolver;
}

int HostLookup::getRunning()
{
    return running.load();
}

bool HostLookup::launch()
{
    if (running.load() >= maxRunning)
        return false;
    auto shared = std::make_shared<Job>();
    // Counted before the thread exists, so its own decrement cannot come first.
    ++running;
    try {
        // Captures copies and no this, since the lookup may be gone before the resolver returns.
        std::thread([shared, resolver = currentResolver, name = host] {
            std::uint32_t result = 0;
            std::string why;
            const bool ok = resolver(name, result, why);
            {
                // Taken only after the resolver has returned, so isDone waits for a short copy and
                // not for the name server.
                std::lock_guard<std::mutex> hold(shared->lock);
                shared->done = true;
                shared->found = ok;
                shared->address = result;
                shared->reason = why;
            }
            --running;
        }).detach();
    } catch (const std::system_error& failure) {
        // No thread started, so nobody else would give the place back. The lookup is settled as
        // failed, hence the true.
        --running;
        done = true;
        reason = std::string("cannot start a lookup: ") + failure.what();
        return true;
    }
    job = shared;
    return true;
}

bool HostLookup::isDone()
{
    if (done)
        return true;
    if (!job && !launch())
        return false;
    // A launch that could not start its thread sets done and leaves job null, so this test must
    // precede the lock.
    if (done)
        return true;
    {
        std::lock_guard<std::mutex> hold(job->lock);
        if (!job->done)
            return false;
        found = job->found;
        address = job->address;
        reason = job->reason;
    }
    done = true;
    job.reset();
    return true;
}

} // namespace zel
