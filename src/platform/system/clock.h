#pragma once
// The clock and the local calendar. No toolkit here.

#include <cstdint>
#include <functional>

namespace tovela::sys {

// Seconds since the epoch; replaceable so tests can fix the clock.
int64_t CurrentTime();
void OverrideClock(std::function<int64_t()> clock);

struct CalendarDate {
    int year;   // e.g. 2024
    int month;  // 1..12
    int day;    // 1..31
};
// Local calendar date of `t`; false when the conversion fails.
bool LocalDate(int64_t t, CalendarDate* out);

}  // namespace tovela::sys
