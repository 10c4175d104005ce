/*
 * Numbers the copies of a file by name alone, without touching the file system. numberOf parses a
 * name into its digits, nameOf does the reverse, and next uses both to find the highest number and
 * draw new names after it. Numbers stay decimal strings, so their length is not bound by an
 * integer type.
 */
#include "platform/NumberedNames.h"

#include <set>

namespace zel {

namespace {

// Numbers this short are counted as numbers when the lowest free ones are
// sought; any longer one lies far past them.
const std::size_t countedDigits = 18;

// Adds one by hand, carrying from the right: "199" becomes "200", and "99" runs out of digits and
// becomes "100".
std::string plusOne(std::string digits)
{
    for (std::size_t i = digits.size(); i > 0; --i) {
        if (digits[i - 1] != '9') {
            ++digits[i - 1];
            return digits;
        }
        digits[i - 1] = '0';
    }
    return "1" + digits;
}

std::string nameOf(const std::string& stem, const std::string& number)
{
    return number == "1" ? stem : stem + "." + number;
}

std::size_t lengthInFolder(const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name.size() : name.size() - slash - 1;
}

} // namespace

std::string NumberedNames::numberOf(const std::string& name, const std::string& stem)
{
    if (name.compare(0, stem.size(), stem) != 0)
        return std::string();
    if (name.size() == stem.size())
        return "1";
    // At least one digit must follow the dot, and not a leading zero: "save.", "save.0" and
    // "save.07" are no copies of "save".
    if (name.size() < stem.size() + 2 || name[stem.size()] != '.' || name[stem.size() + 1] == '0')
        return std::string();
    for (std::size_t i = stem.size() + 1; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return std::string();
    return name.substr(stem.size() + 1);
}

bool NumberedNames::below(const std::string& a, const std::string& b)
{
    // Without leading zeros the longer number is the larger, so "9" is below "10"; text order
    // decides only between equal lengths.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

std::vector<std::string> NumberedNames::next(const std::vector<std::string>& names, const std::string& stem,
                                             std::size_t count, std::size_t longestName)
{
    // With no copy in the list the first name drawn is number 1, the bare stem.
    std::string number = "0";
    std::set<unsigned long long> inUse;
    for (const std::string& name : names) {
        const std::string in = numberOf(name, stem);
        if (in.empty())
            continue;
        if (below(number, in))
            number = in;
        if (in.size() <= countedDigits)
            inUse.insert(std::stoull(in));
    }
    std::vector<std::string> drawn;
    bool pastHighest = true;
    unsigned long long lowest = 1;
    while (drawn.size() < count) {
        if (pastHighest) {
            number = plusOne(number);
            if (lengthInFolder(nameOf(stem, number)) <= longestName) {
                // Recorded so that the search from below cannot draw it again. With "save" and
                // "save.8" in use and 6 bytes allowed, two names are "save.9" and then, as
                // "save.10" is too long, "save.2".
                if (number.size() <= countedDigits)
                    inUse.insert(std::stoull(number));
                drawn.push_back(nameOf(stem, number));
                continue;
            }
            pastHighest = false;
        }
        while (inUse.count(lowest) != 0)
            ++lowest;
        inUse.insert(lowest);
        drawn.push_back(nameOf(stem, std::to_string(lowest)));
    }
    return drawn;
}

} // namespace zel
