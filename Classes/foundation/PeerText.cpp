/*
 * Decides whether a peer's text is a decimal number short enough to show, and otherwise describes
 * it by its byte count alone.
 */
#include "foundation/PeerText.h"

#include <string>

namespace zel {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

bool PeerText::showsWhole(std::string_view text)
{
    // The length is tested before the sign is removed, so a minus uses up one of the three bytes:
    // "-99" shows whole, "-100" does not.
    if (text.empty() || text.size() > longestNumber)
        return false;
    if (text[0] == '-')
        text.remove_prefix(1);
    bool point = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isDigit(text[i]))
            continue;
        if (text[i] != '.' || point || i == 0 || i + 1 == text.size())
            return false;
        point = true;
    }
    // A lone "-" is empty by now and is no number.
    return !text.empty();
}

String PeerText::size(std::size_t bytes)
{
    return String("<" + std::to_string(bytes) + (bytes == 1 ? " byte>" : " bytes>"));
}

String PeerText::number(std::string_view text)
{
    return showsWhole(text) ? String(std::string(text)) : size(text);
}

String PeerText::number(long long value)
{
    const std::string text = std::to_string(value);
    return showsWhole(text) ? String(text) : String("<long number>");
}

} // namespace zel
