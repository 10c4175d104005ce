#pragma once

#include "foundation/String.h"

// A career date. The fields are stored unchecked: the stepping rules say what
// happens to a day or month out of range, and callers rely on that.
class Calendar {
public:
    Calendar(int year, int month, int day);
    virtual ~Calendar();

    static bool isLeapYear(int year);
    // 0 for a month outside 1..12.
    static int daysInMonth(int year, int month);
    static zel::String monthName(int month);

    // One day per step, so the cost grows with the count; counts below 1 do nothing.
    void addDays(int count);
    void subtractDays(int count);

    int getDay() const { return day; }
    int getMonth() const { return month; }
    int getYear() const { return year; }

    // year * 10000 + month * 100 + day: sorts as the dates do for valid dates.
    int toNumber() const;

private:
    int year;
    int month;
    int day;
};
