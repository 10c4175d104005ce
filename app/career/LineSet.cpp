/*
 * Cuts a text into sorted views of its lines, then filters a second text down to the lines absent
 * from the first.
 */
#include "career/LineSet.h"

#include <algorithm>

LineSet::LineSet(const std::string& text, std::size_t from)
{
    const std::string_view all(text);
    for (std::size_t at = from; at < all.size();) {
        const std::size_t end = all.find('\n', at);
        // An unfinished last line is dropped: "a\nb" yields only "a\n".
        if (end == std::string_view::npos)
            break;
        lines.push_back(all.substr(at, end + 1 - at));
        at = end + 1;
    }
    std::sort(lines.begin(), lines.end());
}

bool LineSet::holds(std::string_view line) const
{
    return std::binary_search(lines.begin(), lines.end(), line);
}

std::string LineSet::notHeld(const std::string& text) const
{
    std::string missing;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            break;
        const std::string_view line(text.data() + at, end + 1 - at);
        // Repeats are not merged: a missing line that occurs twice is appended twice.
        if (!holds(line))
            missing += line;
        at = end + 1;
    }
    return missing;
}
