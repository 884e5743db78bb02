#pragma once
// Conversions from real to 32-bit integer that never reach undefined behaviour:
// values beyond the int32 range clamp to its ends, NaN gives 0.

#include <cmath>
#include <cstdint>
#include <limits>

namespace tovela {

// Toward zero, like a C cast, but saturating.
inline int32_t SaturatingTrunc(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483649.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// True when v truncated toward zero is representable as int32.
inline bool FitsInt32(double v)
{
    return v > -2147483649.0 && v < 2147483648.0;
}

} // namespace tovela
