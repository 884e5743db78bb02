#include "calc/calculation.h"
#include "calc/saturate.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <vector>

SamplingPlan PlanSampling(double spanDays)
{
    // 64-bit steps: identical to 32-bit ones for every real span, and a span
    // of millions of years cannot overflow into a negative count.
    // Capped so that 2 * days cannot overflow.
    const int64_t days = std::clamp<int64_t>(tovela::SaturatingTrunc64(spanDays), 0, INT64_C(1000000000000000));
    int64_t n = 2 * days;
    int64_t step = 1;
    const int64_t k = n / 1024;
    if (k >= 1) {
        step = k;
        n = n / k;
    }
    return {static_cast<int32_t>(n), step};
}

std::string FormatValue(const char* format, double value)
{
    if (!std::isfinite(value)) return kUndefinedValueText;
    // One formatting pass for every ordinary value; a longer one (up to 1e308
    // in full) is formatted again into a buffer of its size.
    char local[128];
    const int len = std::snprintf(local, sizeof local, format, value);
    if (len <= 0) return {};
    if (static_cast<size_t>(len) < sizeof local) return std::string(local, static_cast<size_t>(len));
    std::vector<char> buf(static_cast<size_t>(len) + 1);
    std::snprintf(buf.data(), buf.size(), format, value);
    return std::string(buf.data(), static_cast<size_t>(len));
}

namespace {

// v * 10^decimals rounded to a whole number exactly as printf rounds: v is
// m * 2^e with a 53-bit m, and 10^d = 5^d * 2^d, so m * 5^d (< 2^63 for
// d <= 4) shifted by e + d is the exact product; ties go to even.
// False when |v| is too large for 64 bits.
template <int Decimals>
bool ScaledRounded(double v, uint64_t* scaled)
{
    static_assert(Decimals == 2 || Decimals == 4);  // digits go in pairs
    const double magnitude = std::fabs(v);
    // Mostly the product in doubles does: it is off from the exact one by at
    // most half its last bit, which changes the rounding only when the exact
    // product lies that close to a half. Such values, and larger ones, take
    // the exact path below.
    if (magnitude < 1e11) {
        const double x = magnitude * (Decimals == 2 ? 100.0 : 10000.0);
        // Through int64_t: x < 1e15 converts in one instruction each way.
        const auto whole = static_cast<int64_t>(x);
        const double fraction = x - static_cast<double>(whole);  // exact below 2^52
        auto q = static_cast<uint64_t>(whole);
        if (std::fabs(fraction - 0.5) > x * 0x1p-51) {
            q += static_cast<uint64_t>(fraction > 0.5);
            *scaled = q;
            return true;
        }
    }
    if (!(magnitude < 1e14)) return false;
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    const auto biased = static_cast<int>((bits >> 52) & 0x7ff);
    uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
    int exponent = -1074;  // subnormal: no hidden bit
    if (biased != 0) {
        mantissa |= uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    uint64_t pow5 = 1;
    for (int i = 0; i < Decimals; ++i) pow5 *= 5;
    const uint64_t product = mantissa * pow5;
    const int shift = exponent + Decimals;
    if (shift >= 0) {
        *scaled = product << shift;
        return true;
    }
    const int right = -shift;
    if (right >= 64) {
        *scaled = 0;  // below half a unit of the last decimal
        return true;
    }
    uint64_t q = product >> right;
    const uint64_t rest = product & ((uint64_t{1} << right) - 1);
    const uint64_t half = uint64_t{1} << (right - 1);
    // Without a branch: whether a value rounds up is a coin toss row by row.
    q += static_cast<uint64_t>((rest > half) | ((rest == half) & ((q & 1) != 0)));
    *scaled = q;
    return true;
}

constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";

// Eight decimal digits of v < 10^8 as text, the first in the lowest byte:
// four digits a lane, then two, then one, by multiplications that stand in
// for the divisions (exact for these ranges).
[[gnu::always_inline]] inline uint64_t EightDigits(uint64_t v)
{
    const uint64_t high = v / 10000, low = v % 10000;
    uint64_t x = high | (low << 32);
    const uint64_t hundreds = ((x * 10486) >> 20) & 0x0000007F0000007FULL;
    x = hundreds | ((x - hundreds * 100) << 16);
    const uint64_t tens = ((x * 103) >> 10) & 0x000F000F000F000FULL;
    x = tens | ((x - tens * 10) << 8);
    return x | 0x3030303030303030ULL;
}

uint32_t FourDigits(uint32_t v)
{
    const uint32_t hundreds = (v * 5243) >> 19;
    uint32_t x = hundreds | ((v - hundreds * 100) << 16);
    const uint32_t tens = ((x * 103) >> 10) & 0x000F000FU;
    x = tens | ((x - tens * 10) << 8);
    return x | 0x30303030U;
}

// The whole part's digits one pair at a time, for what EightDigits cannot take.
void WriteWholeDigits(char* end, uint64_t whole)
{
    while (whole >= 100) {
        const auto pair = static_cast<size_t>(whole % 100) * 2;
        whole /= 100;
        *--end = kDigitPairs[pair + 1];
        *--end = kDigitPairs[pair];
    }
    if (whole >= 10) {
        *--end = kDigitPairs[whole * 2 + 1];
        *--end = kDigitPairs[whole * 2];
    } else {
        *--end = static_cast<char>('0' + whole);
    }
}

// Everyday values take no data-dependent branch: the sign, the length and
// the rounding vary from cell to cell, and their mispredictions were most
// of a table's formatting time.
// A value of eight digits at most once scaled (below 10^4 with four
// decimals, 10^6 with two), as most cells are: every digit from one
// EightDigits, the whole part's leading zeros shifted out (one kept).
template <int Decimals>
char* WriteEightDigitFixed(char* p, uint64_t scaled)
{
    const uint64_t text = EightDigits(scaled);
    // Without a branch: the count of leading zeros varies cell by cell. The
    // marked byte, the last whole digit, stops the count there.
    constexpr uint64_t kLastWholeDigit = uint64_t{1} << (8 * (7 - Decimals));
    const auto zeros = static_cast<unsigned>(std::countr_zero((text ^ 0x3030303030303030ULL) | kLastWholeDigit)) / 8;
    const uint64_t whole = text >> (8 * zeros);
    std::memcpy(p, &whole, 8);  // the bytes past the whole part are overwritten below
    p += 8 - Decimals - zeros;
    *p++ = '.';
    using Fraction = std::conditional_t<Decimals == 4, uint32_t, uint16_t>;
    const auto fraction = static_cast<Fraction>(text >> (8 * (8 - Decimals)));
    std::memcpy(p, &fraction, Decimals);
    return p + Decimals;
}

template <int Decimals>
char* WriteFixedFast(char* p, double value)
{
    uint64_t scaled = 0;
    if (!ScaledRounded<Decimals>(value, &scaled)) return nullptr;
    *p = '-';
    p += std::signbit(value) ? 1 : 0;
    if (std::endian::native == std::endian::little && scaled < 100000000)
        return WriteEightDigitFixed<Decimals>(p, scaled);
    constexpr uint64_t kScale = Decimals == 2 ? 100 : 10000;
    const uint64_t whole = scaled / kScale;  // < 10^14
    auto fraction = static_cast<uint32_t>(scaled - whole * kScale);
    // Digits of the whole part, from its bit width (1233 / 4096 ~ log10 2).
    // clang-format off
    static constexpr uint64_t kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                                           1000000000, 10000000000, 100000000000, 1000000000000,
                                           10000000000000, 100000000000000, 1000000000000000};
    // clang-format on
    const auto estimate = static_cast<size_t>(std::bit_width(whole | 1) * 1233 >> 12);
    const size_t digits = estimate + static_cast<size_t>((whole | 1) >= kPowers[estimate]);
    if (std::endian::native == std::endian::little && whole < 100000000) {
        // All eight digits stored, the leading zeros shifted out first;
        // the bytes past the last digit are overwritten below.
        const uint64_t text = EightDigits(whole) >> (8 * (8 - digits));
        std::memcpy(p, &text, 8);
    } else {
        WriteWholeDigits(p + digits, whole);
    }
    p += digits;
    *p++ = '.';
    if constexpr (Decimals == 4) {
        if constexpr (std::endian::native == std::endian::little) {
            const uint32_t text = FourDigits(fraction);
            std::memcpy(p, &text, 4);
            return p + 4;
        }
        const size_t high = fraction / 100 * 2;
        p[0] = kDigitPairs[high];
        p[1] = kDigitPairs[high + 1];
        p += 2;
        fraction %= 100;
    }
    p[0] = kDigitPairs[fraction * 2];
    p[1] = kDigitPairs[fraction * 2 + 1];
    return p + 2;
}

}  // namespace

char* WriteFixed(char* p, double value, int decimals)
{
    // Tables format millions of values: an exact integer path for everyday
    // magnitudes, the general exact conversion (AppendFixed) for the rest.
    if (decimals == 4) return WriteFixedFast<4>(p, value);
    if (decimals == 2) return WriteFixedFast<2>(p, value);
    return nullptr;
}

void AppendFixed(std::string* out, double value, int decimals)
{
    if (!std::isfinite(value)) {
        out->append(kUndefinedValueText);
        return;
    }
    char text[kFixedTextMax];
    if (char* end = WriteFixed(text, value, decimals)) {
        out->append(text, static_cast<size_t>(end - text));
        return;
    }
    // The longest finite double in fixed notation has 309 integer digits.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    out->append(buf, static_cast<size_t>(res.ptr - buf));
}

void AppendShortest(std::string* out, double value)
{
    if (!std::isfinite(value)) {
        out->append(kUndefinedValueText);
        return;
    }
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out->append(buf, static_cast<size_t>(res.ptr - buf));
}

namespace {

const std::string kIdeographicSpace = "\u3000";

std::string Indent(int count)
{
    std::string s;
    for (int i = 0; i < count; ++i) s += kIdeographicSpace;
    return s;
}

std::string Bq(const std::string& indent, const char* nuclide, double v)
{
    return indent + nuclide + " = " + FormatValue("%4.4f", v) + " [Bq]";
}

std::string Ratio(const char* lead, double rho)
{
    return std::string(lead) + " 137Cs：134Cs = " + FormatValue("%4.4f", 1.0) + "：" + FormatValue("%4.4f", rho);
}

std::string Elapsed(double days) { return "経過日数： " + FormatValue("%4.2f", days) + " 日"; }

}  // namespace

ResultTexts FormatResultTexts(const DecayResult& r, double tmDays, double tcDays)
{
    ResultTexts t;
    const std::string one = Indent(1);
    t.measure = Elapsed(tmDays) + "\n" + Ratio("測定日における", r.ratioMeasure) + "\n\n" +
                Bq(one, "137Cs", r.measured137) + "\n" + Bq(one, "134Cs", r.measured134) + "\n\n" +
                "放出時総セシウム計算量：" + FormatValue("%4.4f", r.releaseTotal) + " [Bq]\n" +
                Bq(one, "137Cs", r.release137) + "\n" + Bq(one, "134Cs", r.release134);
    const std::string eighteen = Indent(18);
    t.calc = Ratio("計算日における", r.ratioForecast) + "\n\n" + "総セシウム量：" +
             FormatValue("%4.4f", r.forecastTotal) + " [Bq]\n" + Bq(eighteen, "137Cs", r.forecast137) + "\n" +
             Bq(eighteen, "134Cs", r.forecast134);
    t.elapsed = Elapsed(tcDays);
    return t;
}

CurveValues EvaluateCurves(double ratio137, double ratio134, double sDays)
{
    const double a = RelativeCs137(ratio137, sDays);
    return {a, RelativeCs134(ratio134, sDays) + a};
}

DecayCurves SampleDecayCurves(const SamplingPlan& plan, double ratio137, double ratio134)
{
    const size_t n = plan.pointCount > 0 ? static_cast<size_t>(plan.pointCount) : 0;
    DecayCurves c{std::vector<double>(n), std::vector<double>(n), std::vector<double>(n)};
    for (size_t i = 0; i < n; ++i) {
        const double s = static_cast<double>(static_cast<int64_t>(i) * plan.stepDays);
        c.x[i] = s / DaysPerYear;
        const CurveValues v = EvaluateCurves(ratio137, ratio134, s);
        c.y1[i] = v.cs137;
        c.y2[i] = v.total;
    }
    return c;
}
