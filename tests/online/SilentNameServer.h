#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "online/HostLookup.h"

namespace onlinetest {

// A name server that never answers while the object lives: it stands in for
// the system's resolver, holds every lookup it is asked, and lets them all
// fail when it goes, waiting until their threads have ended.
class SilentNameServer {
public:
    SilentNameServer()
    {
        state().open = false;
        state().calls = 0;
        zel::HostLookup::setResolver(&resolve);
    }
    ~SilentNameServer()
    {
        zel::HostLookup::setResolver(nullptr);
        {
            std::lock_guard<std::mutex> hold(state().lock);
            state().open = true;
        }
        state().released.notify_all();
        while (zel::HostLookup::getRunning() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    SilentNameServer(const SilentNameServer&) = delete;
    SilentNameServer& operator=(const SilentNameServer&) = delete;

    // Lookups it has been asked so far.
    static int calls() { return state().calls.load(); }

private:
    struct State {
        std::mutex lock;
        std::condition_variable released;
        bool open = false;
        std::atomic<int> calls{0};
    };
    static State& state()
    {
        static State shared;
        return shared;
    }
    static bool resolve(const std::string&, std::uint32_t&, std::string& reason)
    {
        ++state().calls;
        std::unique_lock<std::mutex> hold(state().lock);
        state().released.wait(hold, [] { return state().open; });
        reason = "no answer from the name server";
        return false;
    }
};

} // namespace onlinetest
