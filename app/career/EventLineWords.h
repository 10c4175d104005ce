#pragma once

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
};
