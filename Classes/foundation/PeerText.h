#pragma once

#include <cstddef>
#include <string_view>

#include "foundation/String.h"

namespace zel {

// What a log line may show of a text the program did not write: an HTTP
// answer, a piece or key of one, a value an answer left in the store. A peer
// may put a secret anywhere in such a text, in any form (padded, encoded,
// split across reads, under another name, as digits), and no search finds
// every form: a line shows none of its bytes, only its size, or the text
// itself where the program has checked it to be a number too short to hold
// an identifier (a chance, a status, a small count). A key or name from a
// peer shows only where the caller knows it as one of its own (its own words
// cannot carry a secret); the caller shows size for any other.
class PeerText {
public:
    // "<11 bytes>", "<1 byte>".
    static String size(std::size_t bytes);
    static String size(std::string_view text) { return size(text.size()); }
    // The text when it is a plain decimal number of at most longestNumber
    // bytes (an optional "-", digits, at most one "." between digits); its
    // size otherwise.
    static String number(std::string_view text);
    // A number the program read from a peer's text, or drew from such
    // numbers: shown where it has at most longestNumber characters, and
    // otherwise as "<long number>", never its size, which tells how many
    // leading digits the text it came from holds.
    static String number(long long value);
    // True where number shows the text as it is.
    static bool showsWhole(std::string_view text);

    // Three bytes hold a chance of 0 to 100, an HTTP status or a count below
    // a thousand, and no run of four bytes of a secret.
    static constexpr std::size_t longestNumber = 3;
};

} // namespace zel
