#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/DrawnText.h"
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
    // The text as a page draws it: the fields hold the code page's names.
    template <std::size_t N>
    static zel::String drawn(const char (&field)[N])
    {
        return zel::String(zel::DrawnText::ofCodePageText(std::string_view(field, strnlen(field, N))));
    }
};
