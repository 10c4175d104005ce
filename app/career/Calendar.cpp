/*
 * Steps a career date one day at a time, rolling months and years over by the Gregorian month
 * lengths, and gives month names and a sortable number. Both stepping methods rely on daysInMonth,
 * which in turn asks isLeapYear about February.
 */
#include "career/Calendar.h"

Calendar::Calendar(int year, int month, int day) : year(year), month(month), day(day) {}

Calendar::~Calendar() = default;

bool Calendar::isLeapYear(int year)
{
    // The 400 rule has to come before the century rule: 2000 is a leap year, 1900 is not.
    if (year % 400 == 0)
        return true;
    return year % 4 == 0 && year % 100 != 0;
}

int Calendar::daysInMonth(int year, int month)
{
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
        return 31;
    case 4: case 6: case 9: case 11:
        return 30;
    case 2:
        return isLeapYear(year) ? 29 : 28;
    default:
        return 0;
    }
}

zel::String Calendar::monthName(int month)
{
    static const char* const names[12] = {
        "January", "February", "March", "April", "May", "June",
        "July", "August", "September", "October", "November", "December"};
    if (month < 1 || month > 12)
        return zel::String("");
    return zel::String(names[month - 1]);
}

void Calendar::addDays(int count)
{
    for (int i = 0; i < count; ++i) {
        // From 28 February 1916 one step gives the 29th and the next gives day 30, which exceeds
        // 29 and becomes 1 March.
        ++day;
        // A month out of range has 0 days, so it rolls over at the first step.
        if (day > daysInMonth(year, month)) {
            ++month;
            if (month > 12) {
                month = 1;
                ++year;
            }
            day = 1;
        }
    }
}

void Calendar::subtractDays(int count)
{
    for (int i = 0; i < count; ++i) {
        --day;
        if (day < 1) {
            --month;
            if (month < 1) {
                month = 12;
                --year;
            }
            // Read only after month and year have changed, since the length of the month being
            // entered counts: 1 March 1916 goes back to 29 February.
            day = daysInMonth(year, month);
        }
    }
}

int Calendar::toNumber() const
{
    // Wrapping arithmetic: absurd years must not be undefined behaviour.
    return static_cast<int>(static_cast<unsigned>(year) * 10000u + static_cast<unsigned>(month) * 100u +
                            static_cast<unsigned>(day));
}
