// Tables for tovela-batch: any bytes must run without a crash or UB, every
// output record must have at least as many fields as the output header (rows
// with extra cells keep them), the exit status must match what was reported,
// the streaming reader, fed in pieces of any size from the first byte on,
// must give the same table as the reader over the whole text, and the
// window's reading of the same bytes must find the same rows and no verdict
// the run did not give.
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "batch/batch.h"
#include "batch/csv.h"
#include "batch/table_reader.h"

using namespace tovela::batch;

namespace {

size_t CountRecords(const std::string& csv, size_t* fieldsPerRecord)
{
    CsvReader reader(csv, DetectDelimiter(csv));
    CsvRecord record;
    size_t count = 0;
    while (reader.Next(&record)) {
        if (record.error != CsvError::None) std::abort();
        if (count == 0) *fieldsPerRecord = record.fields.size();
        else if (record.fields.size() < *fieldsPerRecord) std::abort();
        ++count;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    // The first byte picks the options, so limits, full precision and the
    // Japanese words are covered too.
    const uint8_t pick = size > 0 ? data[0] : 0;
    BatchOptions options;
    options.calcDate = DateFields{2027, 1, 1, 0, 0, 0};
    if (pick & 1) options.release = DateFields{2011, 3, 11, 0, 0, 0};
    if (pick & 2) options.ratio = ReleaseRatio{1.0, (pick & 0x40) ? -0.5 : 0.9};
    if (pick & 4) options.limit = (pick & 0x80) ? 1e-300 : 100.0;
    if (pick & 8) options.precision = Precision::Full;
    if (pick & 16) options.headers = Language::Japanese;
    if (pick & 32) options.messages = Language::Japanese;
    // The second byte's top bits: values below a detection limit as bounds,
    // or as plain numbers in each --nd-as mode.
    const uint8_t nd = size > 1 ? data[1] >> 6 : 0;
    if (nd > 0) options.ndAs = nd == 1 ? NdAs::Limit : nd == 2 ? NdAs::Half : NdAs::Zero;

    std::string output;
    size_t messages = 0;
    BatchSinks sinks;
    sinks.write = [&](std::string_view bytes) {
        output.append(bytes);
        return true;
    };
    sinks.message = [&](std::string_view) { ++messages; };
    const BatchSummary summary = RunBatch(input, options, sinks);
    const int status = summary.status;
    if (status == kExitStopped) {
        if (!output.empty() || messages != 1) std::abort();
        return 0;
    }
    if ((status == kExitBadRows) != (messages > 0)) std::abort();
    size_t fields = 0;
    const size_t records = CountRecords(output, &fields);

    TableRecords table;
    BatchMessage stop;
    if (!ReadTableRecords(input, 0, &table, &stop) || table.records.size() != records) std::abort();
    TakeHeader(&table);
    const auto verdicts =
        std::count_if(table.verdicts.begin(), table.verdicts.end(), [](const auto& v) { return v.has_value(); });
    if (verdicts > summary.badRows) std::abort();

    // The same table streamed in pieces of 1 to 64 bytes, from the first
    // (the encoding is decided on the same prefix however it arrives): the
    // same output.
    const size_t piece = size > 1 ? data[1] % 64 + 1 : 1;
    size_t offset = 0;
    std::string streamed;
    sinks.write = [&](std::string_view bytes) {
        streamed.append(bytes);
        return true;
    };
    const CsvReader::Source source = [&](char* buffer, size_t room) -> long {
        const size_t n = std::min({piece, room, input.size() - offset});
        std::memcpy(buffer, input.data() + offset, n);
        offset += n;
        return static_cast<long>(n);
    };
    if (RunBatch(source, options, sinks).status != status || streamed != output) std::abort();

    // The reader alone, with both delimiters.
    for (char delimiter : {',', '\t'}) {
        CsvReader reader(input, delimiter);
        CsvRecord record;
        int64_t line = 0;
        while (reader.Next(&record)) {
            if (record.line <= line) std::abort();
            line = record.line;
        }
    }
    return 0;
}
