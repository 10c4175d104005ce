#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "career/EventLineRecord.h"
#include "foundation/String.h"

// The lines of the historical and custom files: words between blanks, each
// "key=value", dates written as year, month and day in eight digits.
class EventLineWords {
public:
    static zel::String text(const EventLineRecord& line);
    // The key lower-cased, both trimmed of blanks, anything after a second "="
    // ignored; false for a word without "=".
    static bool split(const zel::String& word, zel::String& key, zel::String& value);
    // A career date as the lines write theirs, so that the two compare as text.
    static zel::String date(int year, int month, int day);
    // The year, month and day of such a date.
    static void dateParts(const zel::String& date, int& year, int& month, int& day);

    // The words of a line split as split does, without a copy: visit gets the
    // key and the value of each word with "=", both trimmed of blanks, the key
    // as written (compare it with keyIs).
    template <typename Visit>
    static void forEachPair(const EventLineRecord& line, Visit visit)
    {
        const std::string_view text(line.text, strnlen(line.text, sizeof line.text));
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find(' ', start);
            if (end == std::string_view::npos)
                end = text.size();
            const std::string_view word = text.substr(start, end - start);
            start = end + 1;
            const std::size_t equals = word.find('=');
            if (equals == std::string_view::npos)
                continue;
            const std::string_view value = word.substr(equals + 1);
            visit(trimBlanks(word.substr(0, equals)), trimBlanks(value.substr(0, value.find('='))));
        }
    }

    // The key, with capitals taken as small letters, is the small-letter name.
    static bool keyIs(std::string_view key, std::string_view lowerName)
    {
        if (key.size() != lowerName.size())
            return false;
        for (std::size_t i = 0; i < key.size(); ++i) {
            const char c = key[i] >= 'A' && key[i] <= 'Z' ? static_cast<char>(key[i] - 'A' + 'a') : key[i];
            if (c != lowerName[i])
                return false;
        }
        return true;
    }

private:
    static std::string_view trimBlanks(std::string_view text)
    {
        const std::size_t first = text.find_first_not_of(' ');
        if (first == std::string_view::npos)
            return std::string_view();
        return text.substr(first, text.find_last_not_of(' ') - first + 1);
    }
};
