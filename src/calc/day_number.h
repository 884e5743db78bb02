#pragma once
#include <cstdint>

// One date as entered in one row of the window. No range is enforced;
// only year, month and day ever enter a day number.
struct DateFields {
    int32_t year;
    int32_t month;
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t second;
};

// Continuous day number of a proleptic Gregorian date (the Julian Day Number
// for ordinary dates: 2000-01-01 gives 2451545). Always a whole number.
// Out-of-range months and days roll into neighbouring months and years.
double DayNumberFromDate(int32_t year, int32_t month, double day);

// The calendar date of a day number (inverse of DayNumberFromDate for real
// dates): proleptic Gregorian, time fields 0. Exact for every day number of
// year 1 and later, which is as far back as any result date can lie.
DateFields DateFromDayNumber(int64_t dayNumber);
