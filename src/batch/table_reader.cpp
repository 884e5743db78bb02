#include "batch/table_reader.h"

#include <algorithm>

#include "calc/text_rules.h"
#include "platform/system/system.h"

namespace tovela::batch {

namespace {

// Blank: every cell empty or white space (the full-width space too, as a
// spreadsheet's copy of an empty-looking row may hold it).
bool IsBlank(const std::vector<std::string_view>& fields)
{
    // Mostly the first byte decides: no blank, no full-width space starts there.
    if (!fields.empty() && !fields[0].empty()) {
        const char c = fields[0][0];
        if (c != ' ' && c != '\t' && c != '\xE3') return false;
    }
    for (std::string_view f : fields) {
        f = tovela::Trim(f);
        while (f.substr(0, 3) == "\u3000") f = tovela::Trim(f.substr(3));
        if (!f.empty()) return false;
    }
    return true;
}

BatchMessage NotInEncoding(InputEncoding encoding)
{
    if (encoding == InputEncoding::Cp932) {
        return {"the row holds bytes that are not Shift-JIS (code page 932) (its cells are kept as they are); "
                "use --encoding to choose",
                "この行には Shift-JIS (コードページ 932) でないバイトがあります (欄はそのまま残します)。"
                "--encoding で選んでください"};
    }
    return {"the row holds bytes that are not UTF-8 (its cells are kept as they are); use --encoding to choose",
            "この行には UTF-8 でないバイトがあります (欄はそのまま残します)。--encoding で選んでください"};
}

BatchMessage Utf8InShiftJis()
{
    return {"the row holds UTF-8 text in a table read as Shift-JIS (code page 932) (its cells are kept as they "
            "are); use --encoding to choose",
            "Shift-JIS (コードページ 932) として読む表のこの行に UTF-8 の文字があります (欄はそのまま残します)。"
            "--encoding で選んでください"};
}

BatchMessage QuoteVerdict(CsvError error)
{
    if (error == CsvError::UnclosedQuote) {
        return {"a quoted field is not closed: it is read as text from its opening quote",
                "引用符で始まる欄が閉じていません: 開きの引用符から文字として読みました"};
    }
    return {"text after the closing quote of a field", "欄の閉じ引用符の後に文字があります"};
}

}  // namespace

std::optional<BatchMessage> WidthVerdict(size_t fields, size_t columns)
{
    if (fields == columns) return std::nullopt;
    const std::string n = std::to_string(fields);
    const std::string m = std::to_string(columns);
    return BatchMessage{"the row has " + n + " fields, the header row " + m,
                        "この行の欄は " + n + " 個、見出し行は " + m + " 個です"};
}

TableReader::TableReader(std::string_view text, std::optional<InputEncoding> encoding, char delimiter)
    : m_csv(text, delimiter == 0 ? ',' : delimiter), m_chosen(encoding), m_delimiter(delimiter)
{}

TableReader::TableReader(CsvReader::Source source, std::optional<InputEncoding> encoding, char delimiter)
    : m_csv(std::move(source), delimiter == 0 ? ',' : delimiter), m_chosen(encoding), m_delimiter(delimiter)
{}

bool TableReader::Start(BatchMessage* stop)
{
    std::string_view prefix = m_csv.Peek(kDetectionPrefix);
    if (m_csv.Failed()) return false;
    const bool whole = m_csv.AtEnd() && prefix.size() <= kDetectionPrefix;
    prefix = prefix.substr(0, kDetectionPrefix);
    if (LooksLikeUtf16(prefix)) {
        // No --encoding reads it: the user must save it again.
        *stop = {
            "the input is UTF-16 (\"Unicode text\"); save it as UTF-8 or Shift-JIS (CSV) and run again",
            "入力は UTF-16 (「Unicode テキスト」) です。UTF-8 か Shift-JIS の CSV で保存し直してから実行してください"};
        return false;
    }
    const bool chosen = m_chosen && *m_chosen != InputEncoding::Neither;
    if (chosen) m_encoding = *m_chosen;
    if (prefix.substr(0, 3) == "\xEF\xBB\xBF") {
        // A mark is never a column's name. It says UTF-8, and the output
        // keeps it for the spreadsheet that will read it back.
        m_csv.Skip(3);
        prefix.remove_prefix(3);
        m_byteOrderMark = true;
    } else if (!chosen) {
        const EncodingGuess guess = DetectEncoding(prefix, whole);
        if (guess.encoding == InputEncoding::Neither) {
            const std::string line = std::to_string(guess.badLine);
            *stop = {"line " + line +
                         ": the input is neither UTF-8 nor Shift-JIS (code page 932); use --encoding to choose",
                     line + " 行目: 入力が UTF-8 でも Shift-JIS (コードページ 932) でもありません。--encoding "
                            "で選んでください"};
            return false;
        }
        m_encoding = guess.encoding;
        m_guessed = true;
    }
    if (m_delimiter == 0) m_delimiter = DetectDelimiter(prefix);
    m_csv.SetDelimiter(m_delimiter);
    return true;
}

bool TableReader::Next(TableRecord* record)
{
    bool decoded = false;
    do {
        if (!m_csv.Next(&m_record)) return false;
        decoded = Decode(&m_record, record, &m_why);
    } while (IsBlank(record->fields));
    record->line = m_record.line;
    record->quote = m_record.error;
    record->badBytes = !decoded;
    record->error.reset();
    if (!decoded) record->error = std::move(m_why);
    else if (m_record.error != CsvError::None) record->error = QuoteVerdict(m_record.error);
    else if (m_columns) record->error = WidthVerdict(record->fields.size(), *m_columns);
    return true;
}

// The record's cells as UTF-8. A record whose bytes do not fit the table's
// encoding keeps every cell as it came, so that nothing is lost or replaced.
bool TableReader::Decode(CsvRecord* record, TableRecord* out, BatchMessage* why)
{
    const CsvRecord& in = *record;
    out->text = in.text;
    // Most records are plain ASCII: one look at their bytes, and the cells
    // change hands.
    if (!in.text.empty() && IsAscii(in.text)) {
        out->fields.swap(record->fields);
        return true;
    }
    out->fields.assign(in.fields.begin(), in.fields.end());
    if (m_encoding == InputEncoding::Utf8) {
        for (std::string_view f : out->fields) {
            if (!IsAscii(f) && !tovela::sys::IsValidUtf8(f)) {
                *why = NotInEncoding(m_encoding);
                return false;
            }
        }
        return true;
    }
    if (m_converted.size() < out->fields.size()) m_converted.resize(out->fields.size());
    for (size_t i = 0; i < out->fields.size(); ++i) {
        if (IsAscii(out->fields[i])) continue;
        // Japanese text in UTF-8 past the first bytes: its row says so
        // rather than turning into other kanji. A user who chose Shift-JIS
        // is taken at their word.
        const bool utf8 = m_guessed && HoldsUtf8Text(in.fields[i]);
        if (utf8 || !tovela::sys::Cp932ToUtf8Exact(in.fields[i], &m_converted[i])) {
            *why = utf8 ? Utf8InShiftJis() : NotInEncoding(m_encoding);
            out->fields.assign(in.fields.begin(), in.fields.end());
            return false;
        }
        out->fields[i] = m_converted[i];
        out->text = {};
    }
    return true;
}

bool ReadTableRecords(std::string_view bytes, char delimiter, TableRecords* table, BatchMessage* stop)
{
    *table = TableRecords{};
    TableReader reader(bytes, std::nullopt, delimiter);
    if (!reader.Start(stop)) return false;
    // One row a line as a rule: room made once, not grown by doubling
    // through a large paste (blank lines, which make no row, bounded).
    const size_t lines =
        std::min(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1, size_t{1} << 20);
    table->records.reserve(lines);
    table->verdicts.reserve(lines);
    TableRecord record;
    while (reader.Next(&record)) {
        table->records.emplace_back(record.fields.begin(), record.fields.end());
        table->verdicts.push_back(std::move(record.error));
    }
    return true;
}

void JudgeWidths(TableRecords* table, size_t first, size_t columns)
{
    for (size_t i = first; i < table->records.size(); ++i) {
        if (!table->verdicts[i]) table->verdicts[i] = WidthVerdict(table->records[i].size(), columns);
    }
}

std::vector<std::string> TakeHeader(TableRecords* table)
{
    JudgeWidths(table, 1, table->records.front().size());
    std::vector<std::string> header = std::move(table->records.front());
    table->records.erase(table->records.begin());
    table->verdicts.erase(table->verdicts.begin());
    return header;
}

}  // namespace tovela::batch
