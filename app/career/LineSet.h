#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The whole lines of a text from an offset on, each with its '\n', sorted
// once and looked up by halves: however many lines are asked for, the text
// is gone over once, where a search of it for each would cost its size
// times their number. Holds views into the text, which must outlive the set
// unchanged.
class LineSet {
public:
    LineSet() = default;
    LineSet(const std::string& text, std::size_t from);

    // Whether the text holds the line given (its '\n' included) as a line.
    bool holds(std::string_view line) const;
    // The whole lines of the text given that the set does not hold, in
    // their order.
    std::string notHeld(const std::string& text) const;

private:
    std::vector<std::string_view> lines;
};
