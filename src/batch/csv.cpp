#include "batch/csv.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace tovela::batch {

namespace {

// Blocks read from a stream: large enough that the refill is rare, small
// enough that the first results of a pipe leave early.
constexpr size_t kBlock = 256 * 1024;

// Line breaks in a piece of a quoted field: CR LF counts once.
int64_t CountLineBreaks(std::string_view piece)
{
    int64_t n = 0;
    for (size_t i = 0; i < piece.size(); ++i) {
        if (piece[i] == '\n') ++n;
        else if (piece[i] == '\r' && (i + 1 == piece.size() || piece[i + 1] != '\n')) ++n;
    }
    return n;
}

// The bytes that put a field in quotes, besides the delimiter.
constexpr auto kQuoted = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : {',', '\t', '"', '\n', '\r'}) t[c] = true;
    return t;
}();

}  // namespace

char DetectDelimiter(std::string_view text)
{
    // The first record, as the reader sees it: after empty lines, up to a
    // line break outside quotes; separators inside quotes do not count.
    size_t i = 0;
    while (i < text.size() && (text[i] == '\n' || text[i] == '\r')) ++i;
    size_t tabs = 0, commas = 0;
    bool quoted = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') quoted = !quoted;
        else if (quoted) continue;
        else if (c == '\n' || c == '\r') break;
        else if (c == '\t') ++tabs;
        else if (c == ',') ++commas;
    }
    return tabs > commas ? '\t' : ',';
}

CsvReader::CsvReader(std::string_view text, char delimiter)
    : m_text(text), m_end(text.size()), m_atEnd(true), m_delimiter(delimiter)
{
    SetDelimiter(delimiter);
}

CsvReader::CsvReader(Source source, char delimiter) : m_source(std::move(source)), m_delimiter(delimiter)
{
    SetDelimiter(delimiter);
}

void CsvReader::SetDelimiter(char delimiter)
{
    m_delimiter = delimiter;
    m_endsField.fill(false);
    for (char c : {delimiter, '\n', '\r'}) m_endsField[static_cast<unsigned char>(c)] = true;
}

bool CsvReader::Fill(size_t atLeast)
{
    if (m_atEnd) return false;
    // Keep only the unread bytes, at the front. A record being read keeps
    // its start at m_begin, so it moves once, not on every read.
    if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    const size_t want = std::max(m_end + atLeast, m_end + kBlock);
    if (m_buffer.size() < want) m_buffer.resize(std::max(want, 2 * m_buffer.size()));
    // One successful read is enough: a pipe's records are handed on as they
    // arrive instead of waiting for a whole block.
    size_t got = 0;
    while (got == 0 && !m_atEnd) {
        const long n = m_source(m_buffer.data() + m_end, m_buffer.size() - m_end);
        if (n < 0) {
            if (errno == EINTR) continue;
            m_sourceError = errno != 0 ? errno : EIO;
            m_atEnd = true;
        } else if (n == 0) {
            m_atEnd = true;
        } else {
            m_end += static_cast<size_t>(n);
            got += static_cast<size_t>(n);
        }
    }
    m_text = std::string_view(m_buffer.data(), m_end);
    m_feedAt = m_quoteAt = m_crAt = kUnknown;  // the bytes moved and more came
    return got > 0;
}

std::string_view CsvReader::Peek(size_t size)
{
    // A pipe that pauses gives the same prefix as a file: the same bytes
    // decide the same way, however they arrive.
    while (m_end - m_begin < size && !m_atEnd) Fill(size - (m_end - m_begin));
    return m_text.substr(m_begin, m_end - m_begin);
}

void CsvReader::Skip(size_t size) { m_begin += std::min(size, m_end - m_begin); }

bool CsvReader::Next(CsvRecord* record)
{
    for (;;) {
        switch (TryParse(record)) {
        case Parse::Done: return true;
        case Parse::End: return false;
        case Parse::NeedMore:
            // A record longer than what is buffered: read on, and go on
            // where it stopped.
            Fill(kBlock);
            break;
        }
    }
}

bool CsvReader::ReadQuoted(const char* text, size_t end)
{
    Pending& p = m_pending;
    for (;;) {
        // Look no further than the bound (a field of kQuotedFieldBytes and its
        // closing quote): past it the quote was a stray one. (A doubled quote
        // may have stepped one past it.)
        const size_t limit = std::max(p.pos, std::min(end, p.fieldStart + 2 + kQuotedFieldBytes));
        const char* q =
            p.pos < limit ? static_cast<const char*>(std::memchr(text + p.pos, '"', limit - p.pos)) : nullptr;
        size_t stop = q ? static_cast<size_t>(q - text) : limit;
        // A CR at the end of what is buffered may be the first half of CR LF.
        if (!q && limit == end && !m_atEnd && stop > p.pos && text[stop - 1] == '\r') --stop;
        const std::string_view piece(text + p.pos, stop - p.pos);
        p.line += CountLineBreaks(piece);
        m_unquoted.append(piece);
        p.pos = stop;
        const bool tooLong = (!q && limit < end) || p.line - p.fieldLine >= kQuotedFieldLines;
        if (!tooLong && !q) {
            if (!m_atEnd) return false;
        }
        if (tooLong || !q) {
            // Not closed: read again from the opening quote as plain text,
            // so that the following lines are rows as usual.
            m_unquoted.resize(p.unquotedStart);
            p.pos = p.fieldStart;
            p.line = p.fieldLine;
            p.error = CsvError::UnclosedQuote;
            p.phase = Phase::Unquoted;
            return true;
        }
        if (p.pos + 1 == end && !m_atEnd) return false;
        if (p.pos + 1 < end && text[p.pos + 1] == '"') {
            m_unquoted.push_back('"');
            p.pos += 2;
            continue;
        }
        ++p.pos;
        p.phase = Phase::AfterQuote;
        return true;
    }
}

bool CsvReader::ReadAfterQuote(const char* text, size_t end)
{
    // Anything but a separator or the line end after the closing quote is
    // malformed: the field is read again from its opening quote as it was
    // written, as for a stray quote, so that no cell shows what the file never
    // held ("100"5 is not 1005).
    Pending& p = m_pending;
    if (p.pos == end && !m_atEnd) return false;
    if (p.pos < end && !m_endsField[static_cast<unsigned char>(text[p.pos])]) {
        if (p.error == CsvError::None) p.error = CsvError::TextAfterQuote;
        m_unquoted.resize(p.unquotedStart);
        p.pos = p.fieldStart;
        p.line = p.fieldLine;
        p.phase = Phase::Unquoted;
        return true;
    }
    m_spans.push_back({p.unquotedStart, m_unquoted.size() - p.unquotedStart, true});
    p.phase = Phase::FieldEnd;
    return true;
}

CsvReader::Parse CsvReader::StartRecord()
{
    // Empty lines hold no record. A CR at the end of what is buffered may be
    // the first half of CR LF.
    const bool last = m_atEnd;
    const char* all = m_text.data();
    while (m_begin < m_end && (all[m_begin] == '\n' || all[m_begin] == '\r')) {
        if (all[m_begin] == '\r' && m_begin + 1 == m_end && !last) return Parse::NeedMore;
        m_begin += all[m_begin] == '\r' && m_begin + 1 < m_end && all[m_begin + 1] == '\n' ? 2 : 1;
        ++m_line;
    }
    if (m_begin >= m_end) return last ? Parse::End : Parse::NeedMore;
    m_pending = Pending{};
    m_pending.active = true;
    m_pending.line = m_pending.startLine = m_line;
    m_unquoted.clear();
    m_spans.clear();
    return Parse::Done;
}

CsvReader::Parse CsvReader::TryParse(CsvRecord* record)
{
    Pending& p = m_pending;
    const bool last = m_atEnd;
    if (!p.active) {
        if (ReadPlainRecord(record)) return Parse::Done;
        const Parse start = StartRecord();
        if (start != Parse::Done) return start;
    }
    const char* text = m_text.data() + m_begin;
    const size_t end = m_end - m_begin;
    const std::array<bool, 256>& stops = m_endsField;
    const auto endsField = [&stops](char c) { return stops[static_cast<unsigned char>(c)]; };
    for (;;) {
        switch (p.phase) {
        case Phase::FieldStart:
            if (p.pos == end && !last) return Parse::NeedMore;
            p.fieldStart = p.pos;
            p.fieldLine = p.line;
            if (p.pos < end && text[p.pos] == '"') {
                // "" stands for one quote; separators and line breaks
                // inside belong to the field.
                p.unquotedStart = m_unquoted.size();
                ++p.pos;
                p.phase = Phase::Quoted;
            } else {
                p.phase = Phase::Unquoted;
            }
            break;
        case Phase::Quoted:
            if (!ReadQuoted(text, end)) return Parse::NeedMore;
            break;
        case Phase::AfterQuote:
            if (!ReadAfterQuote(text, end)) return Parse::NeedMore;
            break;
        case Phase::Unquoted:
            while (p.pos < end && !endsField(text[p.pos])) ++p.pos;
            if (p.pos == end && !last) return Parse::NeedMore;
            m_spans.push_back({p.fieldStart, p.pos - p.fieldStart, false});
            p.phase = Phase::FieldEnd;
            break;
        case Phase::FieldEnd:
            if (p.pos >= end) {
                if (!last) return Parse::NeedMore;
                return Finish(record);
            }
            if (text[p.pos] == m_delimiter) {
                ++p.pos;
                p.phase = Phase::FieldStart;
                break;
            }
            if (text[p.pos] == '\r') {
                if (p.pos + 1 == end && !last) return Parse::NeedMore;
                if (p.pos + 1 < end && text[p.pos + 1] == '\n') ++p.pos;
            }
            ++p.pos;
            ++p.line;
            return Finish(record);
        }
    }
}

size_t CsvReader::NextAt(size_t* at, char c)
{
    if (*at == kUnknown || *at < m_begin) {
        const void* hit = std::memchr(m_text.data() + m_begin, c, m_end - m_begin);
        *at = hit ? static_cast<size_t>(static_cast<const char*>(hit) - m_text.data()) : m_end;
    }
    return *at;
}

bool CsvReader::ReadPlainRecord(CsvRecord* record)
{
    // What the byte-by-byte reading below would find, in a few memchr
    // calls. Quotes and CRs are looked for once for many lines.
    if (m_begin >= m_end || m_delimiter == '"' || m_delimiter == '\r' || m_delimiter == '\n') return false;
    const char* text = m_text.data() + m_begin;
    if (text[0] == '\n' || text[0] == '\r') return false;  // empty lines are skipped there
    // Looked for as quotes are, so that a table of lone CRs is not searched
    // to the end of the buffer for every line.
    const size_t feedAt = NextAt(&m_feedAt, '\n');
    if (feedAt == m_end) return false;
    const char* lineFeed = m_text.data() + feedAt;
    if (NextAt(&m_quoteAt, '"') < feedAt) return false;
    const char* lineEnd = lineFeed;
    if (NextAt(&m_crAt, '\r') < feedAt) {
        // CR LF ends the line as LF does; a lone CR is a line end of its own.
        if (m_crAt + 1 != feedAt) return false;
        --lineEnd;
    }
    record->fields.clear();
    for (const char* start = text;;) {
        const auto* stop =
            static_cast<const char*>(std::memchr(start, m_delimiter, static_cast<size_t>(lineEnd - start)));
        record->fields.emplace_back(start, static_cast<size_t>((stop ? stop : lineEnd) - start));
        if (!stop) break;
        start = stop + 1;
    }
    record->line = m_line;
    record->error = CsvError::None;
    record->text = std::string_view(text, static_cast<size_t>(lineEnd - text));
    m_begin = feedAt + 1;
    ++m_line;
    return true;
}

CsvReader::Parse CsvReader::Finish(CsvRecord* record)
{
    Pending& p = m_pending;
    const char* text = m_text.data() + m_begin;
    record->fields.clear();
    record->fields.reserve(m_spans.size());
    for (const Span& span : m_spans) {
        record->fields.emplace_back((span.unquoted ? m_unquoted.data() : text) + span.offset, span.length);
    }
    record->line = p.startLine;
    record->error = p.error;
    record->text = {};
    m_begin += p.pos;
    m_line = p.line;
    p.active = false;
    return Parse::Done;
}

void AppendCsvField(std::string* out, std::string_view field, char delimiter)
{
    // One look-up per byte: every cell of every row passes here.
    bool quote = false;
    if (kQuoted[static_cast<unsigned char>(delimiter)]) {
        for (char c : field) quote = quote || kQuoted[static_cast<unsigned char>(c)];
    } else {
        for (char c : field) quote = quote || kQuoted[static_cast<unsigned char>(c)] || c == delimiter;
    }
    if (!quote) {
        out->append(field);
        return;
    }
    out->push_back('"');
    for (char c : field) {
        if (c == '"') out->push_back('"');
        out->push_back(c);
    }
    out->push_back('"');
}

bool CsvTextNeedsNoQuotes(std::string_view text, char delimiter)
{
    // The text holds no quote and no line break, so of the bytes that ask
    // for quotes only a separator that is not the delimiter can be there.
    static_assert(kQuoted[','] && kQuoted['\t'] && kQuoted['"'] && kQuoted['\n'] && kQuoted['\r']);
    for (const char c : {',', '\t'}) {
        if (c != delimiter && std::memchr(text.data(), c, text.size())) return false;
    }
    return true;
}

void AppendCsvRecordText(std::string* out, std::string_view text, char delimiter)
{
    if (CsvTextNeedsNoQuotes(text, delimiter)) {
        out->append(text);
        return;
    }
    for (size_t start = 0;;) {
        const size_t stop = std::min(text.find(delimiter, start), text.size());
        AppendCsvField(out, text.substr(start, stop - start), delimiter);
        if (stop == text.size()) break;
        out->push_back(delimiter);
        start = stop + 1;
    }
}

}  // namespace tovela::batch
