#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/String.h"

// One line of a mission log split into its key/value words. A long log has
// hundreds of thousands of lines, so a record holds no strings of its own: it
// names a run of pairs of the reader that split it, whose values point into
// the log's own bytes. Records stay readable while that reader lives; once it
// splits other lines they may read other pairs or empty texts, never bytes
// outside the reader's texts.
struct ParsedLogLine {
    // The pairs of every line a reader split. The bytes hold the log's files
    // as read, each followed by the values of its lines that are not a
    // stretch of their line (a word glued across several blanks, the words of
    // a line split plainly), then lines split on their own. A log uses a
    // handful of keys, so each is stored once, lower-cased, and pairs name it
    // by id.
    struct Texts {
        struct Pair {
            std::size_t valueStart;
            std::uint32_t valueSize;
            std::uint32_t key;
        };

        // The pairs, kept without a vector's check of its room for each one:
        // a line makes room for all its pairs at once and writes them in place.
        class PairList {
        public:
            std::size_t size() const { return count; }
            const Pair& operator[](std::size_t index) const { return items[index]; }
            // Room for extra pairs after the used ones; the new ones are left
            // uninitialised, to be written before they are counted.
            Pair* room(std::size_t extra)
            {
                if (extra > capacity - count)
                    grow(extra);
                return items.get() + count;
            }
            Pair& emplace_back()
            {
                Pair& pair = *room(1);
                pair = Pair();
                ++count;
                return pair;
            }
            // The extra pairs written in the room made last now count.
            void add(std::size_t extra) { count += extra; }
            void resize(std::size_t smaller) { count = smaller; }
            void clear() { count = 0; }

        private:
            [[gnu::noinline]] void grow(std::size_t extra)
            {
                if (extra > std::numeric_limits<std::size_t>::max() / sizeof(Pair) / 2 - count)
                    throw std::length_error("mission log has too many pairs");
                const std::size_t wanted = std::max(count + extra, 2 * capacity);
                std::unique_ptr<Pair[]> larger(new Pair[wanted]);
                if (count > 0)
                    std::memcpy(larger.get(), items.get(), count * sizeof(Pair));
                items = std::move(larger);
                capacity = wanted;
            }

            std::unique_ptr<Pair[]> items;
            std::size_t count = 0;
            std::size_t capacity = 0;
        };

        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
        std::size_t capacity = 0;
        std::vector<std::string> keyNames;
        PairList pairs;

        std::size_t pairCount() const { return pairs.size(); }
        // Checked, so a record kept past a clear of its reader stays inside the texts.
        std::string_view key(std::size_t pair) const
        {
            if (pair >= pairs.size() || pairs[pair].key >= keyNames.size())
                return std::string_view();
            return keyNames[pairs[pair].key];
        }
        std::string_view value(std::size_t pair) const
        {
            if (pair >= pairs.size())
                return std::string_view();
            const Pair& p = pairs[pair];
            if (p.valueStart > size || p.valueSize > size - p.valueStart)
                return std::string_view();
            return std::string_view(bytes.get() + p.valueStart, p.valueSize);
        }
    };

    class Word {
    public:
        // Index 2p is the key of pair p, 2p + 1 its value.
        Word(const Texts* texts, std::size_t index) : texts(texts), index(index) {}
        std::string_view view() const
        {
            if (texts == nullptr)
                return std::string_view();
            return index % 2 == 0 ? texts->key(index / 2) : texts->value(index / 2);
        }
        std::string getText() const { return std::string(view()); }

    private:
        const Texts* texts;
        std::size_t index;
    };

    // The keys (Side 0) or the values (Side 1) of the line, in line order.
    template <std::size_t Side>
    class Words {
    public:
        Words(const Texts* texts, std::uint32_t first, std::uint32_t count) : texts(texts), first(first), count(count) {}
        std::size_t size() const { return count; }
        bool empty() const { return count == 0; }
        Word operator[](std::size_t index) const { return Word(texts, 2 * (first + index) + Side); }
        std::size_t firstPair() const { return first; }

    private:
        const Texts* texts;
        std::uint32_t first;
        std::uint32_t count;
    };

    // Key to value; a key given twice in one line reads as its later value.
    class Pairs {
    public:
        struct Pair {
            Word first;
            Word second;
        };
        class const_iterator {
        public:
            const_iterator(const Texts* texts, std::size_t pair) : pair{Word(texts, 2 * pair), Word(texts, 2 * pair + 1)}, index(pair) {}
            const Pair& operator*() const { return pair; }
            const Pair* operator->() const { return &pair; }
            bool operator==(const const_iterator& other) const { return index == other.index; }
            bool operator!=(const const_iterator& other) const { return index != other.index; }

        private:
            Pair pair;
            std::size_t index;
        };

        Pairs(const Texts* texts, std::uint32_t first, std::uint32_t count) : texts(texts), first(first), count(count) {}
        const_iterator find(std::string_view key) const
        {
            if (texts != nullptr) {
                for (std::size_t p = first + count; p-- > first;) {
                    if (texts->key(p) == key && p < texts->pairCount())
                        return const_iterator(texts, p);
                }
            }
            return end();
        }
        const_iterator find(const zel::String& key) const { return find(std::string_view(key.getText())); }
        const_iterator end() const { return const_iterator(nullptr, static_cast<std::size_t>(-1)); }
        // The number of different keys.
        std::size_t size() const
        {
            std::size_t distinct = 0;
            for (std::size_t p = first; texts != nullptr && p < first + count; ++p) {
                bool later = false;
                for (std::size_t q = p + 1; q < first + count && !later; ++q)
                    later = texts->key(q) == texts->key(p);
                distinct += later ? 0 : 1;
            }
            return distinct;
        }

    private:
        const Texts* texts;
        std::uint32_t first;
        std::uint32_t count;
    };

    ParsedLogLine(const Texts* texts, std::uint32_t first, std::uint32_t count) : keys(texts, first, count) {}

    // The three views name the same run of pairs with the same three fields,
    // so they share them: a record is 16 bytes, where a long log has hundreds
    // of thousands of them rewritten at every analysis.
    union {
        Words<0> keys;  // lower-case, in line order
        Words<1> values;
        Pairs valueByKey;
    };
};

static_assert(sizeof(ParsedLogLine) == sizeof(void*) + 2 * sizeof(std::uint32_t), "the views share their fields");
static_assert(std::is_standard_layout<ParsedLogLine::Words<0>>::value &&
                  std::is_standard_layout<ParsedLogLine::Words<1>>::value &&
                  std::is_standard_layout<ParsedLogLine::Pairs>::value,
              "the views are read through a common initial sequence");
