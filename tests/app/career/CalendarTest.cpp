/*
 * Checks the career calendar's date arithmetic, month lengths, sortable date numbers and month
 * names. The stepping tests build a date, move it in place with addDays or subtractDays, then
 * compare its parts or its packed number with known dates. The static lookups are checked
 * separately, including for months outside 1 to 12.
 */
#include "career/Calendar.h"

#include <gtest/gtest.h>

namespace {

struct Step {
    int year, month, day;
    int days;  // positive: addDays, negative: subtractDays of the magnitude
    int toYear, toMonth, toDay;
};

// Invalid starting dates are covered too: a month with no days is left at the first step, so month
// 13 goes to 1 January of the next year and month 0 to 1 January of the same year.
const Step steps[] = {
    {1916, 2, 28, 1, 1916, 2, 29},
    {1917, 2, 28, 1, 1917, 3, 1},
    {1917, 12, 31, 1, 1918, 1, 1},
    {1918, 1, 1, -1, 1917, 12, 31},
    {1916, 3, 1, -1, 1916, 2, 29},
    {1917, 3, 1, -1, 1917, 2, 28},
    {1917, 4, 31, 1, 1917, 5, 1},    // a day past the month's end
    {1917, 13, 5, 1, 1918, 1, 1},    // month 13 has no days
    {1917, 0, 5, 1, 1917, 1, 1},
    {1916, 1, 1, 366, 1917, 1, 1},   // a leap year
    {1917, 1, 1, 365, 1918, 1, 1},
    {1918, 11, 11, -365, 1917, 11, 11},
    {1900, 2, 28, 1, 1900, 3, 1},    // not a leap year
    {2000, 2, 28, 1, 2000, 2, 29},
};

TEST(CalendarTest, StepsDayByDay)
{
    for (const Step& s : steps) {
        Calendar date(s.year, s.month, s.day);
        // The sign only picks the method; the magnitude is passed on, because counts below one
        // move nothing.
        if (s.days > 0)
            date.addDays(s.days);
        else
            date.subtractDays(-s.days);
        EXPECT_EQ(date.getYear(), s.toYear) << s.year << "-" << s.month << "-" << s.day << " " << s.days;
        EXPECT_EQ(date.getMonth(), s.toMonth) << s.year << "-" << s.month << "-" << s.day << " " << s.days;
        EXPECT_EQ(date.getDay(), s.toDay) << s.year << "-" << s.month << "-" << s.day << " " << s.days;
    }
}

TEST(CalendarTest, CountsBelowOneChangeNothing)
{
    for (int count : {0, -1, -400}) {
        Calendar date(1917, 6, 15);
        date.addDays(count);
        date.subtractDays(count);
        // The number is year * 10000 + month * 100 + day, so one comparison covers all three
        // parts.
        EXPECT_EQ(date.toNumber(), 19170615) << count;
    }
}

TEST(CalendarTest, AddThenSubtractReturnsOverTheWholeWar)
{
    Calendar date(1914, 7, 28);
    // Four years to 28 July 1918 make 1461 days with 29 February 1916, and 106 more reach 11
    // November.
    date.addDays(1567);
    EXPECT_EQ(date.toNumber(), 19181111);
    date.subtractDays(1567);
    EXPECT_EQ(date.toNumber(), 19140728);
}

TEST(CalendarTest, DaysInMonth)
{
    struct Case { int year, month, days; };
    // 1900 divides by 100 but not by 400, so its February has 28 days, while 2000 has 29.
    const Case cases[] = {{1917, 1, 31}, {1917, 4, 30}, {1917, 2, 28}, {1916, 2, 29}, {1900, 2, 28},
                          {2000, 2, 29}, {1917, 12, 31}, {1917, 0, 0},  {1917, 13, 0}, {1917, -3, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Calendar::daysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
}

TEST(CalendarTest, NumbersSortAsDates)
{
    Calendar armistice(1918, 11, 10);
    EXPECT_EQ(armistice.toNumber(), 19181110);
    // Stepping changes the object itself, so copies keep the reference date intact.
    Calendar after = armistice;
    after.addDays(1);
    Calendar before = armistice;
    before.subtractDays(1);
    EXPECT_GT(after.toNumber(), armistice.toNumber());
    EXPECT_LT(before.toNumber(), armistice.toNumber());
    Calendar yearEnd(1917, 12, 31);
    yearEnd.addDays(1);
    // Month and day both drop to 1 here, yet 19180101 is still larger because the year weighs
    // most.
    EXPECT_GT(yearEnd.toNumber(), 19171231);
}

TEST(CalendarTest, MonthNames)
{
    EXPECT_EQ(Calendar::monthName(1), "January");
    EXPECT_EQ(Calendar::monthName(2), "February");
    EXPECT_EQ(Calendar::monthName(9), "September");
    EXPECT_EQ(Calendar::monthName(12), "December");
    // Tests both neighbours of the valid range and a negative month.
    for (int outside : {0, 13, -1})
        EXPECT_EQ(Calendar::monthName(outside), "") << outside;
}

} // namespace
