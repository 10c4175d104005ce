#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/String.h"

// One line of a mission log split into its key/value words. A long log has
// hundreds of thousands of lines, so a record holds no strings of its own: it
// names a run of pairs in the texts of the report that split it. Records stay
// readable while that report lives; once it splits other lines they may read
// other pairs or empty texts, never bytes outside the report's texts.
struct ParsedLogLine {
    // The keys and values of every pair of a report, end to end: the key of
    // pair p is text[bounds[2p], bounds[2p+1]), its value text[bounds[2p+1],
    // bounds[2p+2]).
    struct Texts {
        std::unique_ptr<char[]> text;
        std::size_t textSize = 0;
        std::size_t textCapacity = 0;
        std::vector<std::size_t> bounds = {0};

        std::size_t pairCount() const { return bounds.size() / 2; }
        std::string_view slice(std::size_t from, std::size_t to) const
        {
            // Clamped, so a record kept past a clear of its report stays inside the text.
            if (to >= bounds.size() || from > to)
                return std::string_view();
            const std::size_t begin = bounds[from];
            const std::size_t end = bounds[to];
            if (end > textSize || begin > end)
                return std::string_view();
            return std::string_view(text.get() + begin, end - begin);
        }
        std::string_view key(std::size_t pair) const { return slice(2 * pair, 2 * pair + 1); }
        std::string_view value(std::size_t pair) const { return slice(2 * pair + 1, 2 * pair + 2); }
        void clear()
        {
            textSize = 0;
            bounds.resize(1);
        }
    };

    class Word {
    public:
        Word(const Texts* texts, std::size_t from) : texts(texts), from(from) {}
        std::string_view view() const { return texts == nullptr ? std::string_view() : texts->slice(from, from + 1); }
        std::string getText() const { return std::string(view()); }

    private:
        const Texts* texts;
        std::size_t from;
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
                    if (texts->key(p) == key)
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

    ParsedLogLine(const Texts* texts, std::uint32_t first, std::uint32_t count)
        : keys(texts, first, count), values(texts, first, count), valueByKey(texts, first, count)
    {
    }

    Words<0> keys;  // lower-case, in line order
    Words<1> values;
    Pairs valueByKey;
};
