#pragma once
// Decay factors and day numbers remembered across the rows of one table.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "calc/day_number.h"
#include "calc/decay_model.h"

namespace tovela::batch {

// Decay factors shared by the rows of one table: tables measure on few
// distinct days, so the powers are paid once per combination.
class DecayCache {
public:
    const DecayFactors& Get(double ratio137, double ratio134, double tmDays, double tcDays);
    // DayNumberFromDate, remembered for the last date of each `slot` (0..2):
    // release and calculation dates repeat from row to row.
    double DayNumber(const DateFields& date, int slot);

private:
    struct RememberedDay {
        int32_t year = 0, month = 0, day = 0;
        double dayNumber = 0;
    };
    std::array<RememberedDay, 3> m_days{};
    struct Key {
        double ratio137, ratio134, tm, tc;
        bool operator==(const Key& o) const;
    };
    // Open addressing, the factors beside their key: a table of random
    // dates looks up a different entry on every row, and one cache line
    // read beats a bucket and a node.
    struct Slot {
        Key key;
        DecayFactors factors;
        bool used;
    };
    static size_t Hash(const Key& k);
    std::vector<Slot> m_slots;  // a power of two, at most half used
    size_t m_used = 0;
};

} // namespace tovela::batch
