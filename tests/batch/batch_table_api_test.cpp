// tovela-batch's table as a caller holding its own cells uses it: the header
// and single rows computed alone, and the cache of decay factors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "batch/columns.h"
#include "batch_support.h"
#include "calc/decay_model.h"

using namespace tovela::batch;

namespace {

TEST(BatchTableApi, OneRowAtATimeAsTheStreamWritesIt)
{
    // A caller holding its own cells (a table window) reads the header and
    // computes single rows; the cells equal what the streamed table holds.
    const std::string text = "sample,measurement_date,total_bq\nA-1,2011-03-12,100\nB-2,2011-03-12,x\n";
    const BatchRunResult streamed = RunTable(text, DefaultOptions());
    const Table expected = ReadTable(streamed.output);

    BatchOptions o = DefaultOptions();
    o.headers = Language::Japanese;
    CsvReader reader(text, DetectDelimiter(text));
    CsvRecord record;
    ASSERT_TRUE(reader.Next(&record));
    BatchTable table(o);
    BatchMessage stop;
    ASSERT_TRUE(table.ReadHeader(record.fields, &stop));
    ASSERT_EQ(table.AddedColumns().size(), 13u);
    EXPECT_EQ(table.AddedName(OutputColumn::TotalCalc, Language::Japanese), "計算日の総セシウム量");
    EXPECT_EQ(table.AddedName(OutputColumn::TotalCalc, Language::English), "total_calc");

    DecayCache cache;
    RowInputs inputs;
    RowCells cells;
    BatchMessage error;
    for (size_t row = 0; reader.Next(&record); ++row) {
        if (table.ReadRow(record.fields, &inputs, &error)) table.ComputeRow(inputs, &cache, &cells);
        else table.ErrorRow(error, &cells);
        for (OutputColumn c : table.AddedColumns()) {
            std::string cell;
            table.AppendCell(&cell, cells, c);
            const std::string english(NameOf(c).english);
            if (c == OutputColumn::Error) {
                EXPECT_EQ(cell.empty(), expected.At(row, english).empty()) << english;
            } else {
                EXPECT_EQ(cell, expected.At(row, english)) << row << " " << english;
            }
        }
    }
    // An edited cell: the row computed again alone.
    const std::vector<std::string_view> edited = {"A-1", "2011-03-12", "200"};
    ASSERT_TRUE(table.ReadRow(edited, &inputs, &error));
    table.ComputeRow(inputs, &cache, &cells);
    std::string total;
    table.AppendCell(&total, cells, OutputColumn::TotalCalc);
    const BatchRunResult alone = RunTable("sample,measurement_date,total_bq\nA-1,2011-03-12,200\n", DefaultOptions());
    EXPECT_EQ(total, ReadTable(alone.output).At(0, "total_calc"));
    EXPECT_NE(total, expected.At(0, "total_calc"));
}

TEST(BatchTableApi, DecayCacheGivesTheCoreFactorsForEveryDay)
{
    // Many distinct date pairs, days that share a slot of the cache (16384
    // apart), negative days, fractions and spans too large to keep: every
    // answer, new, repeated or asked again after its slot was taken, is the
    // core's, bit for bit.
    DecayCache cache;
    const auto same = [](const DecayFactors& a, const DecayFactors& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 140000; i += 1 + round * 6) {
            const double tm = i % 9000, tc = 9000 + i / 9000 + (i % 5 == 0 ? 16384 * (i % 3 - 1) : 0);
            const double r134 = i % 3 == 0 ? 0.9 : 1.0;
            ASSERT_TRUE(same(cache.Get(1.0, r134, tm, tc), PrepareDecayModel(1.0, r134, tm, tc))) << i;
            ASSERT_TRUE(same(cache.Get(1.0, r134, tm, tc), PrepareDecayModel(1.0, r134, tm, tc))) << i;
        }
    }
    for (const double t : {0.0, -0.0, 0.5, -3.0, 16384.0 - 3.0, std::nextafter(5.0, 6.0), 4.0e15, -1.0e300,
                           std::numeric_limits<double>::infinity(), std::nan("")}) {
        for (const double other : {5.0, t}) {
            EXPECT_TRUE(same(cache.Get(1.0, 0.9, t, other), PrepareDecayModel(1.0, 0.9, t, other))) << t;
            EXPECT_TRUE(same(cache.Get(2.0, 0.0, other, t), PrepareDecayModel(2.0, 0.0, other, t))) << t;
        }
    }
}

}  // namespace
