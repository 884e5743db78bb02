#pragma once
// Conversions from real to 32-bit integer that never reach undefined behaviour:
// values beyond the int32 range clamp to its ends, NaN gives 0.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tovela {

// Toward zero, like a C cast, but saturating.
// Clamping first gives the same result for every value, and without a
// branch: the chart maps every point of its curves through here.
inline int32_t SaturatingTrunc(double v)
{
    const double inRange = std::min(std::max(v, -2147483648.0), 2147483647.0);
    return v == v ? static_cast<int32_t>(inRange) : 0;
}

// Toward zero into 64 bits, saturating near the int64 range; NaN gives 0.
inline int64_t SaturatingTrunc64(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= 9.2e18) return INT64_C(9200000000000000000);
    if (v <= -9.2e18) return -INT64_C(9200000000000000000);
    return static_cast<int64_t>(v);
}

// A 64-bit integer clamped to the int32 range.
inline int32_t ClampToInt32(int64_t v)
{
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// True when v truncated toward zero is representable as int32.
inline bool FitsInt32(double v) { return v > -2147483649.0 && v < 2147483648.0; }

}  // namespace tovela
