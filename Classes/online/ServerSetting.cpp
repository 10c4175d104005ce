/*
 * Keeps a host and port, and treats an empty host as the service being switched off.
 */
#include "online/ServerSetting.h"

#include "foundation/Log.h"

namespace zel {

void ServerSetting::set(const String& serverHost, int serverPort)
{
    host = serverHost;
    port = serverPort;
    // Each new setting may report once more that it is off.
    offReported = false;
}

bool ServerSetting::isOff(const char* tag, const char* service)
{
    if (!host.isEmpty())
        return false;
    if (!offReported)
        Log::log(tag, String("No ") + service + " server is set: nothing is sent", 3);
    offReported = true;
    return true;
}

} // namespace zel
