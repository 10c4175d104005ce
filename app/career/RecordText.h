#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "foundation/String.h"

// The text of a fixed-size name field of a career record: a save read from
// disk need not end it with a zero.
class RecordText {
public:
    template <std::size_t N>
    static zel::String of(const char (&field)[N])
    {
        return zel::String(std::string(field, strnlen(field, N)));
    }
};
