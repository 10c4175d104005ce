#pragma once

#include <cstddef>
#include <string>

#include "foundation/String.h"

// The mission template's text as the generator reads it: "key = value"
// lines and the name lines that open blocks.
struct TemplateText {
    // The key before '=', trimmed and in lower case; the whole line without one.
    static zel::String keyOf(const zel::String& line);
    // What stands after '=', as it stands; empty without one.
    static zel::String valueOf(const zel::String& line);
    static zel::String blockName(const zel::String& line);
    static float numberValue(const zel::String& line);
    // Why the template at the path cannot be read, in the player's words;
    // empty when it can. The line reader takes a file byte by byte and cuts
    // lines at zero bytes, so text of two bytes a character reads as lines
    // of single letters, in which no block is ever found: such a template
    // must be refused for what it is. A file past limit bytes is refused.
    static std::string refusal(const zel::String& path, std::size_t limit);
};
