#pragma once

#include "foundation/String.h"

namespace zel {

// The receiver of an HTTP request's result: called once per start of the
// request, with the answer, the identifier given with the callback and
// whether the answer arrived completely.
class HTTPCallback {
public:
    HTTPCallback() = default;
    virtual ~HTTPCallback();

    virtual void onAnswer(String answer, String identifier, bool success) = 0;
};

} // namespace zel
