/*
 * Takes event lines apart into keys, values and dates, working on copies of the text, where
 * forEachPair in the header works on views.
 */
#include "career/EventLineWords.h"

#include <vector>

zel::String EventLineWords::text(const EventLineRecord& line)
{
    return zel::String(line.text);
}

bool EventLineWords::split(const zel::String& word, zel::String& key, zel::String& value)
{
    std::vector<zel::String> pieces = word.split("=");
    if (pieces.size() < 2)
        return false;
    key = pieces[0].toLowerCase().trim(' ');
    // For "a=b=c" the key is "a" and the value "b".
    value = pieces[1].trim(' ');
    return true;
}

zel::String EventLineWords::date(int year, int month, int day)
{
    // 6 April 1917 becomes "19170406"; the fixed width makes text order the order of days.
    return zel::String(year) + zel::twoDigits(month) + zel::twoDigits(day);
}

void EventLineWords::dateParts(const zel::String& date, int& year, int& month, int& day)
{
    year = date.left(4).toInt();
    month = date.substring(4, 2).toInt();
    day = date.substring(6, 2).toInt();
}
