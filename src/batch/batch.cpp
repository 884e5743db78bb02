#include "batch/batch.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "batch/columns.h"
#include "batch/csv.h"
#include "batch/messages.h"
#include "calc/calculation.h"
#include "calc/decay_model.h"
#include "calc/limit_date.h"
#include "calc/uncertainty.h"
#include "platform/system/system.h"

namespace tovela::batch {

namespace {

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads 1..maxDigits digits at `pos`.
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

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Row failures are written in the language of the headers (error column)
// and of the locale (standard error).
struct RowError {
    std::string english;
    std::string japanese;
    std::string_view In(Language l) const { return l == Language::Japanese ? japanese : english; }
};

std::string Quoted(std::string_view s)
{
    std::string q;
    q.reserve(s.size() + 2);
    q.push_back('"');
    q.append(s);
    q.push_back('"');
    return q;
}

struct DecayKey {
    double ratio137, ratio134, tm, tc;
    bool operator==(const DecayKey& o) const
    {
        return std::memcmp(this, &o, sizeof *this) == 0;
    }
};
struct DecayKeyHash {
    size_t operator()(const DecayKey& k) const
    {
        uint64_t h = 1469598103934665603ULL;
        for (double d : {k.ratio137, k.ratio134, k.tm, k.tc}) {
            h ^= std::bit_cast<uint64_t>(d);
            h *= 1099511628211ULL;
            h ^= h >> 29;
        }
        return static_cast<size_t>(h);
    }
};

class BatchRun {
public:
    BatchRun(const BatchOptions& options, const BatchSinks& sinks) : m_opt(options), m_sinks(sinks) {}
    int Run(std::string_view input);

private:
    bool ReadHeader(CsvReader* reader, CsvRecord* header);
    void WriteHeader(const CsvRecord& header);
    void ProcessRow(const CsvRecord& record);
    bool ComputeRow(const CsvRecord& record, RowError* error);
    std::string_view Cell(const CsvRecord& record, InputColumn c) const;
    const std::string& HeaderName(InputColumn c) const { return m_headerNames[static_cast<size_t>(c)]; }
    bool Has(InputColumn c) const { return m_index[static_cast<size_t>(c)] >= 0; }
    bool ReadDateCell(const CsvRecord& record, InputColumn c, std::optional<DateFields>* date, RowError* error);
    bool ReadNumberCell(const CsvRecord& record, InputColumn c, std::optional<double>* value, RowError* error);
    const DecayFactors& Factors(double r137, double r134, double tm, double tc);
    void Number(double v);
    void Days(double v);
    void Separator() { m_out.push_back(m_delimiter); }
    void Stop(std::string_view english, std::string_view japanese);
    bool Flush();

    const BatchOptions& m_opt;
    const BatchSinks& m_sinks;
    char m_delimiter = ',';
    std::array<int, static_cast<size_t>(InputColumn::Count)> m_index{};
    std::array<std::string, static_cast<size_t>(InputColumn::Count)> m_headerNames;
    size_t m_columnCount = 0;
    bool m_nuclideGroup = false;
    bool m_uncertaintyGroup = false;
    std::string m_out;
    int64_t m_badRows = 0;
    bool m_writeFailed = false;
    std::unordered_map<DecayKey, DecayFactors, DecayKeyHash> m_factors;
};

void BatchRun::Stop(std::string_view english, std::string_view japanese)
{
    m_sinks.message(std::string("tovela-batch: ") + std::string(Pick(m_opt.messages, english, japanese)));
}

bool BatchRun::Flush()
{
    if (!m_out.empty() && !m_writeFailed) {
        if (!m_sinks.write(m_out)) m_writeFailed = true;
    }
    m_out.clear();
    return !m_writeFailed;
}

int BatchRun::Run(std::string_view input)
{
    // Spreadsheets on Japanese systems still save code page 932.
    std::string converted;
    if (!tovela::sys::IsValidUtf8(input)) {
        converted = tovela::sys::Cp932ToUtf8(input);
        input = converted;
    }
    if (input.substr(0, 3) == "\xEF\xBB\xBF") input.remove_prefix(3);

    m_out.reserve((1u << 20) + 4096);
    m_delimiter = DetectDelimiter(input);
    CsvReader reader(input, m_delimiter);
    CsvRecord header;
    if (!ReadHeader(&reader, &header)) return kExitStopped;
    WriteHeader(header);

    CsvRecord record;
    while (reader.Next(&record)) {
        ProcessRow(record);
        if (m_out.size() >= (1u << 20) && !Flush()) break;
    }
    if (!Flush()) {
        Stop("cannot write the output", "出力を書き込めません");
        return kExitStopped;
    }
    return m_badRows > 0 ? kExitBadRows : kExitOk;
}

bool BatchRun::ReadHeader(CsvReader* reader, CsvRecord* header)
{
    if (!reader->Next(header)) {
        Stop("the input is empty: a header row with the column names is needed",
             "入力が空です: 列の名前を書いた見出し行が必要です");
        return false;
    }
    if (!header->error.empty()) {
        Stop("line " + std::to_string(header->line) + ": the header row has an unclosed quote",
             std::to_string(header->line) + " 行目: 見出し行の引用符が閉じていません");
        return false;
    }
    m_index.fill(-1);
    m_columnCount = header->fields.size();
    for (size_t i = 0; i < header->fields.size(); ++i) {
        const InputColumn c = FindInputColumn(header->fields[i]);
        if (c == InputColumn::Count) continue;
        const size_t k = static_cast<size_t>(c);
        if (m_index[k] >= 0) {
            const std::string name(NameOf(c).english);
            Stop("the column " + name + " is named twice in the header row",
                 "列 " + name + " が見出し行に2回あります");
            return false;
        }
        m_index[k] = static_cast<int>(i);
        m_headerNames[k] = std::string(Trim(header->fields[i]));
    }
    if (!Has(InputColumn::MeasurementDate)) {
        Stop("the required column measurement_date (測定日) is missing",
             "必要な列 measurement_date (測定日) がありません");
        return false;
    }
    const bool nuclides = Has(InputColumn::Cs137Bq) && Has(InputColumn::Cs134Bq);
    if (Has(InputColumn::Cs137Bq) != Has(InputColumn::Cs134Bq)) {
        Stop("cs137_bq and cs134_bq come only together",
             "cs137_bq (137Cs量) と cs134_bq (134Cs量) は両方の列が必要です");
        return false;
    }
    if (!Has(InputColumn::TotalBq) && !nuclides) {
        Stop("a measured value is needed: the column total_bq (総セシウム量), or cs137_bq and cs134_bq",
             "測定値の列が必要です: total_bq (総セシウム量)、または cs137_bq と cs134_bq");
        return false;
    }
    if (Has(InputColumn::Ratio137) != Has(InputColumn::Ratio134)) {
        Stop("ratio137 and ratio134 come only together",
             "ratio137 (放出比率137Cs) と ratio134 (放出比率134Cs) は両方の列が必要です");
        return false;
    }
    if (Has(InputColumn::UCs137Bq) != Has(InputColumn::UCs134Bq)) {
        Stop("u_cs137_bq and u_cs134_bq come only together",
             "u_cs137_bq と u_cs134_bq は両方の列が必要です");
        return false;
    }
    if ((Has(InputColumn::UTotalBq) && !Has(InputColumn::TotalBq)) || (Has(InputColumn::UCs137Bq) && !nuclides)) {
        Stop("an uncertainty column needs the column of its measured value",
             "標準不確かさの列には、その測定値の列が必要です");
        return false;
    }
    // Without the column and without a default every row would fail alike.
    if (!Has(InputColumn::ReleaseDate) && !m_opt.release) {
        Stop("no release date: give a release_date (放出日) column, --release or --preset",
             "放出日がありません: release_date (放出日) 列、--release または --preset で指定してください");
        return false;
    }
    if (!Has(InputColumn::Ratio137) && !m_opt.ratio) {
        Stop("no release ratio: give ratio137 and ratio134 columns, --ratio or --preset",
             "放出比率がありません: ratio137 と ratio134 の列、--ratio または --preset で指定してください");
        return false;
    }
    m_nuclideGroup = nuclides;
    m_uncertaintyGroup = Has(InputColumn::UTotalBq) || Has(InputColumn::UCs137Bq);
    return true;
}

void BatchRun::WriteHeader(const CsvRecord& header)
{
    for (size_t i = 0; i < header.fields.size(); ++i) {
        if (i > 0) Separator();
        AppendCsvField(&m_out, header.fields[i], m_delimiter);
    }
    const auto add = [&](OutputColumn c) {
        Separator();
        const ColumnName n = NameOf(c);
        AppendCsvField(&m_out, m_opt.headers == Language::Japanese ? n.japanese : n.english, m_delimiter);
    };
    for (int c = 0; c <= static_cast<int>(OutputColumn::TotalCalc); ++c) add(static_cast<OutputColumn>(c));
    if (m_nuclideGroup) {
        for (int c = static_cast<int>(OutputColumn::Ratio134Observed); c <= static_cast<int>(OutputColumn::RatioFlag); ++c) {
            add(static_cast<OutputColumn>(c));
        }
    }
    if (m_opt.limit) add(OutputColumn::BelowLimitDate);
    if (m_uncertaintyGroup) {
        for (int c = static_cast<int>(OutputColumn::UCs137Measured); c <= static_cast<int>(OutputColumn::UTotalCalc); ++c) {
            add(static_cast<OutputColumn>(c));
        }
        if (m_nuclideGroup) add(OutputColumn::URatio134Observed);
    }
    add(OutputColumn::Error);
    m_out.push_back('\n');
}

std::string_view BatchRun::Cell(const CsvRecord& record, InputColumn c) const
{
    const int i = m_index[static_cast<size_t>(c)];
    if (i < 0 || static_cast<size_t>(i) >= record.fields.size()) return {};
    return Trim(record.fields[static_cast<size_t>(i)]);
}

bool BatchRun::ReadDateCell(const CsvRecord& record, InputColumn c, std::optional<DateFields>* date, RowError* error)
{
    const std::string_view text = Cell(record, c);
    if (text.empty()) return true;
    DateFields d{};
    if (!ParseDate(text, &d)) {
        const std::string name(HeaderName(c));
        *error = {name + ": " + Quoted(text) + " is not a date (write 2011-03-12 or 2011/3/12)",
                  name + ": " + Quoted(text) + " は日付ではありません (2011-03-12 または 2011/3/12 の形で書いてください)"};
        return false;
    }
    *date = d;
    return true;
}

bool BatchRun::ReadNumberCell(const CsvRecord& record, InputColumn c, std::optional<double>* value, RowError* error)
{
    const std::string_view text = Cell(record, c);
    if (text.empty()) return true;
    double v = 0;
    if (!ParseNumber(text, &v)) {
        const std::string name(HeaderName(c));
        *error = {name + ": " + Quoted(text) + " is not a number",
                  name + ": " + Quoted(text) + " は数値ではありません"};
        return false;
    }
    *value = v;
    return true;
}

const DecayFactors& BatchRun::Factors(double r137, double r134, double tm, double tc)
{
    // Tables share their release, ratio and calculation date, and measure on
    // few distinct days: the powers are paid once per combination.
    if (m_factors.size() > 65536) m_factors.clear();
    const DecayKey key{r137, r134, tm, tc};
    auto it = m_factors.find(key);
    if (it == m_factors.end()) it = m_factors.emplace(key, PrepareDecayModel(r137, r134, tm, tc)).first;
    return it->second;
}

void BatchRun::Number(double v)
{
    Separator();
    if (m_opt.precision == Precision::Full) AppendShortest(&m_out, v);
    else AppendFixed(&m_out, v, 4);
}

void BatchRun::Days(double v)
{
    Separator();
    if (m_opt.precision == Precision::Full) AppendShortest(&m_out, v);
    else AppendFixed(&m_out, v, 2);
}

void BatchRun::ProcessRow(const CsvRecord& record)
{
    for (size_t i = 0; i < m_columnCount; ++i) {
        if (i > 0) Separator();
        if (i < record.fields.size()) AppendCsvField(&m_out, record.fields[i], m_delimiter);
    }
    const size_t rowStart = m_out.size();
    RowError error;
    if (ComputeRow(record, &error)) {
        Separator();  // empty error cell
    } else {
        // A bad row keeps its input cells; every computed cell stays empty.
        m_out.resize(rowStart);
        size_t cells = 12 + 1;
        if (m_nuclideGroup) cells += 5;
        if (m_opt.limit) cells += 1;
        if (m_uncertaintyGroup) cells += m_nuclideGroup ? 9 : 8;
        m_out.append(cells, m_delimiter);
        AppendCsvField(&m_out, error.In(m_opt.headers), m_delimiter);
        ++m_badRows;
        const std::string line = std::to_string(record.line);
        m_sinks.message(m_opt.messages == Language::Japanese
                            ? "tovela-batch: " + line + " 行目: " + error.japanese
                            : "tovela-batch: line " + line + ": " + error.english);
    }
    m_out.push_back('\n');
}

bool BatchRun::ComputeRow(const CsvRecord& record, RowError* error)
{
    if (record.error == "quote") {
        *error = {"a quoted field is not closed", "引用符で始まる欄が閉じていません"};
        return false;
    }
    if (record.error == "after-quote") {
        *error = {"text after the closing quote of a field", "欄の閉じ引用符の後に文字があります"};
        return false;
    }
    if (record.fields.size() != m_columnCount) {
        const std::string n = std::to_string(record.fields.size());
        const std::string m = std::to_string(m_columnCount);
        *error = {"the row has " + n + " fields, the header row " + m,
                  "この行の欄は " + n + " 個、見出し行は " + m + " 個です"};
        return false;
    }

    std::optional<DateFields> measure, release, calc;
    if (!ReadDateCell(record, InputColumn::MeasurementDate, &measure, error)) return false;
    if (!measure) {
        *error = {HeaderName(InputColumn::MeasurementDate) + " is empty",
                  HeaderName(InputColumn::MeasurementDate) + " が空です"};
        return false;
    }
    if (!ReadDateCell(record, InputColumn::ReleaseDate, &release, error)) return false;
    if (!release) release = m_opt.release;
    if (!release) {
        *error = {"no release date: give a release_date column, --release or --preset",
                  "放出日がありません: release_date (放出日) 列、--release または --preset で指定してください"};
        return false;
    }
    if (!ReadDateCell(record, InputColumn::CalcDate, &calc, error)) return false;
    if (!calc) calc = m_opt.calcDate;

    std::optional<double> r137, r134;
    if (!ReadNumberCell(record, InputColumn::Ratio137, &r137, error)) return false;
    if (!ReadNumberCell(record, InputColumn::Ratio134, &r134, error)) return false;
    if (r137.has_value() != r134.has_value()) {
        *error = {"only one part of the release ratio is given: fill both ratio137 and ratio134",
                  "放出比率が片方しかありません: ratio137 と ratio134 の両方を書いてください"};
        return false;
    }
    ReleaseRatio ratio{};
    if (r137) ratio = {*r137, *r134};
    else if (m_opt.ratio) ratio = *m_opt.ratio;
    else {
        *error = {"no release ratio: give ratio137 and ratio134 columns, --ratio or --preset",
                  "放出比率がありません: ratio137 と ratio134 の列、--ratio または --preset で指定してください"};
        return false;
    }

    std::optional<double> total, m137, m134, uTotal, u137, u134;
    if (!ReadNumberCell(record, InputColumn::TotalBq, &total, error)) return false;
    if (!ReadNumberCell(record, InputColumn::Cs137Bq, &m137, error)) return false;
    if (!ReadNumberCell(record, InputColumn::Cs134Bq, &m134, error)) return false;
    if (!ReadNumberCell(record, InputColumn::UTotalBq, &uTotal, error)) return false;
    if (!ReadNumberCell(record, InputColumn::UCs137Bq, &u137, error)) return false;
    if (!ReadNumberCell(record, InputColumn::UCs134Bq, &u134, error)) return false;
    if (total && (m137 || m134)) {
        *error = {"both a total and separate nuclides are given: fill either total_bq or cs137_bq and cs134_bq",
                  "総セシウム量と核種別の値の両方があります: total_bq か、cs137_bq と cs134_bq のどちらかにしてください"};
        return false;
    }
    if (!total && m137.has_value() != m134.has_value()) {
        *error = {"only one nuclide is given: fill both cs137_bq and cs134_bq",
                  "核種の値が片方しかありません: cs137_bq と cs134_bq の両方を書いてください"};
        return false;
    }
    if (!total && !m137) {
        *error = {"no measured value", "測定値がありません"};
        return false;
    }
    const bool nuclides = !total;
    if ((nuclides && uTotal) || (!nuclides && (u137 || u134))) {
        *error = {"the uncertainty given does not belong to the measured value of this row",
                  "この行の測定値に対応しない標準不確かさがあります"};
        return false;
    }
    if (u137.has_value() != u134.has_value()) {
        *error = {"only one uncertainty is given: fill both u_cs137_bq and u_cs134_bq",
                  "標準不確かさが片方しかありません: u_cs137_bq と u_cs134_bq の両方を書いてください"};
        return false;
    }
    for (const auto& u : {uTotal, u137, u134}) {
        if (u && *u < 0) {
            *error = {"a standard uncertainty cannot be negative", "標準不確かさは負にできません"};
            return false;
        }
    }

    const double dRelease = DayNumberFromDate(release->year, release->month, release->day);
    const double dMeasure = DayNumberFromDate(measure->year, measure->month, measure->day);
    const double dCalc = DayNumberFromDate(calc->year, calc->month, calc->day);
    if (dMeasure < dRelease) {
        *error = {"the measurement date is before the release date", "測定日が放出日より前です"};
        return false;
    }
    const double tm = dMeasure - dRelease;
    const double tc = dCalc - dRelease;
    const DecayFactors& f = Factors(ratio.part137, ratio.part134, tm, tc);
    const DecayResult r = nuclides ? ApplyMeasuredNuclides(f, *m137, *m134) : ApplyMeasuredTotal(f, *total);

    Days(tm);
    Days(tc);
    Number(r.ratioMeasure);
    Number(r.ratioForecast);
    Number(r.measured137);
    Number(r.measured134);
    Number(r.release137);
    Number(r.release134);
    Number(r.releaseTotal);
    Number(r.forecast137);
    Number(r.forecast134);
    Number(r.forecastTotal);

    const double uRatio = nuclides && u137 ? RatioUncertainty(*m137, *m134, *u137, *u134) : std::nan("");
    if (m_nuclideGroup) {
        if (nuclides) {
            const RatioCheck c = CheckMeasuredRatio(r, m_opt.tolerancePercent, uRatio);
            Number(c.observed);
            Number(c.predicted);
            Number(c.differencePercent);
            Number(c.impliedRelease134);
            Separator();
            if (c.verdict == RatioVerdict::Undefined) m_out.append(kUndefinedValueText);
            else if (c.verdict == RatioVerdict::Agree) m_out.append(Pick(m_opt.headers, "ok", "一致"));
            else m_out.append(Pick(m_opt.headers, "disagree", "不一致"));
        } else {
            m_out.append(5, m_delimiter);
        }
    }
    if (m_opt.limit) {
        Separator();
        const LimitSearch s = FirstDayBelow(r.release137, r.release134, static_cast<int64_t>(tm), *m_opt.limit);
        if (s.outcome == LimitOutcome::Found) {
            const DateFields d = DateFromDayNumber(static_cast<int64_t>(dRelease) + s.day);
            char buf[48];
            const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
            m_out.append(buf, static_cast<size_t>(n));
        } else if (s.outcome == LimitOutcome::Never) {
            m_out.append(Pick(m_opt.headers, "never", "なし"));
        } else {
            m_out.append(kUndefinedValueText);
        }
    }
    if (m_uncertaintyGroup) {
        const bool any = nuclides ? u137.has_value() : uTotal.has_value();
        if (any) {
            const ActivityUncertainties u =
                nuclides ? PropagateNuclideUncertainties(f, *u137, *u134) : PropagateTotalUncertainty(f, *uTotal);
            for (double v : {u.measured137, u.measured134, u.release137, u.release134, u.releaseTotal,
                             u.forecast137, u.forecast134, u.forecastTotal}) {
                Number(v);
            }
            if (m_nuclideGroup) {
                if (nuclides) Number(uRatio);
                else Separator();
            }
        } else {
            m_out.append(m_nuclideGroup ? 9 : 8, m_delimiter);
        }
    }
    return true;
}

} // namespace

bool ParseDate(std::string_view text, DateFields* date)
{
    text = Trim(text);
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
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
    *date = {year, month, day, hour, minute, second};
    return true;
}

bool ParseNumber(std::string_view text, double* value)
{
    text = Trim(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return false;
    }
    if (text.empty()) return false;
    // Only digits, one point, a sign and an exponent: no "inf", "nan" or hex.
    for (char c : text) {
        if (!IsDigit(c) && c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E') return false;
    }
    double v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(v)) return false;
    *value = v;
    return true;
}

int RunBatch(std::string_view input, const BatchOptions& options, const BatchSinks& sinks)
{
    BatchRun run(options, sinks);
    return run.Run(input);
}

} // namespace tovela::batch
