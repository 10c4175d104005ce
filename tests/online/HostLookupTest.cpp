#include "online/HostLookup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <arpa/inet.h>

#include "OnlineTestSupport.h"
#include "SilentNameServer.h"

namespace {

// Gives the address in network byte order, the form in which the lookups report theirs.
std::uint32_t dotted(const char* text)
{
    in_addr address{};
    ::inet_pton(AF_INET, text, &address);
    return address.s_addr;
}

bool knowsExample(const std::string& host, std::uint32_t& address, std::string& reason)
{
    if (host != "sync.example") {
        reason = "Name or service not known";
        return false;
    }
    address = dotted("192.0.2.7");
    return true;
}

bool finished(zel::HostLookup& lookup)
{
    onlinetest::updateUntil([&lookup] { return lookup.isDone(); });
    return lookup.isDone();
}

TEST(HostLookup, ADottedAddressIsReadAtOnceAndANameOnItsThread)
{
    zel::HostLookup::setResolver(&knowsExample);
    struct Case {
        const char* host;
        bool found;
        const char* address;
        const char* reason;
    };
    const Case cases[] = {
        {"127.0.0.1", true, "127.0.0.1", ""},
        {"", false, "0.0.0.0", "no host name"},
        {"sync.example", true, "192.0.2.7", ""},
        {"other.example", false, "0.0.0.0", "Name or service not known"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        zel::HostLookup lookup(c.host);
        ASSERT_TRUE(finished(lookup));
        EXPECT_EQ(lookup.succeeded(), c.found);
        EXPECT_EQ(lookup.getReason(), c.reason);
        // A failed lookup is judged by its reason alone; its address is not compared.
        if (c.found) {
            EXPECT_EQ(lookup.getAddress(), dotted(c.address));
        }
    }
    zel::HostLookup::setResolver(nullptr);
}

// Run in this process, so the leak check at its end sees what abandoned
// lookups leave behind.
TEST(HostLookup, ASilentNameServerHoldsOnlyItsThreadsAndAFewOfThem)
{
    {
        onlinetest::SilentNameServer names;
        std::vector<std::unique_ptr<zel::HostLookup>> held;
        for (int i = 0; i < zel::HostLookup::maxRunning; ++i)
            held.push_back(std::make_unique<zel::HostLookup>("sync.invalid"));
        // The count rises on the lookup threads, so wait until all of them are inside the
        // resolver; only then are the places known to be taken.
        onlinetest::updateUntil([] { return onlinetest::SilentNameServer::calls() == zel::HostLookup::maxRunning; });
        zel::HostLookup waiting("sync.invalid");
        EXPECT_FALSE(waiting.isDone());
        EXPECT_EQ(zel::HostLookup::getRunning(), zel::HostLookup::maxRunning);
        // Abandoned, they keep their places until the name server answers.
        held.clear();
        EXPECT_FALSE(waiting.isDone());
        // The count has not moved, so the waiting lookup never reached the resolver.
        EXPECT_EQ(onlinetest::SilentNameServer::calls(), zel::HostLookup::maxRunning);
    }
    // The name server was declared first and so is destroyed last; its destructor lets the threads
    // fail and waits until none is running.
    EXPECT_EQ(zel::HostLookup::getRunning(), 0);
}

} // namespace
