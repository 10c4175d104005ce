#pragma once

#include "foundation/String.h"

namespace zel {

// A server the program names in its settings. With no host the service
// sends nothing, and says so once.
class ServerSetting {
public:
    void set(const String& host, int port);
    const String& getHost() const { return host; }
    int getPort() const { return port; }
    // True while no host is set; the first time logs "No <service> server is
    // set: nothing is sent" under the tag.
    bool isOff(const char* tag, const char* service);

private:
    String host{""};
    int port = 80;
    bool offReported = false;
};

} // namespace zel
