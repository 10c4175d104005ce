/*
 * Answers the game service calls from one state shared by the whole process and built at its first
 * use. No call here reaches a network, and only login changes that state.
 */
#include "online/GameCenter.h"

#include "foundation/Log.h"

namespace zel {

namespace {

struct Service {
    String firstText{""};
    String secondText{""};
    bool loggedIn = false;
    bool loginRequested = false;
    // Nothing on this platform makes the service ready.
    bool serviceReady = false;
};

Service& service()
{
    static Service state;
    return state;
}

} // namespace

bool GameCenter::isAvailable()
{
    return false;
}

bool GameCenter::login()
{
    // Recorded whatever the outcome and cleared nowhere, so isLoginRequested stays true after a
    // single failed login.
    service().loginRequested = true;
    service().loggedIn = service().serviceReady;
    return service().loggedIn;
}

String GameCenter::getFirstText()
{
    return service().firstText;
}

String GameCenter::getSecondText()
{
    return service().secondText;
}

bool GameCenter::submitScore(std::int32_t score, const String& category)
{
    Log::log("GameCenter", String("submitScore ") + score + " for category: " + category, 4);
    return false;
}

bool GameCenter::isLoginRequested()
{
    return service().loginRequested;
}

} // namespace zel
