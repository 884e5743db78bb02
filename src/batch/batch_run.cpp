// The streaming run: records from the table reader, each row computed and
// its line written, a block of output at a time.
#include "batch/batch.h"
#include "batch/messages.h"
#include "batch/table_reader.h"

namespace tovela::batch {

namespace {

class BatchRun {
public:
    BatchRun(const BatchOptions& options, const BatchSinks& sinks) : m_opt(options), m_sinks(sinks), m_table(options) {}
    BatchSummary Run(TableReader* reader);
    // Sends what is written so far; false once the output failed.
    bool Flush();

private:
    bool Stop(const BatchMessage& message);
    // Reads the header row and writes the output's; false when the run stops.
    bool Header(TableReader* reader);
    void WriteRow();

    const BatchOptions& m_opt;
    const BatchSinks& m_sinks;
    BatchTable m_table;
    DecayCache m_cache;
    char m_delimiter = ',';
    std::string m_out;
    TableRecord m_record;
    RowInputs m_inputs;
    RowCells m_cells;
    BatchMessage m_reason;  // kept from row to row: a good row builds no message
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

void BatchRun::WriteRow()
{
    std::optional<BatchMessage>& error = m_record.error;
    if (!error) {
        if (m_table.ReadRow(m_record.fields, &m_inputs, &m_reason)) m_table.ComputeRow(m_inputs, &m_cache, &m_cells);
        else error = std::move(m_reason);
    }
    if (error) m_table.ErrorRow(*error, &m_cells);
    m_table.AppendLine(&m_out, m_record.fields, m_record.text, m_cells, m_delimiter);

    ++m_summary.rows;
    if (error) {
        ++m_summary.badRows;
        if (m_rowMessages < m_opt.rowMessageLimit) {
            ++m_rowMessages;
            const std::string line = std::to_string(m_record.line);
            m_sinks.message(m_opt.messages == Language::Japanese
                                ? "tovela-batch: " + line + " 行目: " + error->japanese
                                : "tovela-batch: line " + line + ": " + error->english);
        }
    }
}

bool BatchRun::Header(TableReader* reader)
{
    BatchMessage stop;
    if (!reader->Start(&stop)) {
        if (reader->Failed()) m_summary.readError = reader->SourceError();
        else Stop(stop);
        return false;
    }
    m_delimiter = reader->Delimiter();
    if (!reader->Next(&m_record)) {
        if (reader->Failed()) m_summary.readError = reader->SourceError();
        else
            Stop({"the input is empty: a header row with the column names is needed",
                  "入力が空です: 列の名前を書いた見出し行が必要です"});
        return false;
    }
    if (m_record.quote != CsvError::None) {
        const std::string line = std::to_string(m_record.line);
        return Stop(m_record.quote == CsvError::UnclosedQuote
                        ? BatchMessage{"line " + line + ": the header row has an unclosed quote",
                                       line + " 行目: 見出し行の引用符が閉じていません"}
                        : BatchMessage{"line " + line + ": the header row has text after a closing quote",
                                       line + " 行目: 見出し行の閉じ引用符の後に文字があります"});
    }
    if (m_record.badBytes) {
        // Column names garbled by the wrong encoding are no names: the user
        // must choose it, not look for a missing column.
        const std::string line = std::to_string(m_record.line);
        const bool cp932 = reader->Encoding() == InputEncoding::Cp932;
        const std::string name = cp932 ? "Shift-JIS (code page 932)" : "UTF-8";
        const std::string ja = cp932 ? "Shift-JIS (コードページ 932)" : "UTF-8";
        return Stop({"line " + line + ": the header row does not read as " + name + "; use --encoding to choose",
                     line + " 行目: 見出し行が " + ja + " として読めません。--encoding で選んでください"});
    }
    const bool readable = m_table.ReadHeader(m_record.fields, &stop);
    if (m_opt.listColumns) {
        // The roles as found, also when they leave the table unreadable.
        m_out = m_table.DescribeColumns(m_record.fields, m_opt.headers);
        if (!Flush()) return false;
        if (readable) m_summary.status = kExitOk;
    }
    if (!readable) return Stop(stop);
    if (m_opt.listColumns) return false;  // the roles are the whole output
    reader->SetColumns(m_table.InputColumnCount());

    m_out.reserve(kDetectionPrefix * 5);
    if (m_opt.byteOrderMark || reader->ByteOrderMark()) m_out.append("\xEF\xBB\xBF");
    AppendCsvCells(&m_out, m_record.fields, m_delimiter);
    m_table.AppendHeaderCells(&m_out, m_delimiter);
    m_out.push_back('\n');
    return true;
}

BatchSummary BatchRun::Run(TableReader* reader)
{
    if (!Header(reader)) return m_summary;
    while (reader->Next(&m_record)) {
        WriteRow();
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

}  // namespace

BatchSummary RunBatch(CsvReader::Source source, const BatchOptions& options, const BatchSinks& sinks)
{
    BatchRun run(options, sinks);
    // What is computed leaves before the next block is awaited, so the tool
    // works as a filter in a pipe.
    TableReader reader(
        [&](char* buffer, size_t size) -> long {
            if (!run.Flush()) return 0;
            return source(buffer, size);
        },
        options.encoding);
    return run.Run(&reader);
}

BatchSummary RunBatch(std::string_view input, const BatchOptions& options, const BatchSinks& sinks)
{
    BatchRun run(options, sinks);
    TableReader reader(input, options.encoding);
    return run.Run(&reader);
}

}  // namespace tovela::batch
