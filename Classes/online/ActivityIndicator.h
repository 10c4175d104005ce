#pragma once

namespace zel {

// The process-wide activity-indicator flag that "showactivityindicator" sets.
// Nothing on this platform draws an indicator; the device-environment
// handler reads the flag from here once it exists.
class ActivityIndicator {
public:
    static void setShown(bool shown);
    static bool isShown();
};

} // namespace zel
