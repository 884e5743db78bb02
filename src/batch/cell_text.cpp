#include "batch/cell_text.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <cstdint>
#include <cmath>

#include "calc/text_rules.h"

namespace tovela::batch {

namespace {

using tovela::DaysInMonth;
using tovela::IsDigit;
using tovela::Trim;

bool IsAscii(std::string_view s)
{
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// Reads minDigits..maxDigits digits at `pos`, and no more digits follow.
bool ReadDigits(std::string_view s, size_t* pos, size_t minDigits, size_t maxDigits, int* value)
{
    size_t n = 0;
    int v = 0;
    while (*pos < s.size() && IsDigit(s[*pos]) && n < maxDigits) {
        v = v * 10 + (s[*pos] - '0');
        ++*pos;
        ++n;
    }
    if (n < minDigits || (*pos < s.size() && IsDigit(s[*pos]))) return false;
    *value = v;
    return true;
}

bool Take(std::string_view s, size_t* pos, std::string_view token)
{
    if (s.substr(*pos, token.size()) != token) return false;
    *pos += token.size();
    return true;
}

void SkipBlanks(std::string_view s, size_t* pos)
{
    while (*pos < s.size() && s[*pos] == ' ') ++*pos;
}

bool IsCalendarDate(int year, int month, int day)
{
    // Every month has 28 days: the calendar is asked only past them.
    return year >= 1 && month >= 1 && month <= 12 && day >= 1 && (day <= 28 || day <= DaysInMonth(year, month));
}

// "2011-03-12" (or with slashes) as most cells write it, in one look;
// false for anything else, which the general reading takes in its turn.
bool ParsePlainIsoDate(std::string_view t, DateFields* date)
{
    if (t.size() != 10 || (t[4] != '-' && t[4] != '/') || t[7] != t[4]) return false;
    const auto digit = [&t](size_t i) { return static_cast<unsigned>(t[i]) - unsigned{'0'}; };
    const unsigned d0 = digit(8), d1 = digit(9);
    unsigned year = 0, month = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // "YYYY-MM-" as one word, its separators read as '0': the digits
        // checked and paired all at once.
        constexpr uint64_t kZeros = 0x3030303030303030ULL, kHigh = 0xF0F0F0F0F0F0F0F0ULL;
        constexpr uint64_t kSeparators = 0xFF0000FF00000000ULL;  // bytes 4 and 7
        uint64_t word;
        std::memcpy(&word, t.data(), 8);
        word = (word & ~kSeparators) | (kZeros & kSeparators);
        if ((word & kHigh) != kZeros || ((word + 0x0606060606060606ULL) & kHigh) != kZeros) return false;
        const uint64_t values = word - kZeros;
        const uint64_t pairs = values * 10 + (values >> 8);  // byte 2k: digits 2k and 2k + 1 as a number
        year = static_cast<unsigned>((pairs & 0xFF) * 100 + ((pairs >> 16) & 0xFF));
        month = static_cast<unsigned>((pairs >> 40) & 0xFF);
    } else {
        const unsigned y0 = digit(0), y1 = digit(1), y2 = digit(2), y3 = digit(3), m0 = digit(5), m1 = digit(6);
        if (y0 > 9 || y1 > 9 || y2 > 9 || y3 > 9 || m0 > 9 || m1 > 9) return false;
        year = y0 * 1000 + y1 * 100 + y2 * 10 + y3;
        month = m0 * 10 + m1;
    }
    if (d0 > 9 || d1 > 9) return false;
    const auto day = static_cast<int>(d0 * 10 + d1);
    if (!IsCalendarDate(static_cast<int>(year), static_cast<int>(month), day)) return false;
    *date = {static_cast<int>(year), static_cast<int>(month), day, 0, 0, 0};
    return true;
}

int64_t Key(int year, int month, int day) { return (int64_t{year} * 16 + month) * 32 + day; }

// "2011-03-12" or "2011/3/12", with an optional time of day.
bool ParseNumericDate(std::string_view text, DateFields* date)
{
    size_t pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!ReadDigits(text, &pos, 4, 4, &year)) return false;
    if (pos >= text.size() || (text[pos] != '-' && text[pos] != '/')) return false;
    const char separator = text[pos++];
    if (!ReadDigits(text, &pos, 1, 2, &month)) return false;
    if (pos >= text.size() || text[pos] != separator) return false;
    ++pos;
    if (!ReadDigits(text, &pos, 1, 2, &day)) return false;
    if (pos < text.size()) {
        // A time of day is allowed and kept, never used.
        if (text[pos] != ' ' && text[pos] != 'T') return false;
        ++pos;
        if (!ReadDigits(text, &pos, 1, 2, &hour)) return false;
        if (pos >= text.size() || text[pos] != ':') return false;
        ++pos;
        if (!ReadDigits(text, &pos, 2, 2, &minute)) return false;
        if (pos < text.size()) {
            if (text[pos] != ':') return false;
            ++pos;
            if (!ReadDigits(text, &pos, 2, 2, &second)) return false;
        }
        if (pos != text.size() || hour > 23 || minute > 59 || second > 59) return false;
    }
    if (!IsCalendarDate(year, month, day)) return false;
    *date = {year, month, day, hour, minute, second};
    return true;
}

// What follows a year: "年M月D日" (blanks allowed around the marks), or
// ".M.D", "/M/D", "-M-D" with one separator. Nothing may follow.
bool ReadMonthDay(std::string_view s, size_t pos, int* month, int* day)
{
    SkipBlanks(s, &pos);
    if (Take(s, &pos, "年")) {
        SkipBlanks(s, &pos);
        if (!ReadDigits(s, &pos, 1, 2, month)) return false;
        SkipBlanks(s, &pos);
        if (!Take(s, &pos, "月")) return false;
        SkipBlanks(s, &pos);
        if (!ReadDigits(s, &pos, 1, 2, day)) return false;
        SkipBlanks(s, &pos);
        return Take(s, &pos, "日") && pos == s.size();
    }
    if (pos >= s.size() || (s[pos] != '.' && s[pos] != '/' && s[pos] != '-')) return false;
    const char separator = s[pos++];
    if (!ReadDigits(s, &pos, 1, 2, month)) return false;
    if (pos >= s.size() || s[pos] != separator) return false;
    ++pos;
    return ReadDigits(s, &pos, 1, 2, day) && pos == s.size();
}

struct Era {
    std::string_view name;
    char letter;
    int offset;  // Gregorian year = offset + era year
    int first[3];
    int last[3];
};

// Each era from its first day to its last. 明治 is read from 明治6年, the
// year the Gregorian calendar came in: its earlier dates are lunisolar.
// clang-format off
constexpr Era kEras[] = {
    {"明治", 'M', 1867, {1873, 1, 1}, {1912, 7, 29}},
    {"大正", 'T', 1911, {1912, 7, 30}, {1926, 12, 24}},
    {"昭和", 'S', 1925, {1926, 12, 25}, {1989, 1, 7}},
    {"平成", 'H', 1988, {1989, 1, 8}, {2019, 4, 30}},
    {"令和", 'R', 2018, {2019, 5, 1}, {9999, 12, 31}},
};
// clang-format on

std::string IsoText(const int (&d)[3]) { return IsoDateText({d[0], d[1], d[2], 0, 0, 0}); }

CellRefusal OutsideEra(const Era& era)
{
    const std::string name(era.name);
    if (era.last[0] == 9999) {
        return {"is outside the era " + name + " (from " + IsoText(era.first) + ")",
                "は" + name + "の期間 (" + IsoText(era.first) + " から) の外の日付です"};
    }
    return {"is outside the era " + name + " (" + IsoText(era.first) + " to " + IsoText(era.last) + ")",
            "は" + name + "の期間 (" + IsoText(era.first) + " から " + IsoText(era.last) + " まで) の外の日付です"};
}

// A date of a Japanese era; false with `why` when the text names an era
// but is no date of it (left empty when it names none: most texts that reach
// here are no date at all, and need no words unless someone asks).
bool ParseEraDate(std::string_view s, DateFields* date, CellRefusal* why)
{
    const Era* era = nullptr;
    size_t pos = 0;
    for (const Era& e : kEras) {
        if (s.substr(0, e.name.size()) == e.name) {
            era = &e;
            pos = e.name.size();
        } else if (!s.empty() && (s[0] == e.letter || s[0] == e.letter - 'A' + 'a')) {
            era = &e;
            pos = 1;
        }
        if (era) break;
    }
    if (!era) return false;
    *why = NotADateRefusal();
    SkipBlanks(s, &pos);
    int year = 0;
    if (Take(s, &pos, "元")) year = 1;
    else if (!ReadDigits(s, &pos, 1, 4, &year) || year < 1) return false;
    const int gregorian = era->offset + year;
    if (era->letter == 'M' && year < 6) {
        *why = {"is a lunisolar date before 明治6年 (1873), which is not read",
                "は明治6年 (1873年) より前の旧暦の日付で、読めません"};
        return false;
    }
    // A year the era never reached is refused as such, day or no day.
    if (gregorian < era->first[0] || gregorian > era->last[0]) {
        *why = OutsideEra(*era);
        return false;
    }
    int month = 0, day = 0;
    if (!ReadMonthDay(s, pos, &month, &day)) return false;
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(gregorian, month)) return false;
    const int64_t key = Key(gregorian, month, day);
    if (key < Key(era->first[0], era->first[1], era->first[2]) || key > Key(era->last[0], era->last[1], era->last[2])) {
        *why = OutsideEra(*era);
        return false;
    }
    *date = {gregorian, month, day, 0, 0, 0};
    return true;
}

// "2012年1月20日", and "2012.1.20" beside it.
bool ParseYearMarkDate(std::string_view s, DateFields* date)
{
    size_t pos = 0;
    int year = 0, month = 0, day = 0;
    if (!ReadDigits(s, &pos, 4, 4, &year) || !ReadMonthDay(s, pos, &month, &day)) return false;
    if (!IsCalendarDate(year, month, day)) return false;
    *date = {year, month, day, 0, 0, 0};
    return true;
}

// Every form ParseDate reads. Apart from the plain form's look, so that the
// everyday call does not set up this one's frame.
[[gnu::noinline]] bool ParseAnyDate(std::string_view text, DateFields* date, CellRefusal* why)
{
    // Most cells are plain ASCII: no copy for them.
    std::string halfWidth;
    if (!IsAscii(text)) {
        halfWidth = tovela::HalfWidthNumberText(text);
        text = halfWidth;
    }
    text = Trim(text);
    if (ParseNumericDate(text, date) || ParseYearMarkDate(text, date)) return true;
    CellRefusal refusal;
    if (ParseEraDate(text, date, &refusal)) return true;
    if (why) *why = refusal.english.empty() ? NotADateRefusal() : std::move(refusal);
    return false;
}

}  // namespace

bool ParseDate(std::string_view text, DateFields* date, CellRefusal* why)
{
    return ParsePlainIsoDate(text, date) || ParseAnyDate(text, date, why);
}

namespace {

// Takes out the commas that group digits in threes before the point;
// false when a comma does anything else.
bool Ungroup(std::string_view text, std::string* plain)
{
    plain->clear();
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain->push_back(text[i++]);
    size_t group = 0;  // digits since the last comma, or since the start
    bool grouped = false;
    for (; i < text.size() && (IsDigit(text[i]) || text[i] == ','); ++i) {
        if (text[i] == ',') {
            // The first group holds 1 to 3 digits, every later one 3.
            if (group == 0 || group > 3 || (grouped && group != 3)) return false;
            grouped = true;
            group = 0;
            continue;
        }
        ++group;
        plain->push_back(text[i]);
    }
    if (grouped && group != 3) return false;
    const std::string_view rest = text.substr(i);
    if (rest.find(',') != std::string_view::npos) return false;
    plain->append(rest);
    return true;
}

// "-12.5" or "340" as most cells write them: a sign, digits and a point
// between digits, at most 15 digits. The digits as an integer and the power
// of ten are then exact doubles, and the one division rounds correctly, as
// the general reading does. False for anything else, which it takes.
bool ParsePlainDecimal(std::string_view text, double* value)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
    const size_t n = text.size();
    if (n == sign || n - sign > 16) return false;  // 15 digits and a point at most
    uint64_t digits = 0;
    size_t point = n;  // none
    for (size_t i = sign; i < n; ++i) {
        const auto d = static_cast<unsigned>(text[i]) - unsigned{'0'};
        if (d <= 9) digits = digits * 10 + d;
        else if (text[i] == '.' && point == n) point = i;
        else return false;
    }
    // A digit on each side of the point, and 15 digits at most.
    if (point == n ? n - sign > 15 : point == sign || point == n - 1) return false;
    const double v = static_cast<double>(digits) / kPowers[point == n ? 0 : n - 1 - point];
    *value = sign ? -v : v;
    return true;
}

NumberText ParsePlainNumber(std::string_view text, double* value)
{
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return NumberText::NotANumber;
    }
    if (text.empty()) return NumberText::NotANumber;
    // Only digits, one point, a sign and an exponent: no "inf", "nan" or hex.
    // One pass: whether the digits before any exponent are all zero.
    bool nonzero = false, exponent = false;
    for (char c : text) {
        if (c == 'e' || c == 'E') exponent = true;
        else if (c >= '1' && c <= '9') nonzero = nonzero || !exponent;
        else if (c != '0' && c != '.' && c != '-' && c != '+') return NumberText::NotANumber;
    }
    double v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    if (res.ptr != text.data() + text.size()) return NumberText::NotANumber;
    // The same rule at both ends: a value that is there but cannot be held.
    if (res.ec == std::errc::result_out_of_range) return NumberText::OutOfRange;
    if (res.ec != std::errc()) return NumberText::NotANumber;
    if (!std::isfinite(v) || (v == 0 && nonzero)) return NumberText::OutOfRange;
    *value = v;
    return NumberText::Ok;
}

// Every form ParseNumber reads, apart as ParseAnyDate is.
[[gnu::noinline]] NumberText ParseAnyNumber(std::string_view text, double* value, CellRefusal* why)
{
    std::string halfWidth, plain;
    if (!IsAscii(text)) {
        halfWidth = tovela::HalfWidthNumberText(text);
        text = halfWidth;
    }
    text = Trim(text);
    if (text.find(',') != std::string_view::npos) {
        if (!Ungroup(text, &plain)) {
            if (why) {
                *why = {"is not a number: its commas are ambiguous (a comma groups digits in threes, as in 1,200; "
                        "a decimal takes a point, as in 1.2)",
                        "は数値ではありません: カンマの意味があいまいです (カンマは 1,200 のように3桁ごとの区切り、"
                        "小数点は 1.2 のようにピリオドで書いてください)"};
            }
            return NumberText::NotANumber;
        }
        text = plain;
    }
    const NumberText result = ParsePlainNumber(text, value);
    if (why && result == NumberText::NotANumber) *why = NotANumberRefusal();
    if (why && result == NumberText::OutOfRange) *why = OutOfRangeRefusal();
    return result;
}

}  // namespace

NumberText ParseNumber(std::string_view text, double* value, CellRefusal* why)
{
    return ParsePlainDecimal(text, value) ? NumberText::Ok : ParseAnyNumber(text, value, why);
}

CellRefusal NotADateRefusal()
{
    return {"is not a date (write 2011-03-12 or 2011/3/12)",
            "は日付ではありません (2011-03-12 または 2011/3/12 の形で書いてください)"};
}

CellRefusal NotANumberRefusal() { return {"is not a number", "は数値ではありません"}; }

CellRefusal OutOfRangeRefusal()
{
    // The range ParseNumber takes, both ends inside it: the smallest size is
    // just above half the smallest double (2.4703282292062327e-324, which
    // rounds to zero), the largest just below 1.7976931348623158e308 and a
    // half step (which rounds to infinity).
    return {"is out of range (0, or a size from 2.4704e-324 to 1.7976e308)",
            "は範囲外の数値です (0 か、絶対値が 2.4704e-324 から 1.7976e308 までの数)"};
}

}  // namespace tovela::batch
