// The same inputs through the real window (typed, 「計算」 pressed, statics
// read) and through tovela-batch: the 4-decimal numbers must be the window's
// texts byte for byte. And the same hostile tables through the table window
// (opened from a file, pasted) and tovela-batch: the same rows, the same
// cells, the same verdicts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>

#include "app/table_fixture.h"
#include "batch_support.h"
#include "support/temp_folder.h"

namespace {

struct Case {
    int release[3];
    int measure[3];
    int calc[3];
    const char* total;
    const char* ratio137;
    const char* ratio134;
};

// clang-format off
const Case kCases[] = {
    {{2011, 3, 11}, {2011, 3, 12}, {2027, 1, 1}, "100", "1", "0.9"},
    {{2011, 3, 12}, {2011, 3, 12}, {2014, 3, 12}, "100", "1", "1"},      // the worked example
    {{2011, 3, 11}, {2020, 6, 30}, {2011, 3, 11}, "12.5", "1", "0.9"},   // back to the release day
    {{2011, 3, 11}, {2015, 1, 1}, {2000, 1, 1}, "87.3", "1", "0.9"},     // before the release
    {{2011, 3, 11}, {2011, 3, 11}, {2011, 3, 11}, "0.03125", "1", "0"},  // exact ties at 4 decimals
    {{2011, 3, 11}, {2012, 3, 11}, {2030, 3, 11}, "250", "0", "1"},      // no Cs-137: infinite ratios
    {{2011, 3, 11}, {2012, 3, 11}, {2030, 3, 11}, "250", "0", "0"},      // 0/0 everywhere
    {{2011, 3, 11}, {2013, 8, 1}, {2027, 1, 1}, "0", "1", "0.9"},
    {{2011, 3, 11}, {2013, 8, 1}, {2027, 1, 1}, "-5.5", "1", "0.9"},     // net below background
    {{2011, 3, 11}, {2013, 8, 1}, {2027, 1, 1}, "42", "1", "-0.5"},
    {{2011, 3, 11}, {2011, 9, 30}, {2040, 12, 31}, "1000000000000000", "2", "1.8"},
    {{2011, 3, 11}, {2011, 9, 30}, {2040, 12, 31}, "0.000123", "1", "0.9"},
    {{1986, 4, 26}, {2011, 3, 12}, {2026, 4, 26}, "3.7", "1", "0.5"},
    {{1900, 2, 28}, {1900, 3, 1}, {1904, 2, 29}, "77.77", "1", "0.9"},
};
// clang-format on

std::string Date(const int d[3])
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d[0], d[1], d[2]);
    return buf;
}

class WindowParityTest : public AppTest {
protected:
    void TypeDate(int firstId, const int d[3])
    {
        for (int i = 0; i < 3; ++i) Type(firstId + i, std::to_string(d[i]));
    }
};

TEST_F(WindowParityTest, FourDecimalNumbersAreTheWindowsTexts)
{
    std::string csv = "release_date,measurement_date,calc_date,total_bq,ratio137,ratio134\n";
    for (const Case& c : kCases) {
        csv += Date(c.release) + "," + Date(c.measure) + "," + Date(c.calc) + "," + c.total + "," + c.ratio137 + "," +
               c.ratio134 + "\n";
    }
    tovela::batch::BatchOptions options;
    options.calcDate = DateFields{2000, 1, 1, 0, 0, 0};
    const BatchRunResult batch = RunTable(csv, options);
    ASSERT_EQ(batch.status, tovela::batch::kExitOk) << batch.output;
    const Table t = ReadTable(batch.output);
    ASSERT_EQ(t.rows.size(), std::size(kCases));

    Open();
    const std::string one = "\u3000";
    std::string eighteen;
    for (int i = 0; i < 18; ++i) eighteen += one;
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        TypeDate(IDC_RELEASE_YEAR, c.release);
        TypeDate(IDC_MEASURE_YEAR, c.measure);
        TypeDate(IDC_CALC_YEAR, c.calc);
        Type(IDC_TOTAL_BQ, c.total);
        Type(IDC_RATIO137, c.ratio137);
        Type(IDC_RATIO134, c.ratio134);
        Click(IDC_CALC);
        ASSERT_TRUE(m_messages.empty()) << i;

        const auto cell = [&](const char* column) { return t.At(i, column); };
        const std::string measure = "経過日数： " + cell("days_to_measurement") + " 日\n" +
                                    "測定日における 137Cs：134Cs = 1.0000：" + cell("ratio134_measurement") + "\n\n" +
                                    one + "137Cs = " + cell("cs137_measured") + " [Bq]\n" + one +
                                    "134Cs = " + cell("cs134_measured") + " [Bq]\n\n" + "放出時総セシウム計算量：" +
                                    cell("total_release") + " [Bq]\n" + one + "137Cs = " + cell("cs137_release") +
                                    " [Bq]\n" + one + "134Cs = " + cell("cs134_release") + " [Bq]";
        const std::string calc = "計算日における 137Cs：134Cs = 1.0000：" + cell("ratio134_calc") + "\n\n" +
                                 "総セシウム量：" + cell("total_calc") + " [Bq]\n" + eighteen +
                                 "137Cs = " + cell("cs137_calc") + " [Bq]\n" + eighteen +
                                 "134Cs = " + cell("cs134_calc") + " [Bq]";
        EXPECT_EQ(Text(IDC_MEASURE_RESULT), measure) << "case " << i;
        EXPECT_EQ(Text(IDC_CALC_RESULT), calc) << "case " << i;
        EXPECT_EQ(Text(IDC_ELAPSED), "経過日数： " + cell("days_to_calc") + " 日") << "case " << i;
    }
    // The table shows what the window shows where a value has none.
    EXPECT_EQ(t.At(5, "ratio134_measurement"), "計算不能");
    EXPECT_EQ(t.At(6, "total_calc"), "計算不能");
    EXPECT_EQ(t.At(4, "cs137_measured"), "0.0312");
}

// Every kind of row a reader must judge; the comment says what each is.
const std::string kHostile = "sample,measurement_date,total_bq\n"
                             "A,2011-06-01,\"100\"5\n"   // text after a closing quote: never 1005 Bq
                             "B,2011-06-01\n"            // short
                             "C,2011-06-01,100,extra\n"  // long
                             "D\xE9,2011-06-01,100\n"    // a stray byte in a UTF-8 table
                             "米,2011-06-01,100\n"       // fine
                             " , ,\n"                    // blank
                             "\n"                        // empty
                             "E,2011-06-01,x\n"          // not a number
                             "F,2011-06-01,\"100\n"      // a quote never closed
                             "G,2011-06-01,100\n";       // fine after it

class TableParityTest : public TableWindowTest {
protected:
    // tovela-batch's output for `input` with the window's conditions, as raw
    // records (header first).
    static std::vector<std::vector<std::string>> Batch(const std::string& input, int* badRows)
    {
        tovela::batch::BatchOptions o = DefaultOptions();
        o.headers = tovela::batch::Language::Japanese;
        const BatchRunResult r = RunTable(input, o);
        std::vector<std::vector<std::string>> out;
        tovela::batch::CsvReader reader(r.output, tovela::batch::DetectDelimiter(r.output));
        tovela::batch::CsvRecord record;
        while (reader.Next(&record)) out.emplace_back(record.fields.begin(), record.fields.end());
        *badRows = static_cast<int>(r.messages.size());
        return out;
    }

    // Row by row and cell by cell. tovela-batch writes cells beyond the
    // header after its added columns; the window gives them unnamed columns
    // of their own before the added ones.
    static void ExpectSameTable(const CTableModel& m, const std::vector<std::vector<std::string>>& batch, int badRows,
                                size_t headerColumns)
    {
        ASSERT_FALSE(batch.empty());
        const size_t added = batch[0].size() - headerColumns;
        const size_t inputs = m.Header().size();
        ASSERT_EQ(m.Rows(), batch.size() - 1);
        EXPECT_EQ(m.ErrorRows(), badRows);
        for (size_t j = 0; j < added; ++j)
            EXPECT_EQ(m.ColumnName(static_cast<int>(inputs + j)), batch[0][headerColumns + j]);
        for (size_t r = 0; r < m.Rows(); ++r) {
            const std::vector<std::string>& f = batch[r + 1];
            const auto at = [&](size_t i) { return i < f.size() ? f[i] : std::string(); };
            for (size_t c = 0; c < inputs; ++c) {
                const std::string expected = c < headerColumns ? at(c) : at(added + c);
                EXPECT_EQ(m.CellText(r, static_cast<int>(c)), expected) << "row " << r << " input " << c;
            }
            for (size_t j = 0; j < added; ++j) {
                EXPECT_EQ(m.CellText(r, static_cast<int>(inputs + j)), at(headerColumns + j))
                    << "row " << r << " " << batch[0][headerColumns + j];
            }
            EXPECT_EQ(m.RowMark(r) == CTableModel::kMarkError, !at(headerColumns + added - 1).empty()) << "row " << r;
        }
    }
};

TEST_F(TableParityTest, AHostileFileOpensWithTovelaBatchsVerdicts)
{
    WriteFile(m_folder / "hostile.csv", kHostile);
    CTableWindow& w = OpenTable();
    ASSERT_TRUE(w.OpenFile(m_folder / "hostile.csv"));
    int bad = 0;
    const auto batch = Batch(kHostile, &bad);
    ASSERT_EQ(batch.size(), 9u);  // the blank and the empty line are no rows
    EXPECT_EQ(bad, 6);
    ExpectSameTable(w.Model(), batch, bad, 3);
    // The verdicts as tovela-batch words them, in the window's language.
    CTableModel& m = w.Model();
    const int error = m.columnCount() - 1;
    EXPECT_EQ(m.CellText(0, 2), "\"100\"5");  // as written, never 1005
    EXPECT_EQ(m.CellText(0, error), "欄の閉じ引用符の後に文字があります");
    EXPECT_EQ(m.CellText(1, error), "この行の欄は 2 個、見出し行は 3 個です");

    // An edited row is computed from its cells; the others keep their verdicts.
    ASSERT_TRUE(m.setData(m.index(0, 2), QStringLiteral("100"), Qt::EditRole));
    EXPECT_EQ(m.RowMark(0), CTableModel::kMarkNone);
    EXPECT_EQ(m.CellText(0, error), "");
    EXPECT_EQ(m.CellText(0, error - 1), m.CellText(4, error - 1));  // as 米's 100 Bq
    ASSERT_TRUE(m.setData(m.index(2, 0), QStringLiteral("C2"), Qt::EditRole));
    EXPECT_EQ(m.RowMark(2), CTableModel::kMarkNone) << m.CellText(2, error);  // its extra cell is a column now
    EXPECT_EQ(m.ErrorRows(), bad - 2);
    EXPECT_EQ(m.RowMark(1), CTableModel::kMarkError);
}

TEST_F(TableParityTest, AHostilePasteGivesTovelaBatchsRows)
{
    // A spreadsheet's copy: tabs, CR LF, blank lines inside the range (a
    // clipboard holds no stray bytes).
    std::string tsv;
    for (char ch : kHostile) {
        if (ch == ',') tsv += '\t';
        else if (ch == '\n') tsv += "\r\n";
        else tsv += ch;
    }
    const size_t stray = tsv.find("D\xE9");
    tsv.replace(stray, 2, "D");
    tsv += "\t\t\r\n\u3000\t \t\r\n";
    CTableWindow& w = OpenTable();
    QApplication::clipboard()->setText(QString::fromStdString(tsv));
    w.OnPaste();
    int bad = 0;
    const auto batch = Batch(tsv, &bad);
    ASSERT_EQ(batch.size(), 9u);
    EXPECT_EQ(bad, 5);
    ExpectSameTable(w.Model(), batch, bad, 3);
}

}  // namespace
