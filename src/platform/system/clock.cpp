/*
 * Seconds come from the OverrideClock function if one is set, else std::time; LocalDate splits
 * seconds into a local date.
 */
#include "platform/system/clock.h"

#include <climits>
#include <ctime>

namespace tovela::sys {

namespace {
std::function<int64_t()> g_clock;
}  // namespace

int64_t CurrentTime()
{
    if (g_clock) return g_clock();
    return static_cast<int64_t>(std::time(nullptr));
}

void OverrideClock(std::function<int64_t()> clock) { g_clock = std::move(clock); }

bool LocalDate(int64_t t, CalendarDate* out)
{
    // Times beyond half the int64_t range are refused before the time_t cast.
    if (t < static_cast<int64_t>(LLONG_MIN / 2) || t > static_cast<int64_t>(LLONG_MAX / 2)) return false;
    const time_t tt = static_cast<time_t>(t);
    struct tm parts {};
    if (localtime_r(&tt, &parts) == nullptr) return false;
    // tm_year + 1900 must fit an int.
    if (parts.tm_year > INT_MAX - 1900) return false;
    // tm counts years from 1900 and months from 0: tm_year 124, tm_mon 0 give 2024, 1.
    out->year = parts.tm_year + 1900;
    out->month = parts.tm_mon + 1;
    out->day = parts.tm_mday;
    return true;
}

}  // namespace tovela::sys
