// The built tovela-batch as a child process over the whole calendar: limit
// dates found to the day, every day of every year against a calendar of its
// own, and peak memory from the child's own resource usage on a large table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "batch_stream.h"

namespace batch_stream {
namespace {

// An independent calendar: days from 0001-01-01 to a date, by counting.
bool Leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int MonthDays(int y, int m)
{
    const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && Leap(y) ? 29 : days[m - 1];
}
std::string DateOfDay(int64_t day)  // day 0 is 0001-01-01
{
    int y = 1, m = 1;
    while (day >= (Leap(y) ? 366 : 365)) day -= Leap(y++) ? 366 : 365;
    while (day >= MonthDays(y, m)) day -= MonthDays(y, m++);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, static_cast<int>(day) + 1);
    return buf;
}

TEST_F(BatchStreamTest, TinyLimitsFoundToTheDay)
{
    // Cs-137 alone (ratio 1:0): the total is A 2^(-t/T); the first day below
    // L is the first whole t > T log2(A/L), worked out in long double.
    const long double half137 = 11018.533275L;
    struct Case {
        const char* total;
        const char* limit;
    } cases[] = {{"1e-300", "1e-320"}, {"1e-280", "1e-320"}, {"1e-20", "1e-40"}, {"5e-310", "4e-323"}};
    for (const auto& c : cases) {
        const std::string input = "measurement_date,total_bq\n0001-01-02," + std::string(c.total) + "\n";
        const Result r =
            Run({"--release", "0001-01-01", "--ratio", "1:0", "--to", "0001-01-01", "--limit", c.limit}, input);
        ASSERT_EQ(r.status, 0) << r.err;
        // The tool holds the texts as the nearest doubles.
        const long double total = std::strtod(c.total, nullptr), limit = std::strtod(c.limit, nullptr);
        const long double t = half137 * std::log2(total * std::pow(2.0L, 1.0L / half137) / limit);
        const std::string expected = DateOfDay(static_cast<int64_t>(std::floor(t)) + 1);
        const std::string line = r.out.substr(r.out.find('\n') + 1);
        EXPECT_EQ(line.substr(line.rfind(',', line.size() - 3) + 1), expected + ",\n") << c.total << " " << c.limit;
    }
    // After the last date the tool reads: a marker, not a five-digit year.
    const Result far = Run({"--release", "2011-03-11", "--ratio", "1:0", "--to", "2027-01-01", "--limit", "1e-250"},
                           "measurement_date,total_bq\n2011-03-12,1e300\n");
    EXPECT_NE(far.out.find(",>9999-12-31,\n"), std::string::npos) << far.out;
}

TEST_F(BatchStreamTest, EveryDayOfEveryYearAgainstAnIndependentCalendar)
{
    // Days 1..31 of every month of the years 1 to 9999: the real ones give
    // their distance from 0001-01-01, the others an error row. The sanitizer
    // build takes a sample of years, century and leap rules included.
    const auto sampled = [](int y) { return !kSanitized || y <= 5 || y >= 9995 || y % 100 == 0 || y % 97 == 1; };
    std::string input = "measurement_date,total_bq\n";
    std::vector<std::pair<bool, int64_t>> expected;  // (real date, days since 0001-01-01)
    int64_t day = 0;
    char buf[64];
    for (int y = 1; y <= 9999; ++y) {
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= 31; ++d) {
                const bool real = d <= MonthDays(y, m);
                if (sampled(y)) {
                    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d,0\n", y, m, d);
                    input += buf;
                    expected.emplace_back(real, day);
                }
                if (real) ++day;
            }
        }
    }
    // In and out through pipes: no disk for a few hundred megabytes.
    const int err = open("/dev/null", O_WRONLY);
    const Running c =
        Start(m_folder.Path(),
              {"--release", "0001-01-01", "--ratio", "1:0", "--to", "0001-01-01", "--precision", "full"}, "", "", err);
    close(err);
    std::thread feed([&] {
        WriteAll(c.in, input);
        close(c.in);
    });
    FILE* out = fdopen(c.out, "r");
    std::vector<char> text(1 << 16);
    size_t row = 0, bad = 0;
    bool header = true;
    while (std::fgets(text.data(), static_cast<int>(text.size()), out) != nullptr) {
        std::string_view line(text.data());
        if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
        if (header) {
            header = false;
            continue;
        }
        if (row >= expected.size()) {
            ++row;
            continue;
        }
        const size_t c1 = line.find(','), c2 = line.find(',', c1 + 1), c3 = line.find(',', c2 + 1);
        const bool error = line.back() != ',';
        if (expected[row].first) {
            if (error ||
                std::stod(std::string(line.substr(c2 + 1, c3 - c2 - 1))) != static_cast<double>(expected[row].second)) {
                if (++bad <= 5) ADD_FAILURE() << "row " << row << ": " << line;
            }
        } else if (!error || line.find("is not a date") == std::string_view::npos) {
            if (++bad <= 5) ADD_FAILURE() << "row " << row << ": " << line;
        }
        ++row;
    }
    feed.join();
    std::fclose(out);
    EXPECT_EQ(Wait(c).status, 1);
    EXPECT_EQ(row, expected.size());
    EXPECT_EQ(bad, 0u);
}

TEST_F(BatchStreamTest, PeakMemoryStaysFlatOnALargeTable)
{
    if (kSanitized) GTEST_SKIP() << "the sanitizer's own memory would be measured";
    // Two million rows (about 60 MB) on standard input, through a pipe; a
    // reader that held the table would need more than the bound.
    const int err = open("/dev/null", O_WRONLY);
    const Running c = Start(m_folder.Path(), kDefaults, "", "/dev/null", err);
    close(err);
    const std::string block = Rows(10000, "S0000001,2011-03-12,100.25");
    ASSERT_TRUE(WriteAll(c.in, std::string(kHeader) + "\n"));
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(WriteAll(c.in, block));
    close(c.in);
    const Finished f = Wait(c);
    EXPECT_EQ(f.status, 0);
    EXPECT_LT(f.maxRssKiB, 24 * 1024) << "peak memory in KiB";
    RecordProperty("peak_rss_kib", std::to_string(f.maxRssKiB));
}

}  // namespace
}  // namespace batch_stream
