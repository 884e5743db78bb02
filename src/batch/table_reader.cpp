#include "batch/table_reader.h"

#include "calc/text_rules.h"
#include "platform/system/system.h"

namespace tovela::batch {

namespace {

// Blank: every cell empty or white space (the full-width space too, as a
// spreadsheet's copy of an empty-looking row may hold it).
bool IsBlank(const std::vector<std::string_view>& fields)
{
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
        return {"the row holds bytes that are not Shift-JIS (code page 932); use --encoding to choose",
                "この行には Shift-JIS (コードページ 932) でないバイトがあります。--encoding で選んでください"};
    }
    return {"the row holds bytes that are not UTF-8 (its cells are kept as they are); use --encoding to choose",
            "この行には UTF-8 でないバイトがあります (欄はそのまま残します)。--encoding で選んでください"};
}

BatchMessage QuoteVerdict(CsvError error)
{
    if (error == CsvError::UnclosedQuote) {
        return {"a quoted field is not closed: it is read as text from its opening quote",
                "引用符で始まる欄が閉じていません: 開きの引用符から文字として読みました"};
    }
    return {"text after the closing quote of a field", "欄の閉じ引用符の後に文字があります"};
}

} // namespace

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
{
}

TableReader::TableReader(CsvReader::Source source, std::optional<InputEncoding> encoding, char delimiter)
    : m_csv(std::move(source), delimiter == 0 ? ',' : delimiter), m_chosen(encoding), m_delimiter(delimiter)
{
}

bool TableReader::Start(BatchMessage* stop)
{
    std::string_view prefix = m_csv.Peek(kDetectionPrefix);
    if (m_csv.Failed()) return false;
    const bool whole = m_csv.AtEnd() && prefix.size() <= kDetectionPrefix;
    prefix = prefix.substr(0, kDetectionPrefix);
    if (m_chosen && *m_chosen != InputEncoding::Neither) m_encoding = *m_chosen;
    if (m_encoding == InputEncoding::Utf8 && prefix.substr(0, 3) == "\xEF\xBB\xBF") {
        // A mark says UTF-8, and the output keeps it for the spreadsheet
        // that will read it back.
        m_csv.Skip(3);
        prefix.remove_prefix(3);
        m_byteOrderMark = true;
    } else if (!m_chosen || *m_chosen == InputEncoding::Neither) {
        const EncodingGuess guess = DetectEncoding(prefix, whole);
        if (guess.encoding == InputEncoding::Neither) {
            const std::string line = std::to_string(guess.badLine);
            *stop = {"line " + line + ": the input is neither UTF-8 nor Shift-JIS (code page 932); use --encoding to choose",
                     line + " 行目: 入力が UTF-8 でも Shift-JIS (コードページ 932) でもありません。--encoding で選んでください"};
            return false;
        }
        m_encoding = guess.encoding;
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
        decoded = Decode(m_record, record);
    } while (IsBlank(record->fields));
    record->line = m_record.line;
    record->quote = m_record.error;
    record->error.reset();
    if (!decoded) record->error = NotInEncoding(m_encoding);
    else if (m_record.error != CsvError::None) record->error = QuoteVerdict(m_record.error);
    else if (m_columns) record->error = WidthVerdict(record->fields.size(), *m_columns);
    return true;
}

// The record's cells as UTF-8; false when a cell holds bytes that are not
// valid in the table's encoding. Such cells are kept as they came.
bool TableReader::Decode(const CsvRecord& in, TableRecord* out)
{
    out->fields.assign(in.fields.begin(), in.fields.end());
    bool ok = true;
    if (m_encoding == InputEncoding::Utf8) {
        for (std::string_view f : out->fields) {
            if (!IsAscii(f) && !tovela::sys::IsValidUtf8(f)) ok = false;
        }
        return ok;
    }
    if (m_converted.size() < out->fields.size()) m_converted.resize(out->fields.size());
    for (size_t i = 0; i < out->fields.size(); ++i) {
        if (IsAscii(out->fields[i])) continue;
        if (!tovela::sys::Cp932ToUtf8Exact(out->fields[i], &m_converted[i])) {
            ok = false;
            m_converted[i] = tovela::sys::Cp932ToUtf8(out->fields[i]);
        }
        out->fields[i] = m_converted[i];
    }
    return ok;
}

bool ReadTableRecords(std::string_view bytes, char delimiter, TableRecords* table, BatchMessage* stop)
{
    *table = TableRecords{};
    TableReader reader(bytes, std::nullopt, delimiter);
    if (!reader.Start(stop)) return false;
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

} // namespace tovela::batch
