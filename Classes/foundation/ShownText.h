#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zel {

// How a line on a terminal shows a text it carries: printable ASCII and
// printable UTF-8 characters as they are; a control byte (a zero byte
// included), a byte that is not UTF-8 and a character that moves or hides
// text as "\xHH" per byte, so that nothing a text holds can break the line,
// move the cursor or drive the terminal.
class ShownText {
public:
    static void append(std::string& out, std::string_view text);

    // The same rules a byte or a character at a time, without the fast path
    // for runs of plain text and common letters: what append must give.
    static void appendPlainly(std::string& out, std::string_view text);

    // The length of the character the text starts with, with the character,
    // where a line shows it as it is (printable ASCII, or well-formed UTF-8
    // that neither controls nor moves or hides text); 0 for any other.
    static std::size_t shownCharacter(std::string_view text, std::uint32_t& character);
};

} // namespace zel
