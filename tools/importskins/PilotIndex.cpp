#include "importskins/PilotIndex.h"

namespace {

// Names hold no line end, so it parts the last name from the first word.
std::string at(const std::string& lastPart, const std::string& firstWord, std::size_t length)
{
    return lastPart + '\n' + firstWord.substr(0, length);
}

} // namespace

std::size_t PilotIndex::lowest(const std::unordered_map<std::string, Pilots>& index, const std::string& key)
{
    const auto found = index.find(key);
    return found == index.end() || found->second.empty() ? none : *found->second.begin();
}

std::size_t PilotIndex::find(const Key& key) const
{
    std::size_t pilot = lowest(byBeginning, at(key.lastPart, key.firstWord, key.firstWord.size()));
    for (std::size_t length = 1; length <= key.firstWord.size(); ++length) {
        const std::size_t shorter = lowest(byWord, at(key.lastPart, key.firstWord, length));
        if (shorter < pilot)
            pilot = shorter;
    }
    return pilot;
}

void PilotIndex::add(std::size_t pilot, const Key& key)
{
    byWord[at(key.lastPart, key.firstWord, key.firstWord.size())].insert(pilot);
    for (std::size_t length = 1; length <= key.firstWord.size(); ++length)
        byBeginning[at(key.lastPart, key.firstWord, length)].insert(pilot);
}

void PilotIndex::remove(std::size_t pilot, const Key& key)
{
    byWord[at(key.lastPart, key.firstWord, key.firstWord.size())].erase(pilot);
    for (std::size_t length = 1; length <= key.firstWord.size(); ++length)
        byBeginning[at(key.lastPart, key.firstWord, length)].erase(pilot);
}
