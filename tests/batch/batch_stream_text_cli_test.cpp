// The built tovela-batch as a child process, on the text it is fed: the
// encoding from the first bytes and through a pausing pipe, stray quotes and
// long fields in large tables, row messages on a terminal, the byte-order
// mark, option and range errors.
#include <gtest/gtest.h>

#include "batch_stream.h"

namespace batch_stream {
namespace {

TEST_F(BatchStreamTest, EncodingFromTheFirstBytes)
{
    const std::string header = std::string(kHeader) + "," + kAdded + "\n";
    // clang-format off
    struct Case {
        const char* what;
        std::string input;
        int status;
        std::vector<std::string> inOutput;  // pieces the output holds
        const char* message;
    } cases[] = {
        // UTF-8 with one stray Latin-1 byte: the Japanese text stays, the
        // row with the byte is an error row that keeps it.
        {"a stray byte in UTF-8",
         std::string(kHeader) + "\n米-1,2011-03-12,100\n玄米,2011-03-12,100\ncaf\xE9,2011-03-12,100\n", 1,
         {"\n米-1,2011-03-12,100,1.00,", "\n玄米,2011-03-12,100,1.00,",
          "\ncaf\xE9,2011-03-12,100,,,,,,,,,,,,,the row holds bytes that are not UTF-8"},
         "line 4: the row holds bytes that are not UTF-8"},
        // Shift-JIS: 試料 and 玄米.
        {"Shift-JIS", "\x8e\x8e\x97\xbf,measurement_date,total_bq\n\x8c\xba\x95\xc4,2011-03-12,100\n", 0,
         {"試料,measurement_date,total_bq,", "\n玄米,2011-03-12,100,1.00,"}, ""},
        // A small file is read to its end before deciding, even when its
        // only non-ASCII bytes stand on a last line without a line break.
        {"Shift-JIS on the last line of a file", std::string(kHeader) + "\n\x8c\xba\x95\xc4,2011-03-12,100", 0,
         {"\n玄米,2011-03-12,100,1.00,"}, ""},
        {"neither", std::string(kHeader) + "\nA,2011-03-12,100\ncaf\xE9,2011-03-12,100\n", 2, {},
         "line 3: the input is neither UTF-8 nor Shift-JIS"},
    };
    // clang-format on
    for (const auto& c : cases) {
        const Result r = Run(kDefaults, c.input);
        EXPECT_EQ(r.status, c.status) << c.what << r.err;
        for (const auto& piece : c.inOutput) EXPECT_NE(r.out.find(piece), std::string::npos) << c.what << ": " << piece;
        if (c.status == 2) {
            EXPECT_EQ(r.out, "") << c.what;
        }
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
    }
}

TEST_F(BatchStreamTest, UtfEightTextIsNeverReadAsShiftJis)
{
    // Japanese rows in UTF-8 beside rows with stray Latin-1 bytes: the
    // Japanese comes out as it was, each stray row is an error row that
    // keeps its bytes, however many of each there are.
    const std::string head = "sample,measurement_date,total_bq,note\n";
    const std::string computed = "2011-06-01,100,,82.00,";
    // clang-format off
    struct Case {
        const char* what;
        std::string input;
        std::vector<std::string> good;   // rows computed, as their first cells
        std::vector<std::string> stray;  // error rows, their input cells byte for byte
    } cases[] = {
        {"the lab's table: as many Japanese rows as stray ones",
         head + "米-01,2011-06-01,100,\n土壌-02,2011-06-01,100,\nA-03,2011-06-01,100,5 \xB5Sv/h\n"
                "A-04,2011-06-01,100,21 \xB0" "C\n",
         {"米-01,", "土壌-02,"}, {"A-03,2011-06-01,100,5 \xB5Sv/h,", "A-04,2011-06-01,100,21 \xB0" "C,"}},
        {"a stray byte after a letter", head + "米,2011-06-01,100,\ncaf\xE9s,2011-06-01,100,\n", {"米,"},
         {"caf\xE9s,2011-06-01,100,,"}},
        {"a stray byte before a comma", head + "米,2011-06-01,100,\ncaf\xE9,2011-06-01,100,\n", {"米,"},
         {"caf\xE9,2011-06-01,100,,"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = Run(kDefaults, c.input);
        EXPECT_EQ(r.status, 1) << r.err;
        for (const auto& g : c.good)
            EXPECT_NE(r.out.find("\n" + g + computed), std::string::npos) << g << "\n" << r.out;
        for (const auto& bad : c.stray) {
            EXPECT_NE(r.out.find("\n" + bad + ",,,,,,,,,,,,the row holds bytes that are not UTF-8"), std::string::npos)
                << bad << "\n"
                << r.out;
        }
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), static_cast<long>(c.stray.size())) << r.err;
        EXPECT_NE(r.err.find("not UTF-8 (its cells are kept as they are); use --encoding to choose"), std::string::npos)
            << r.err;
    }
}

TEST_F(BatchStreamTest, ShiftJisThroughAPausingPipeAsFromAFile)
{
    // An ASCII header, then rows in code page 932 after a pause: a pipe is
    // read as far as a file before the encoding is decided.
    const std::string header = std::string(kHeader) + "\n";
    const std::string rows = Rows(50, "\x8c\xba\x95\xc4,2011-03-12,100");  // 玄米
    const Result file = Run(kDefaults, header + rows);
    EXPECT_EQ(file.status, 0) << file.err;
    EXPECT_NE(file.out.find("\n玄米,2011-03-12,100," + std::string(kRowA) + "\n"), std::string::npos) << file.out;

    const int err = open((m_folder / "piped.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const Running c = Start(m_folder.Path(), kDefaults, "", m_folder / "piped.csv", err);
    close(err);
    ASSERT_TRUE(WriteAll(c.in, header));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(WriteAll(c.in, rows));
    close(c.in);
    EXPECT_EQ(Wait(c).status, 0) << ReadFile(m_folder / "piped.err");
    EXPECT_EQ(ReadFile(m_folder / "piped.csv"), file.out);
}

TEST_F(BatchStreamTest, AStrayQuoteInALargeTableCostsOneRow)
{
    // Line 3 opens a quote that nothing closes, in a table of a million rows
    // through a pipe: every other row comes out, and memory stays flat.
    const int rows = kSanitized ? 100000 : 1000000;
    const int err = open((m_folder / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const Running c = Start(m_folder.Path(), kDefaults, "", m_folder / "out.csv", err);
    close(err);
    ASSERT_TRUE(WriteAll(c.in, std::string(kHeader) + "\nA-1,2011-03-12,100\nB-2,2011-03-12,\"100\n"));
    const std::string block = Rows(10000, "S0000001,2011-03-12,100.25");
    for (int i = 0; i < rows / 10000; ++i) ASSERT_TRUE(WriteAll(c.in, block));
    close(c.in);
    const Finished f = Wait(c);
    EXPECT_EQ(f.status, 1);
    const std::string out = ReadFile(m_folder / "out.csv");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), rows + 3);
    EXPECT_NE(out.find("\nB-2,2011-03-12,\"\"\"100\",,,,,,,,,,,,,a quoted field is not closed: it is read as text from "
                       "its opening quote\nS0000001,2011-03-12,100.25,1.00,"),
              std::string::npos);
    EXPECT_EQ(ReadFile(m_folder / "stderr"),
              "tovela-batch: line 3: a quoted field is not closed: it is read as text from its opening quote\n");
    if (!kSanitized) {
        EXPECT_LT(f.maxRssKiB, 24 * 1024) << "peak memory in KiB";
    }
}

TEST_F(BatchStreamTest, ALongFieldThroughAPipeCostsWhatItDoesFromAFile)
{
    // A 32 MiB cell: a pipe hands it on 64 KiB at a time, and each piece
    // must not start the record again. The child's own processor time is
    // compared, so a busy machine slows both alike.
    const std::string input =
        std::string(kHeader) + "\n" + std::string(32 << 20, 'x') + ",2011-03-12,100\n" + "A-1,2011-03-12,100\n";
    WriteFile(m_folder / "in.csv", input);
    const auto cpuSeconds = [](const struct rusage& u) {
        return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    const auto run = [&](bool piped) {
        const int err = open("/dev/null", O_WRONLY);
        const Running c =
            Start(m_folder.Path(), kDefaults, piped ? "" : std::string(m_folder / "in.csv"), "/dev/null", err);
        close(err);
        if (piped) {
            EXPECT_TRUE(WriteAll(c.in, input));
            close(c.in);
        }
        int raw = 0;
        struct rusage usage {};
        while (wait4(c.pid, &raw, 0, &usage) < 0 && errno == EINTR) {}
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
        return cpuSeconds(usage);
    };
    const double file = run(false);
    const double pipe = run(true);
    RecordProperty("file_cpu_ms", std::to_string(static_cast<int>(file * 1000)));
    RecordProperty("pipe_cpu_ms", std::to_string(static_cast<int>(pipe * 1000)));
    // A floor of 50 ms keeps a fast machine's noise out of the ratio.
    EXPECT_LT(pipe, 2 * std::max(file, 0.05)) << "pipe " << pipe << " s, file " << file << " s";
}

TEST_F(BatchStreamTest, RowMessagesCappedAndTheSummaryOnATerminal)
{
    // 250 bad rows: 100 lines, then a count.
    const std::string input = std::string(kHeader) + "\n" + Rows(250, "B,2011-03-40,1") + "A-1,2011-03-12,100\n";
    for (const bool japanese : {false, true}) {
        const Result r =
            Run(kDefaults, input, japanese ? std::vector<std::string>{"LANG=ja_JP.UTF-8"} : std::vector<std::string>{});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 252);
        std::vector<std::string> lines;
        for (size_t p = 0, q; (q = r.err.find('\n', p)) != std::string::npos; p = q + 1)
            lines.push_back(r.err.substr(p, q - p));
        ASSERT_EQ(lines.size(), 101u) << r.err;
        EXPECT_EQ(lines[99].rfind(japanese ? "tovela-batch: 101 行目: " : "tovela-batch: line 101: ", 0), 0u)
            << lines[99];
        EXPECT_EQ(lines[100], japanese ? "tovela-batch: … ほか 150 行にエラーがあります"
                                       : "tovela-batch: … and 150 more rows with errors");
        // Standard error is a file here: no progress, no summary.
        EXPECT_EQ(r.err.find('\r'), std::string::npos);
    }

    // On a terminal: a progress line once the run passes a second, and one
    // closing summary.
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const Running c = Start(m_folder.Path(), kDefaults, "", m_folder / "stdout", slave);
    close(slave);
    ASSERT_TRUE(WriteAll(c.in, std::string(kHeader) + "\n" + Rows(5000, "A-1,2011-03-12,100") + "B,x,1\n"));
    usleep(1300000);
    ASSERT_TRUE(WriteAll(c.in, Rows(10000, "A-1,2011-03-12,100")));
    close(c.in);
    const std::string tty =
        ReadUntil(master, 10000, [](const std::string& s) { return s.find(" s\r\n") != std::string::npos; });
    close(master);
    EXPECT_EQ(Wait(c).status, 1);
    EXPECT_NE(tty.find("tovela-batch: line 5002: measurement_date: \"x\" is not a date"), std::string::npos) << tty;
    EXPECT_NE(tty.find("\rtovela-batch: 8,192 rows (1 with errors) …"), std::string::npos) << tty;
    EXPECT_NE(tty.find("tovela-batch: 15,001 rows, 1 with errors, 1."), std::string::npos) << tty;
}

TEST_F(BatchStreamTest, ByteOrderMark)
{
    const std::string table = std::string(kHeader) + "\nA-1,2011-03-12,100\n";
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string start;
    } cases[] = {
        {{"--bom", "--headers", "ja"}, table, "\xEF\xBB\xBFsample,measurement_date,total_bq,測定日までの経過日数,"},
        {{}, "\xEF\xBB\xBF" + table, "\xEF\xBB\xBFsample,measurement_date,total_bq,days_to_measurement,"},
        {{}, table, "sample,"},
    };
    for (const auto& c : cases) {
        const Result r = Run(With(kDefaults, c.args), c.input);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.rfind(c.start, 0), 0u) << r.out.substr(0, 80);
        EXPECT_EQ(r.out.find("\xEF\xBB\xBF", 1), std::string::npos);
    }
}

TEST_F(BatchStreamTest, OptionAndRangeErrors)
{
    const std::string table = std::string(kHeader) + "\nA-1,2011-03-12,100\n";
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int status;
        const char* message;
    } cases[] = {
        {{"--output="}, table, 2, "--output: the output file name is empty"},
        {{"-o", ""}, table, 2, "-o: the output file name is empty"},
        {{"--ratio", "0:0"}, table, 2, "--ratio: \"0:0\" has both parts 0"},
        {{"--ratio", "1:1e999"}, table, 2, "--ratio: \"1:1e999\" is out of range"},
        {{"--limit", "2e-324"}, table, 2, "--limit: \"2e-324\" is out of range"},
        {{"--limit", "1e400"}, table, 2, "--limit: \"1e400\" is out of range"},
        {{"--limit", "x"}, table, 2, "--limit: \"x\" is not a limit above 0"},
        {{}, std::string(kHeader) + "\nA,2011-03-12,2e-324\n", 1, "line 2: total_bq: \"2e-324\" is out of range"},
        {{}, std::string(kHeader) + "\nA,2011-03-12,1e309\n", 1, "line 2: total_bq: \"1e309\" is out of range"},
        {{}, std::string(kHeader) + "\nA,2011-03-12,1e-320\n", 0, ""},
    };
    for (const auto& c : cases) {
        const Result r = Run(With(kDefaults, c.args), c.input);
        EXPECT_EQ(r.status, c.status) << c.message << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        if (c.status == 2) {
            EXPECT_EQ(r.out, "") << c.message;
        }
    }

    // A failed write names the output and the reason.
    const Result full = Run(kDefaults, table, {}, "/dev/full");
    EXPECT_EQ(full.status, 2);
    EXPECT_EQ(full.err, "tovela-batch: cannot write standard output: No space left on device\n");
}

}  // namespace
}  // namespace batch_stream
