// The streaming run: records read and decoded, each row computed and its
// line written, a block of output at a time.
#include <cstring>

#include "batch/batch.h"
#include "batch/encoding.h"
#include "batch/messages.h"
#include "platform/system/system.h"

namespace tovela::batch {

namespace {

bool IsAscii(std::string_view s)
{
    // Eight bytes at a time: every cell of every row is checked.
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, s.data() + i, 8);
        if ((word & 0x8080808080808080ULL) != 0) return false;
    }
    for (; i < s.size(); ++i) {
        if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
    }
    return true;
}

class BatchRun {
public:
    BatchRun(const BatchOptions& options, const BatchSinks& sinks) : m_opt(options), m_sinks(sinks), m_table(options) {}
    BatchSummary Run(CsvReader* reader);
    // Sends what is written so far; false once the output failed.
    bool Flush();

private:
    bool Stop(const BatchMessage& message);
    bool Decode(const CsvRecord& record, BatchMessage* error);
    void WriteRow(const CsvRecord& record);

    const BatchOptions& m_opt;
    const BatchSinks& m_sinks;
    BatchTable m_table;
    DecayCache m_cache;
    InputEncoding m_encoding = InputEncoding::Utf8;
    char m_delimiter = ',';
    std::string m_out;
    std::vector<std::string_view> m_fields;   // the record's cells in UTF-8
    std::vector<std::string> m_converted;     // storage for cells converted from code page 932
    RowInputs m_inputs;
    RowCells m_cells;
    BatchSummary m_summary;
    int64_t m_rowMessages = 0;
};

bool BatchRun::Stop(const BatchMessage& message)
{
    m_sinks.message("tovela-batch: " + std::string(message.In(m_opt.messages)));
    m_summary.status = kExitStopped;
    return false;
}

bool BatchRun::Flush()
{
    if (!m_out.empty() && !m_summary.writeFailed) {
        if (!m_sinks.write(m_out)) m_summary.writeFailed = true;
    }
    m_out.clear();
    return !m_summary.writeFailed;
}

// The record's cells as UTF-8 in m_fields; false when a cell holds bytes
// of neither the table's encoding. The cells are then kept as they came.
bool BatchRun::Decode(const CsvRecord& record, BatchMessage* error)
{
    m_fields.assign(record.fields.begin(), record.fields.end());
    bool ok = true;
    if (m_encoding == InputEncoding::Utf8) {
        for (std::string_view f : m_fields) {
            if (!IsAscii(f) && !tovela::sys::IsValidUtf8(f)) ok = false;
        }
        if (!ok) {
            *error = {"the row holds bytes that are not UTF-8 (its cells are kept as they are)",
                      "この行には UTF-8 でないバイトがあります (欄はそのまま残します)"};
        }
        return ok;
    }
    if (m_converted.size() < m_fields.size()) m_converted.resize(m_fields.size());
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (IsAscii(m_fields[i])) continue;
        if (!tovela::sys::Cp932ToUtf8Exact(m_fields[i], &m_converted[i])) {
            ok = false;
            m_converted[i] = tovela::sys::Cp932ToUtf8(m_fields[i]);
        }
        m_fields[i] = m_converted[i];
    }
    if (!ok) {
        *error = {"the row holds bytes that are not Shift-JIS (code page 932)",
                  "この行には Shift-JIS (コードページ 932) でないバイトがあります"};
    }
    return ok;
}

void BatchRun::WriteRow(const CsvRecord& record)
{
    BatchMessage error;
    bool ok = Decode(record, &error);
    if (ok && record.error == CsvError::UnclosedQuote) {
        error = {"a quoted field is not closed", "引用符で始まる欄が閉じていません"};
        ok = false;
    } else if (ok && record.error == CsvError::TextAfterQuote) {
        error = {"text after the closing quote of a field", "欄の閉じ引用符の後に文字があります"};
        ok = false;
    }
    const size_t columns = m_table.InputColumnCount();
    if (ok && m_fields.size() != columns) {
        const std::string n = std::to_string(m_fields.size());
        const std::string m = std::to_string(columns);
        error = {"the row has " + n + " fields, the header row " + m, "この行の欄は " + n + " 個、見出し行は " + m + " 個です"};
        ok = false;
    }
    ok = ok && m_table.ReadRow(m_fields, &m_inputs, &error);
    if (ok) m_table.ComputeRow(m_inputs, &m_cache, &m_cells);
    else m_table.ErrorRow(error, &m_cells);

    m_table.AppendLine(&m_out, m_fields, m_cells, m_delimiter);

    ++m_summary.rows;
    if (!ok) {
        ++m_summary.badRows;
        if (m_rowMessages < m_opt.rowMessageLimit) {
            ++m_rowMessages;
            const std::string line = std::to_string(record.line);
            m_sinks.message(m_opt.messages == Language::Japanese
                                ? "tovela-batch: " + line + " 行目: " + error.japanese
                                : "tovela-batch: line " + line + ": " + error.english);
        }
    }
}

BatchSummary BatchRun::Run(CsvReader* reader)
{
    std::string_view prefix = reader->Peek(kDetectionPrefix);
    if (reader->Failed()) {
        m_summary.readError = reader->SourceError();
        return m_summary;
    }
    // The same bytes decide whether the table came in one piece or many.
    const bool whole = reader->AtEnd() && prefix.size() <= kDetectionPrefix;
    prefix = prefix.substr(0, kDetectionPrefix);
    bool bom = m_opt.byteOrderMark;
    if (prefix.substr(0, 3) == "\xEF\xBB\xBF") {
        // A mark says UTF-8, and the output keeps it for the spreadsheet
        // that will read it back.
        reader->Skip(3);
        prefix.remove_prefix(3);
        bom = true;
        m_encoding = InputEncoding::Utf8;
    } else {
        const EncodingGuess guess = DetectEncoding(prefix, whole);
        if (guess.encoding == InputEncoding::Neither) {
            const std::string line = std::to_string(guess.badLine);
            Stop({"line " + line + ": the input is neither UTF-8 nor Shift-JIS (code page 932)",
                  line + " 行目: 入力が UTF-8 でも Shift-JIS (コードページ 932) でもありません"});
            return m_summary;
        }
        m_encoding = guess.encoding;
    }
    m_delimiter = DetectDelimiter(prefix);
    reader->SetDelimiter(m_delimiter);

    CsvRecord record;
    if (!reader->Next(&record)) {
        if (reader->Failed()) m_summary.readError = reader->SourceError();
        else Stop({"the input is empty: a header row with the column names is needed",
                   "入力が空です: 列の名前を書いた見出し行が必要です"});
        return m_summary;
    }
    if (record.error != CsvError::None) {
        const std::string line = std::to_string(record.line);
        Stop(record.error == CsvError::UnclosedQuote
                 ? BatchMessage{"line " + line + ": the header row has an unclosed quote",
                                line + " 行目: 見出し行の引用符が閉じていません"}
                 : BatchMessage{"line " + line + ": the header row has text after a closing quote",
                                line + " 行目: 見出し行の閉じ引用符の後に文字があります"});
        return m_summary;
    }
    BatchMessage error;
    Decode(record, &error);
    BatchMessage stop;
    const bool readable = m_table.ReadHeader(m_fields, &stop);
    if (m_opt.listColumns) {
        // The roles as found, also when they leave the table unreadable.
        m_out = m_table.DescribeColumns(m_fields, m_opt.headers);
        if (!Flush()) return m_summary;
        if (readable) m_summary.status = kExitOk;
    }
    if (!readable) {
        Stop(stop);
        return m_summary;
    }
    if (m_opt.listColumns) return m_summary;

    m_out.reserve(kDetectionPrefix * 5);
    if (bom) m_out.append("\xEF\xBB\xBF");
    AppendCsvCells(&m_out, m_fields, m_delimiter);
    m_table.AppendHeaderCells(&m_out, m_delimiter);
    m_out.push_back('\n');

    while (reader->Next(&record)) {
        WriteRow(record);
        if (m_out.size() >= kDetectionPrefix * 4 && !Flush()) break;
        if ((m_summary.rows & 4095) == 0 && m_sinks.progress) m_sinks.progress(m_summary.rows, m_summary.badRows);
    }
    if (reader->Failed()) {
        Flush();
        m_summary.readError = reader->SourceError();
        m_summary.status = kExitStopped;
        return m_summary;
    }
    if (m_summary.badRows > m_rowMessages) {
        const std::string more = GroupedCount(m_summary.badRows - m_rowMessages);
        m_sinks.message(m_opt.messages == Language::Japanese
                            ? "tovela-batch: … ほか " + more + " 行にエラーがあります"
                            : "tovela-batch: … and " + more + " more rows with errors");
    }
    if (!Flush()) {
        m_summary.status = kExitStopped;
        return m_summary;
    }
    m_summary.status = m_summary.badRows > 0 ? kExitBadRows : kExitOk;
    return m_summary;
}

} // namespace

BatchSummary RunBatch(CsvReader::Source source, const BatchOptions& options, const BatchSinks& sinks, SourceKind kind)
{
    BatchRun run(options, sinks);
    // What is computed leaves before the next block is awaited, so the tool
    // works as a filter in a pipe.
    CsvReader reader(
        [&](char* buffer, size_t size) -> long {
            if (!run.Flush()) return 0;
            return source(buffer, size);
        },
        ',');
    reader.SetSourcePauses(kind == SourceKind::Stream);
    return run.Run(&reader);
}

BatchSummary RunBatch(std::string_view input, const BatchOptions& options, const BatchSinks& sinks)
{
    BatchRun run(options, sinks);
    CsvReader reader(input, ',');
    return run.Run(&reader);
}

} // namespace tovela::batch
