#include "batch/decay_cache.h"

#include <bit>
#include <cmath>
#include <limits>

namespace tovela::batch {

namespace {

constexpr size_t kDaySlots = 16384;
constexpr int64_t kNoDay = std::numeric_limits<int64_t>::min();

}  // namespace

bool DecayCache::Key::operator==(const Key& o) const
{
    // Bit for bit, as a byte comparison would, without a call per row.
    const auto same = [](double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); };
    return same(ratio137, o.ratio137) && same(ratio134, o.ratio134) && same(tm, o.tm) && same(tc, o.tc);
}

DayDecay DecayCache::Day(double tDays)
{
    // A whole day already in its slot, as nearly every row's: a look, no call.
    if (std::fabs(tDays) < 1e15 && !m_slots.empty()) {
        const auto day = static_cast<int64_t>(tDays);
        const DaySlot& slot = m_slots[static_cast<size_t>(day) & (kDaySlots - 1)];
        if (slot.day == day && static_cast<double>(day) == tDays) return slot.decay;
    }
    return DayComputed(tDays);
}

DayDecay DecayCache::DayComputed(double tDays)
{
    // Only whole days in a plain range are kept; a fraction or an extreme
    // span is computed as it comes (its slot could not name it exactly).
    if (!(std::fabs(tDays) < 1e15)) return DecayOnDay(tDays);
    const auto day = static_cast<int64_t>(tDays);
    if (static_cast<double>(day) != tDays) return DecayOnDay(tDays);
    if (m_slots.empty()) m_slots.assign(kDaySlots, DaySlot{kNoDay, {}});
    DaySlot& slot = m_slots[static_cast<size_t>(day) & (kDaySlots - 1)];
    slot = {day, DecayOnDay(tDays)};
    return slot.decay;
}

const DecayFactors& DecayCache::Get(double ratio137, double ratio134, double tmDays, double tcDays)
{
    const Key key{ratio137, ratio134, tmDays, tcDays};
    if (m_hasLast && key == m_lastKey) return m_last;
    m_last = CombineDecayFactors(ratio137, ratio134, Day(tmDays), Day(tcDays));
    m_lastKey = key;
    m_hasLast = true;
    return m_last;
}

double DecayCache::RememberDay(const DateFields& date, int slot)
{
    RememberedDay& r = m_days[static_cast<size_t>(slot)];
    r = {date.year, date.month, date.day, DayNumberFromDate(date.year, date.month, date.day)};
    return r.dayNumber;
}

}  // namespace tovela::batch
