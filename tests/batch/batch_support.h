/*
 * Runs a table held in memory through the batch library and reads the written CSV back through the
 * library's own reader, so tests can check cells by column name. RunTable collects every written
 * byte and every message. ReadTable turns the output into a header plus one name-to-cell map per
 * row. DefaultOptions fixes the release date, release ratio and calculation date that the tests'
 * expected numbers are worked from.
 */
#pragma once
// Runs tables through tovela-batch's library and reads the result back with
// its own CSV reader.

#include <map>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "batch/csv.h"

struct BatchRunResult {
    int status = -1;
    std::string output;
    std::vector<std::string> messages;
};

inline BatchRunResult RunTable(const std::string& input, const tovela::batch::BatchOptions& options)
{
    BatchRunResult r;
    tovela::batch::BatchSinks sinks;
    // The sink always reports success, so a run driven from here never sees a failed write; pieces
    // are appended in the order they are written.
    sinks.write = [&](std::string_view bytes) {
        r.output.append(bytes);
        return true;
    };
    sinks.message = [&](std::string_view text) { r.messages.emplace_back(text); };
    r.status = tovela::batch::RunBatch(input, options, sinks).status;
    return r;
}

// The output as rows of named cells (first row: the header).
struct Table {
    std::vector<std::string> header;
    std::vector<std::map<std::string, std::string>> rows;

    const std::string& At(size_t row, const std::string& column) const
    {
        // A missing column yields this readable sentinel instead of throwing; only a row index out
        // of range throws, through rows.at.
        static const std::string kMissing = "<no such column>";
        const auto it = rows.at(row).find(column);
        return it == rows.at(row).end() ? kMissing : it->second;
    }
};

inline Table ReadTable(const std::string& csv)
{
    Table t;
    tovela::batch::CsvReader reader(csv, tovela::batch::DetectDelimiter(csv));
    tovela::batch::CsvRecord record;
    if (!reader.Next(&record)) return t;
    for (auto f : record.fields) t.header.emplace_back(f);
    while (reader.Next(&record)) {
        std::map<std::string, std::string> row;
        // Cells beyond the header are dropped, and a short record leaves its last columns absent,
        // so At gives the sentinel for them.
        for (size_t i = 0; i < record.fields.size() && i < t.header.size(); ++i) {
            row[t.header[i]] = std::string(record.fields[i]);
        }
        // The true field count is kept under "#fields", so a short or long record stays visible
        // after the trimming above.
        row["#fields"] = std::to_string(record.fields.size());
        t.rows.push_back(row);
    }
    return t;
}

inline tovela::batch::BatchOptions DefaultOptions()
{
    tovela::batch::BatchOptions o;
    // Release 2011-03-11, ratio 1:0.9 and calculation 2027-01-01; expected values such as
    // days_to_calc 5775.00 rest on these.
    o.release = DateFields{2011, 3, 11, 0, 0, 0};
    o.ratio = tovela::batch::ReleaseRatio{1.0, 0.9};
    o.calcDate = DateFields{2027, 1, 1, 0, 0, 0};
    return o;
}
