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

} // namespace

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
    // Keep only the unread bytes, at the front.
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
            m_shortRead = static_cast<size_t>(n) < m_buffer.size() - m_end;
            m_end += static_cast<size_t>(n);
            got += static_cast<size_t>(n);
        }
    }
    m_text = std::string_view(m_buffer.data(), m_end);
    return got > 0;
}

std::string_view CsvReader::Peek(size_t size)
{
    while (m_end - m_begin < size && !m_atEnd) {
        Fill(size - (m_end - m_begin));
        // A pipe that pauses after a whole line has said enough: a filter
        // answers the first rows without waiting for the whole prefix.
        const std::string_view got = m_text.substr(m_begin, m_end - m_begin);
        if (m_sourcePauses && m_shortRead && got.find_first_of("\r\n") != std::string_view::npos) break;
    }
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
            // A record longer than what is buffered: read on and start it again.
            Fill(kBlock);
            break;
        }
    }
}

CsvReader::Parse CsvReader::TryParse(CsvRecord* record)
{
    record->fields.clear();
    record->error = CsvError::None;
    m_unquoted.clear();
    m_spans.clear();
    const char* text = m_text.data();
    const size_t end = m_end;
    const bool last = m_atEnd;
    size_t pos = m_begin;
    int64_t line = m_line;
    // Empty lines hold no record. A CR at the end of what is buffered may
    // be the first half of CR LF.
    while (pos < end && (text[pos] == '\n' || text[pos] == '\r')) {
        if (text[pos] == '\r' && pos + 1 == end && !last) return Parse::NeedMore;
        pos += text[pos] == '\r' && pos + 1 < end && text[pos + 1] == '\n' ? 2 : 1;
        ++line;
    }
    if (pos >= end) {
        if (!last) return Parse::NeedMore;
        m_begin = pos;
        m_line = line;
        return Parse::End;
    }
    record->line = line;
    const char delimiter = m_delimiter;
    const std::array<bool, 256>& stops = m_endsField;
    const auto endsField = [&stops](char c) { return stops[static_cast<unsigned char>(c)]; };

    for (;;) {
        if (pos < end && text[pos] == '"') {
            // Quoted field: "" stands for one quote; separators and line
            // breaks inside belong to the field.
            const size_t start = m_unquoted.size();
            ++pos;
            bool closed = false;
            for (;;) {
                const char* q = pos < end ? static_cast<const char*>(std::memchr(text + pos, '"', end - pos)) : nullptr;
                if (q == nullptr && !last) return Parse::NeedMore;
                const size_t stop = q ? static_cast<size_t>(q - text) : end;
                const std::string_view piece(text + pos, stop - pos);
                line += CountLineBreaks(piece);
                m_unquoted.append(piece);
                pos = stop;
                if (q == nullptr) break;
                if (pos + 1 == end && !last) return Parse::NeedMore;
                if (pos + 1 < end && text[pos + 1] == '"') {
                    m_unquoted.push_back('"');
                    pos += 2;
                    continue;
                }
                ++pos;
                closed = true;
                break;
            }
            m_spans.push_back({start, m_unquoted.size() - start, true});
            if (!closed) {
                record->error = CsvError::UnclosedQuote;
                break;
            }
            // Anything but a separator or the line end after the closing quote
            // is malformed; keep it so nothing is lost.
            if (pos < end && !endsField(text[pos])) {
                if (record->error == CsvError::None) record->error = CsvError::TextAfterQuote;
                while (pos < end && !endsField(text[pos])) m_unquoted.push_back(text[pos++]);
                if (pos == end && !last) return Parse::NeedMore;
                m_spans.back().length = m_unquoted.size() - start;
            }
        } else {
            const size_t start = pos;
            while (pos < end && !endsField(text[pos])) ++pos;
            if (pos == end && !last) return Parse::NeedMore;
            m_spans.push_back({start, pos - start, false});
        }
        if (pos >= end) {
            if (!last) return Parse::NeedMore;
            break;
        }
        if (text[pos] == delimiter) {
            ++pos;
            continue;
        }
        if (text[pos] == '\r') {
            if (pos + 1 == end && !last) return Parse::NeedMore;
            if (pos + 1 < end && text[pos + 1] == '\n') ++pos;
        }
        ++pos;
        ++line;
        break;
    }
    m_begin = pos;
    m_line = line;
    record->fields.reserve(m_spans.size());
    for (const Span& span : m_spans) {
        record->fields.emplace_back((span.unquoted ? m_unquoted.data() : text) + span.offset, span.length);
    }
    return Parse::Done;
}

void AppendCsvField(std::string* out, std::string_view field, char delimiter)
{
    // One look-up per byte: every cell of every row passes here.
    static constexpr auto kQuoted = [] {
        std::array<bool, 256> t{};
        for (unsigned char c : {',', '\t', '"', '\n', '\r'}) t[c] = true;
        return t;
    }();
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

} // namespace tovela::batch
