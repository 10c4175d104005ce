#include "foundation/PeerText.h"

#include <string>

namespace zel {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isNumber(std::string_view text)
{
    if (text.empty() || text.size() > PeerText::longestNumber)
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
    return !text.empty();
}

} // namespace

String PeerText::size(std::size_t bytes)
{
    return String("<" + std::to_string(bytes) + (bytes == 1 ? " byte>" : " bytes>"));
}

String PeerText::number(std::string_view text)
{
    return isNumber(text) ? String(std::string(text)) : size(text);
}

} // namespace zel
