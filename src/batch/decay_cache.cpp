#include "batch/decay_cache.h"

#include <bit>
#include <cstring>

namespace tovela::batch {

bool DecayCache::Key::operator==(const Key& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }

size_t DecayCache::Hash(const Key& k)
{
    uint64_t h = 1469598103934665603ULL;
    for (double d : {k.ratio137, k.ratio134, k.tm, k.tc}) {
        h ^= std::bit_cast<uint64_t>(d);
        h *= 1099511628211ULL;
        h ^= h >> 29;
    }
    // Whole days have no low mantissa bits, and the table takes the low
    // bits of the hash: mix the high ones down.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return static_cast<size_t>(h);
}

const DecayFactors& DecayCache::Get(double ratio137, double ratio134, double tmDays, double tcDays)
{
    // Bounded: a table of all-distinct dates starts over now and then.
    constexpr size_t kMostEntries = 65536;
    const Key key{ratio137, ratio134, tmDays, tcDays};
    if (m_slots.empty()) m_slots.resize(1024);
    for (;;) {
        const size_t mask = m_slots.size() - 1;
        for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
            Slot& slot = m_slots[i];
            if (slot.used && slot.key == key) return slot.factors;
            if (slot.used) continue;
            if (2 * (m_used + 1) <= m_slots.size()) {
                slot = {key, PrepareDecayModel(ratio137, ratio134, tmDays, tcDays), true};
                ++m_used;
                return slot.factors;
            }
            break;
        }
        // Full: twice the room while under the bound, else start over.
        std::vector<Slot> old;
        old.swap(m_slots);
        m_used = 0;
        if (old.size() / 2 >= kMostEntries) {
            m_slots.resize(old.size());
            continue;
        }
        m_slots.resize(2 * old.size());
        const size_t wider = m_slots.size() - 1;
        for (const Slot& o : old) {
            if (!o.used) continue;
            size_t i = Hash(o.key) & wider;
            while (m_slots[i].used) i = (i + 1) & wider;
            m_slots[i] = o;
            ++m_used;
        }
    }
}

double DecayCache::DayNumber(const DateFields& date, int slot)
{
    RememberedDay& r = m_days[static_cast<size_t>(slot)];
    if (r.year != date.year || r.month != date.month || r.day != date.day) {
        r = {date.year, date.month, date.day, DayNumberFromDate(date.year, date.month, date.day)};
    }
    return r.dayNumber;
}

} // namespace tovela::batch
