#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zel {

// How a page shows a text from outside (a folder's or a file's name, a
// pilot's name read from a file): pages are drawn through the program's
// fonts, which draw the code page's bytes (Windows1252), one a character,
// and only those of printable ASCII and of U+00A0 to U+00FF. A character the
// fonts draw shows as itself; one they lack as "\uXXXX" ("\U00XXXXXX" past
// U+FFFF); a byte that stands for no character, a control and a character
// that moves or hides text (as a line shows none: ShownText) as "\xHH" for
// each of its bytes. What comes out is drawn by the fonts whole, and nothing
// in it can break a page or hide a part of it.
class DrawnText {
public:
    // A text the system gave, UTF-8 where it is well formed: a path, a
    // folder's or a file's name.
    static std::string ofSystemText(std::string_view text);
    // A text of the program's own files or of the simulator's, in the code
    // page: a name a save or a mission log holds.
    static std::string ofCodePageText(std::string_view text);

    // Whether the fonts draw the byte: what every font of the program holds.
    static bool drawn(unsigned char byte) { return (byte >= 0x20 && byte < 0x7F) || byte >= 0xA0; }

    // The length of the escape the text begins with ("\xHH", "\uXXXX" or
    // "\UXXXXXXXX", as written here), 0 when it begins with none: one
    // character to a reader, which a line is never broken inside.
    static std::size_t escapeLength(std::string_view text);
};

} // namespace zel
