#include "store/preset_list.h"
#include "calc/text_rules.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/system/system.h"

PresetEntry g_presets[kMaxPresets];
int g_presetCount = 0;

namespace {

// Longest piece of a line handled at once, as with a 1023-byte buffer.
constexpr size_t kPieceLength = 1022;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
using tovela::IsDigit;

// Decimal integer after leading blanks, optional sign; no digits gives 0.
// Values beyond 32 bits saturate.
int32_t ReadInt(const char* p, const char* end)
{
    while (p < end && IsBlank(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    long long v = 0;
    for (; p < end && IsDigit(*p); ++p) {
        v = v * 10 + (*p - '0');
        if (v > INT_MAX + 1LL) v = INT_MAX + 1LL;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    return static_cast<int32_t>(v);
}

// Decimal real after leading blanks: sign, digits, point, fraction,
// exponent; no number gives 0. Only decimal notation, as in the file format.
double ReadReal(const char* p, const char* end)
{
    while (p < end && IsBlank(*p)) ++p;
    const char* start = p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    size_t digits = 0;
    while (p < end && IsDigit(*p)) {
        ++p;
        ++digits;
    }
    if (p < end && *p == '.') {
        ++p;
        while (p < end && IsDigit(*p)) {
            ++p;
            ++digits;
        }
    }
    if (digits == 0) return 0.0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < end && (*q == '+' || *q == '-')) ++q;
        if (q < end && IsDigit(*q)) {
            while (q < end && IsDigit(*q)) ++q;
            p = q;
        }
    }
    return std::strtod(std::string(start, p).c_str(), nullptr);
}

// Reads one piece of a line as text mode would give it: CR LF becomes LF,
// at most 1022 characters, the LF (if reached) included.
bool ReadPiece(std::string_view text, size_t* pos, std::string* piece)
{
    piece->clear();
    size_t i = *pos;
    while (piece->size() < kPieceLength && i < text.size()) {
        char c = text[i++];
        if (c == '\r' && i < text.size() && text[i] == '\n') c = text[i++];
        piece->push_back(c);
        if (c == '\n') break;
    }
    *pos = i;
    return !piece->empty();
}

}  // namespace

int ParsePresetLine(const char* line, PresetEntry* entry)
{
    int field = 1;
    const char* start = line;
    for (const char* p = line;; ++p) {
        const bool lineEnds = *p == '\0' || *p == '\n';
        if (*p != ',' && !lineEnds) continue;
        switch (field) {
        case 1: entry->date.year = ReadInt(start, p); break;
        case 2: entry->date.month = ReadInt(start, p); break;
        case 3: entry->date.day = ReadInt(start, p); break;
        case 4: entry->date.hour = ReadInt(start, p); break;
        case 5: entry->date.minute = ReadInt(start, p); break;
        case 6: entry->date.second = ReadInt(start, p); break;
        case 7: {
            const size_t len = std::min<size_t>(static_cast<size_t>(p - start), sizeof entry->name - 1);
            std::memcpy(entry->name, start, len);
            entry->name[len] = '\0';
            break;
        }
        case 8: entry->ratio134 = ReadReal(start, p); break;
        default: entry->ratio137 = ReadReal(start, p); return 0;
        }
        if (lineEnds) return -1;
        ++field;
        start = p + 1;
    }
}

int ReadPresetFile(const std::string& path)
{
    std::string text;
    if (!tovela::sys::ReadRegularFile(path, kMaxPresetFileBytes, &text)) return 0;
    tovela::sys::Utf8Validator utf8;
    std::string piece;
    size_t pos = 0;
    int count = 0;
    while (count < kMaxPresets && ReadPiece(text, &pos, &piece)) {
        utf8.Feed(piece);
        if (!IsDigit(piece[0])) continue;
        PresetEntry entry{};
        if (ParsePresetLine(piece.c_str(), &entry) != 0) continue;
        // "1e400" reads as infinity, which no field can show or take back.
        if (!std::isfinite(entry.ratio137) || !std::isfinite(entry.ratio134)) continue;
        g_presets[count++] = entry;
    }
    // A file that is not UTF-8 is taken as Shift-JIS (code page 932).
    if (!utf8.Valid()) {
        for (int i = 0; i < count; ++i) {
            const std::string name = tovela::sys::Cp932ToUtf8(g_presets[i].name);
            const size_t len = std::min(name.size(), sizeof g_presets[i].name - 1);
            std::memcpy(g_presets[i].name, name.data(), len);
            g_presets[i].name[len] = '\0';
        }
    }
    g_presetCount = count;
    return count;
}
