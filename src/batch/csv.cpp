#include "batch/csv.h"

#include <algorithm>
#include <cstring>

namespace tovela::batch {

char DetectDelimiter(std::string_view text)
{
    // The first record, as the reader sees it: after empty lines, up to a
    // line break outside quotes; separators inside quotes do not count.
    size_t i = 0;
    while (i < text.size() && (text[i] == '\n' || (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))) {
        i += text[i] == '\r' ? 2 : 1;
    }
    size_t tabs = 0, commas = 0;
    bool quoted = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') quoted = !quoted;
        else if (quoted) continue;
        else if (c == '\n') break;
        else if (c == '\t') ++tabs;
        else if (c == ',') ++commas;
    }
    return tabs > commas ? '\t' : ',';
}

bool CsvReader::Next(CsvRecord* record)
{
    record->fields.clear();
    record->error.clear();
    m_unquoted.clear();
    m_spans.clear();
    m_inScratch.clear();
    const size_t size = m_text.size();
    const char* text = m_text.data();
    // Empty lines hold no record.
    while (m_pos < size && (text[m_pos] == '\n' || (text[m_pos] == '\r' && m_pos + 1 < size && text[m_pos + 1] == '\n'))) {
        m_pos += text[m_pos] == '\r' ? 2 : 1;
        ++m_line;
    }
    if (m_pos >= size) return false;
    record->line = m_line;

    for (;;) {
        if (m_pos < size && text[m_pos] == '"') {
            // Quoted field: "" stands for one quote; separators and line
            // breaks inside belong to the field.
            const size_t start = m_unquoted.size();
            ++m_pos;
            bool closed = false;
            while (m_pos < size) {
                const char* q = static_cast<const char*>(std::memchr(text + m_pos, '"', size - m_pos));
                const size_t end = q ? static_cast<size_t>(q - text) : size;
                const std::string_view piece(text + m_pos, end - m_pos);
                m_line += std::count(piece.begin(), piece.end(), '\n');
                m_unquoted.append(piece);
                m_pos = end;
                if (!q) break;
                if (m_pos + 1 < size && text[m_pos + 1] == '"') {
                    m_unquoted.push_back('"');
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                closed = true;
                break;
            }
            m_spans.emplace_back(start, m_unquoted.size() - start);
            m_inScratch.push_back(true);
            if (!closed) {
                if (record->error.empty()) record->error = "quote";
                break;
            }
            // Anything but a separator or the line end after the closing quote
            // is malformed; keep it so nothing is lost.
            if (m_pos < size && text[m_pos] != m_delimiter && text[m_pos] != '\n' &&
                !(text[m_pos] == '\r' && m_pos + 1 < size && text[m_pos + 1] == '\n') &&
                !(text[m_pos] == '\r' && m_pos + 1 == size)) {
                if (record->error.empty()) record->error = "after-quote";
                while (m_pos < size && text[m_pos] != m_delimiter && text[m_pos] != '\n') {
                    m_unquoted.push_back(text[m_pos++]);
                }
                if (!m_unquoted.empty() && m_unquoted.back() == '\r' && m_pos < size && text[m_pos] == '\n') {
                    m_unquoted.pop_back();
                }
                m_spans.back().second = m_unquoted.size() - start;
            }
        } else {
            const size_t start = m_pos;
            while (m_pos < size && text[m_pos] != m_delimiter && text[m_pos] != '\n') ++m_pos;
            size_t end = m_pos;
            if (end > start && text[end - 1] == '\r' && (m_pos == size || text[m_pos] == '\n')) --end;
            m_spans.emplace_back(start, end - start);
            m_inScratch.push_back(false);
        }
        if (m_pos >= size) break;
        if (text[m_pos] == m_delimiter) {
            ++m_pos;
            continue;
        }
        if (text[m_pos] == '\r') ++m_pos;
        if (m_pos < size && text[m_pos] == '\n') {
            ++m_pos;
            ++m_line;
        }
        break;
    }
    record->fields.reserve(m_spans.size());
    for (size_t i = 0; i < m_spans.size(); ++i) {
        const auto [offset, length] = m_spans[i];
        record->fields.emplace_back(m_inScratch[i] ? m_unquoted.data() + offset : text + offset, length);
    }
    return true;
}

void AppendCsvField(std::string* out, std::string_view field, char delimiter)
{
    bool quote = false;
    for (char c : field) {
        if (c == delimiter || c == ',' || c == '\t' || c == '"' || c == '\n' || c == '\r') {
            quote = true;
            break;
        }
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
