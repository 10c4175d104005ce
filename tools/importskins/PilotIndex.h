#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <unordered_map>

// The pilots of an import by the parts of their names that decide whether a
// row's name is theirs, so a row is not compared with every pilot before it.
// Two names are one pilot's when their last name parts are equal and the
// shorter of their lower-cased first words ("k" of "K. von Berg", "karl" of
// "Karl von Berg") begins the other.
class PilotIndex {
public:
    struct Key {
        std::string lastPart;
        std::string firstWord;  // never empty
    };

    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    // The lowest-numbered pilot whose key matches, or none.
    std::size_t find(const Key& key) const;
    void add(std::size_t pilot, const Key& key);
    void remove(std::size_t pilot, const Key& key);

private:
    using Pilots = std::set<std::size_t>;

    static std::size_t lowest(const std::unordered_map<std::string, Pilots>& index, const std::string& at);

    // By whole first word, and by each beginning of the first word; no
    // beginning longer than the longest word added can match, so a long name
    // is looked up in work of its length.
    struct Words {
        std::unordered_map<std::string, Pilots> byWord;
        std::unordered_map<std::string, Pilots> byBeginning;
        std::size_t longest = 0;
    };
    std::unordered_map<std::string, Words> byLastPart;
};
