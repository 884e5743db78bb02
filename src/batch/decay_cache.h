#pragma once
// Decay factors and day numbers remembered across the rows of one table.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "calc/day_number.h"
#include "calc/decay_model.h"

namespace tovela::batch {

// Decay factors for the rows of one table. The powers belong to single
// days, not to pairs of dates: a table spans a few thousand distinct days
// however its measurement and calculation dates combine, so each day's
// powers are paid once and a row only multiplies and divides.
class DecayCache {
public:
    // Bit for bit PrepareDecayModel(ratio137, ratio134, tmDays, tcDays).
    const DecayFactors& Get(double ratio137, double ratio134, double tmDays, double tcDays);
    // DayNumberFromDate, remembered for the last date of each `slot` (0..2):
    // release and calculation dates repeat from row to row.
    double DayNumber(const DateFields& date, int slot)
    {
        const RememberedDay& r = m_days[static_cast<size_t>(slot)];
        if (r.year == date.year && r.month == date.month && r.day == date.day) return r.dayNumber;
        return RememberDay(date, slot);
    }

private:
    // DayNumber's long way: the day number computed and remembered.
    double RememberDay(const DateFields& date, int slot);
    DayDecay Day(double tDays);
    // Day's long way: the day computed, and kept when it is a whole day.
    [[gnu::noinline]] DayDecay DayComputed(double tDays);

    struct RememberedDay {
        int32_t year = 0, month = 0, day = 0;
        double dayNumber = 0;
    };
    std::array<RememberedDay, 3> m_days{};
    // The last row's inputs and factors: rows of one date come together.
    struct Key {
        double ratio137, ratio134, tm, tc;
        bool operator==(const Key& o) const;
    };
    Key m_lastKey{};
    DecayFactors m_last{};
    bool m_hasLast = false;
    // Direct-mapped by whole day, so memory stays fixed: 16384 consecutive
    // days (45 years) never evict one another, and a day that meets another
    // in its slot is simply computed again.
    struct DaySlot {
        int64_t day;
        DayDecay decay;
    };
    std::vector<DaySlot> m_slots;
};

}  // namespace tovela::batch
