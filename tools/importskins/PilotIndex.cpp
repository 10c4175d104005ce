/*
 * Finds the lowest pilot of the same last part whose first word begins the asked one or is begun
 * by it. Adding enters a pilot under his whole word and under each beginning of it. Removing
 * undoes just that, so it must be given the very key he was added with.
 */
#include "importskins/PilotIndex.h"

#include <algorithm>

std::size_t PilotIndex::lowest(const std::unordered_map<std::string, Pilots>& index, const std::string& key)
{
    const auto found = index.find(key);
    return found == index.end() || found->second.empty() ? none : *found->second.begin();
}

std::size_t PilotIndex::find(const Key& key) const
{
    const auto words = byLastPart.find(key.lastPart);
    if (words == byLastPart.end())
        return none;
    const Words& at = words->second;
    std::size_t pilot = key.firstWord.size() <= at.longest ? lowest(at.byBeginning, key.firstWord) : none;
    const std::size_t longest = std::min(key.firstWord.size(), at.longest);
    // Held words that begin the asked one: for "karl" the whole words "k", "ka", "kar" and "karl"
    // are tried. As none is the largest value, a pilot found is always below it.
    for (std::size_t length = 1; length <= longest; ++length) {
        const std::size_t shorter = lowest(at.byWord, key.firstWord.substr(0, length));
        if (shorter < pilot)
            pilot = shorter;
    }
    return pilot;
}

void PilotIndex::add(std::size_t pilot, const Key& key)
{
    Words& at = byLastPart[key.lastPart];
    at.longest = std::max(at.longest, key.firstWord.size());
    at.byWord[key.firstWord].insert(pilot);
    for (std::size_t length = 1; length <= key.firstWord.size(); ++length)
        at.byBeginning[key.firstWord.substr(0, length)].insert(pilot);
}

void PilotIndex::remove(std::size_t pilot, const Key& key)
{
    Words& at = byLastPart[key.lastPart];
    at.byWord[key.firstWord].erase(pilot);
    for (std::size_t length = 1; length <= key.firstWord.size(); ++length)
        at.byBeginning[key.firstWord.substr(0, length)].erase(pilot);
}
