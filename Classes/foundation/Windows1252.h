#pragma once

#include <string>
#include <string_view>

namespace zel {

// The code page of the program's own texts: its language files and name
// lists, and so the names of its pilots and what its fonts draw, one byte a
// character. Lines on a terminal are UTF-8: a text of the program shown
// there as its bytes would show its letters escaped.
class Windows1252 {
public:
    // The characters the bytes stand for, in UTF-8. The five bytes the code
    // page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stay as they are,
    // so that a line shows them as bytes; every other byte becomes the
    // character it is, control bytes included, which a line then escapes.
    static std::string toUtf8(std::string_view text);
    // The same characters appended to out, as a line is built.
    static void appendUtf8(std::string& out, std::string_view text);
};

} // namespace zel
