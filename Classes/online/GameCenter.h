#pragma once

#include <cstdint>

#include "foundation/String.h"

namespace zel {

// The game service's interface in its placeholder form: nothing connects,
// queries answer false or "", a login never succeeds, and a submitted score
// only makes a log line (tag "GameCenter").
class GameCenter {
public:
    static bool isAvailable();
    static bool login();
    static String getFirstText();
    static String getSecondText();
    static bool submitScore(std::int32_t score, const String& category);

    static bool isLoginRequested();
};

} // namespace zel
