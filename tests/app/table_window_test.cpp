// The 一括計算 window on the real widgets (offscreen), the real clipboard,
// real files, and tovela-batch itself as the reference for every cell:
// opening, pasting, computing and marking cells, copying and sorting.
#include <QAbstractItemModel>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <optional>

#include "app/table_fixture.h"
#include "batch/table_reader.h"
#include "platform/ui/file_dialog.h"

namespace {

// The fields are expected to open holding 2011-03-11, 1, 0.9 and 2027-01-01, the same conditions
// the tovela-batch commands below pass as --release 2011-03-11 --ratio 1:0.9 --to 2027-01-01, so
// the window and the batch compute alike.
TEST_F(TableWindowTest, OpensPrefilledFromTheMainWindow)
{
    CTableWindow& w = OpenTable();
    EXPECT_EQ(w.ConditionField(0)->text().toStdString(), "2011-03-11");
    EXPECT_EQ(w.ConditionField(1)->text().toStdString(), "1");
    EXPECT_EQ(w.ConditionField(2)->text().toStdString(), "0.9");
    EXPECT_EQ(w.ConditionField(3)->text().toStdString(), "2027-01-01");
    // Not modal: the main window stays usable.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(w.isModal());
}

// A header row given is kept as typed, including the Japanese one with CRLF line ends. Without
// one, a two-, three- or four-column paste gets the header its shape implies. Each case must give
// one row, no error rows, a non-empty computed total and no message.
TEST_F(TableWindowTest, PasteWithAndWithoutHeaderInEachShape)
{
    struct Case {
        const char* name;
        const char* text;
        // The header the model must hold afterwards, whether it was pasted or guessed from the
        // column count.
        std::vector<std::string> header;
    };
    // clang-format off
    const Case cases[] = {
        {"English header", "sample\tmeasurement_date\ttotal_bq\nA\t2011-03-12\t100\n",
         {"sample", "measurement_date", "total_bq"}},
        {"Japanese header", "試料\t測定日\t137Cs量\t134Cs量\r\nA\t2012/3/12\t50\t40\r\n", {"試料", "測定日", "137Cs量", "134Cs量"}},
        {"2 columns", "2011-03-12\t100\n", {"測定日", "総セシウム量"}},
        {"3 columns", "A\t2011-03-12\t100\n", {"試料", "測定日", "総セシウム量"}},
        {"4 columns", "A\t2011-03-12\t50\t40\n", {"試料", "測定日", "137Cs量", "134Cs量"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens the window anew, so no case starts from the table of the one before it.
        CTableWindow& w = OpenTable();
        Paste(w, c.text);
        EXPECT_EQ(w.Model().Header(), c.header);
        ASSERT_EQ(w.Model().Rows(), 1u);
        EXPECT_EQ(w.Model().ErrorRows(), 0);
        const int total = Column(w, "計算日の総セシウム量");
        ASSERT_GE(total, 0) << "no computed column";
        EXPECT_FALSE(w.Model().CellText(0, total).empty());
        // A recognised shape pastes without any message being recorded.
        EXPECT_TRUE(m_messages.empty());
    }
    // Any other shape without a header asks for one and leaves the table.
    CTableWindow& w = OpenTable();
    // Five headerless columns match none of the two-, three- or four-column shapes. The paste
    // leaves zero rows and exactly one message, which names 見出し行.
    Paste(w, "A\t2011-03-12\t50\t40\tx\n");
    EXPECT_EQ(w.Model().Rows(), 0u);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].text.find("見出し行"), std::string::npos);
}

// The same input and options through the window and through tovela-batch:
// every byte of every cell equal.
TEST_F(TableWindowTest, WorkedTableEqualsTovelaBatch)
{
    // limit and tolerance are the texts put into condition fields 4 and 5. An empty limit leaves
    // --limit off the command, as an empty field sets none.
    struct Case {
        const char* name;
        const char* input;
        std::string limit, tolerance;
    };
    // The first case mixes rows the two must treat alike: an impossible date (2011-02-30), an
    // empty date, a quoted sample holding a comma, 1e-3, a date before the release (2011-03-01)
    // and a non-number x.
    const Case cases[] = {
        {"nuclides, errors and a disagreeing row",
         "sample,measurement_date,cs137_bq,cs134_bq\n"
         "A,2011-06-01,120.5,100\nB,2013/1/5,80,20\nC,2011-02-30,1,1\nD,,1,1\n\"E, quoted\",2015-01-01,50,1e-3\n"
         "F,2011-03-01,1,1\nG,2012-01-01,x,1\n",
         "", "10"},
        {"totals with a limit", "試料,測定日,総セシウム量\nA,2011-06-01,8000\nB,2020-01-01,90\nC,2011-05-01,\n", "100",
         "20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = m_folder / "in.csv";
        WriteFile(in, c.input);
        CTableWindow& w = OpenTable();
        w.ConditionField(4)->setText(QString::fromStdString(c.limit));
        w.ConditionField(5)->setText(QString::fromStdString(c.tolerance));
        ASSERT_TRUE(w.OpenFile(in));
        // The command mirrors the window's conditions. With --bom, the window's FormatCsv text,
        // its carriage returns removed, must equal the batch output byte for byte.
        std::string command = std::string("'") + TOVELA_BATCH_EXE +
                              "' --release 2011-03-11 --ratio 1:0.9 --to 2027-01-01 --headers ja --bom --tolerance " +
                              c.tolerance;
        if (!c.limit.empty()) command += " --limit " + c.limit;
        // Standard error is discarded, so only the CSV on standard output is compared.
        const std::string expected = Output(command + " '" + in + "' 2>/dev/null");
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(WithoutCr(w.Model().FormatCsv()), expected);
        // And cell by cell as the view shows them.
        tovela::batch::TableRecords t;
        tovela::batch::BatchMessage stop;
        // The batch output is parsed back into records. Record 0 is its header, hence one record
        // more than the model's rows.
        ASSERT_TRUE(tovela::batch::ReadTableRecords(expected, 0, &t, &stop));
        ASSERT_EQ(t.records.size(), w.Model().Rows() + 1);
        // The comparison uses DisplayRole text, so what the view shows must equal the batch's
        // cell, not only the saved CSV.
        for (size_t r = 1; r < t.records.size(); ++r)
            for (size_t col = 0; col < t.records[r].size(); ++col)
                EXPECT_EQ(w.Model()
                              .data(w.Model().index(static_cast<int>(r - 1), static_cast<int>(col)), Qt::DisplayRole)
                              .toString()
                              .toStdString(),
                          t.records[r][col])
                    << "row " << r << " column " << t.records[0][col];
    }
}

// Two identical rows: editing row 1's total must change only row 1's computed total, and row 0
// keeps the value both had before.
TEST_F(TableWindowTest, EditingACellRecomputesItsRowAndMarksErrors)
{
    CTableWindow& w = OpenTable();
    Paste(w, "A\t2011-06-01\t100\nB\t2011-06-01\t100\n");
    CTableModel& m = w.Model();
    const int total = Column(w, "計算日の総セシウム量");
    const std::string before = m.CellText(1, total);
    ASSERT_TRUE(m.setData(m.index(1, 2), QStringLiteral("200"), Qt::EditRole));
    EXPECT_NE(m.CellText(1, total), before);
    EXPECT_EQ(m.CellText(0, total), before);
    // 200 Bq corrects to twice what 100 Bq does, in the batch's digits.
    EXPECT_NEAR(std::stod(m.CellText(1, total)), 2 * std::stod(before), 1e-3);

    // Month 13 is no date, so row 0 becomes an error row. It is counted and marked kMarkError, its
    // エラー cell says 日付ではありません, and its computed total is emptied.
    ASSERT_TRUE(m.setData(m.index(0, 1), QStringLiteral("2011-13-01"), Qt::EditRole));
    EXPECT_EQ(m.ErrorRows(), 1);
    EXPECT_EQ(m.RowMark(0), CTableModel::kMarkError);
    EXPECT_NE(m.CellText(0, Column(w, "エラー")).find("日付ではありません"), std::string::npos);
    EXPECT_TRUE(m.CellText(0, total).empty());
    // Marked by more than colour: an icon and words in the row's header.
    EXPECT_FALSE(m.data(m.index(0, 0), Qt::DecorationRole).isNull());
    EXPECT_NE(m.headerData(0, Qt::Vertical, Qt::DisplayRole).toString().toStdString().find("エラー"),
              std::string::npos);
    EXPECT_NE(w.StatusLabel()->text().toStdString().find("エラーのある行: 1"), std::string::npos);
    // Rows added and deleted; results follow.
    EXPECT_TRUE(m.insertRows(2, 1));
    EXPECT_EQ(m.ErrorRows(), 2);  // an empty row has no measurement date
    // Removing row 0, the error row, leaves the inserted empty row as the only error and two rows
    // in all.
    EXPECT_TRUE(m.removeRows(0, 1));
    EXPECT_EQ(m.ErrorRows(), 1);
    EXPECT_EQ(m.Rows(), 2u);
}

// The rows are A exact, B censored (<10), C with month 13 (error) and D disagreeing (100 beside
// 10). Inserting two rows at 1 gives A, new, new, B, C, D. Removing rows 0–2 then leaves B, C, D
// at rows 0–2, each expected to carry its earlier state.
TEST_F(TableWindowTest, ARowsBoundsErrorAndWordsFollowItWhenRowsComeAndGoBeforeIt)
{
    CTableWindow& w = OpenTable();
    Paste(w, "試料\t測定日\t137Cs量\t134Cs量\nA\t2011-06-01\t100\t80\nB\t2011-06-01\t<10\t5\n"
             "C\t2011-13-01\t5\t5\nD\t2011-06-01\t100\t10\n");
    CTableModel& m = w.Model();
    const int columns = m.columnCount();
    const int total = Column(w, "計算日の総セシウム量");
    ASSERT_GE(total, 0);
    // Each row as the view shows it: texts, bounds, marks and the words read out.
    const auto shown = [&](size_t row) {
        std::string s;
        for (int c = 0; c < columns; ++c)
            s += m.CellText(row, c) + "|" + std::to_string(int(m.CellBound(row, c))) + "|";
        const QModelIndex first = m.index(static_cast<int>(row), 0);
        return s + std::to_string(m.RowMark(row)) + m.data(first, Qt::ToolTipRole).toString().toStdString();
    };
    std::vector<std::string> before;
    for (size_t r = 0; r < m.Rows(); ++r) before.push_back(shown(r));
    ASSERT_NE(m.CellBound(1, total), tovela::batch::Bound::Exact);
    ASSERT_EQ(m.RowMark(2), CTableModel::kMarkError);
    ASSERT_EQ(m.RowMark(3), CTableModel::kMarkDisagree);

    ASSERT_TRUE(m.insertRows(1, 2));
    EXPECT_EQ(shown(0), before[0]);
    for (size_t r = 1; r < before.size(); ++r) EXPECT_EQ(shown(r + 2), before[r]) << "row " << r;
    ASSERT_TRUE(m.removeRows(0, 3));
    for (size_t r = 1; r < before.size(); ++r) EXPECT_EQ(shown(r - 1), before[r]) << "row " << r;
    // An edit computes the row anew: its bound is gone with the censored value.
    ASSERT_TRUE(m.setData(m.index(0, 2), QStringLiteral("10"), Qt::EditRole));
    EXPECT_EQ(m.CellBound(0, total), tovela::batch::Bound::Exact);
    EXPECT_EQ(shown(1), before[2]);
}

// The headerless four-column paste reads as sample, date, 137Cs and 134Cs. On the same date,
// 100:80 is expected to pass the ratio check and 100:10 to fail it. The failure shows in the 判定
// column, the row header, an icon and the status line.
TEST_F(TableWindowTest, DisagreeingRowsAreMarked)
{
    CTableWindow& w = OpenTable();
    Paste(w, "A\t2011-06-01\t100\t80\nB\t2011-06-01\t100\t10\n");
    CTableModel& m = w.Model();
    EXPECT_EQ(m.RowMark(0), CTableModel::kMarkNone);
    EXPECT_EQ(m.RowMark(1), CTableModel::kMarkDisagree);
    EXPECT_EQ(m.CellText(1, Column(w, "134Cs比の判定")), "不一致");
    EXPECT_NE(m.headerData(1, Qt::Vertical, Qt::DisplayRole).toString().toStdString().find("不一致"),
              std::string::npos);
    EXPECT_FALSE(m.data(m.index(1, 0), Qt::DecorationRole).isNull());
    EXPECT_NE(w.StatusLabel()->text().toStdString().find("不一致の行: 1"), std::string::npos);
    // A total that disagrees with its nuclides alone is counted too, and
    // the status line's words do not say it is the ratio.
    Paste(w, "試料\t測定日\t137Cs量\t134Cs量\t合計\nC\t2011-03-11\t100\t90\t250\n");
    ASSERT_EQ(m.Rows(), 1u);
    EXPECT_EQ(m.CellText(0, Column(w, "134Cs比の判定")), "一致");
    EXPECT_EQ(m.DisagreeRows(), 1);
    const std::string status = w.StatusLabel()->text().toStdString();
    EXPECT_NE(status.find("　不一致の行: 1"), std::string::npos) << status;
    EXPECT_EQ(status.find("比率"), std::string::npos) << status;
}

// Field 1 is the first part of the release ratio. Each of x, the empty text and 1e999 (beyond a
// double's range) must show a message naming 放出比率 and set an accessible description. Each must
// also leave only the two input columns. Restoring 1 clears the message and brings back the
// computed columns.
TEST_F(TableWindowTest, BadConditionsAreMarkedAtTheFieldAndNothingIsComputed)
{
    CTableWindow& w = OpenTable();
    Paste(w, "2011-06-01\t100\n");
    for (const char* bad : {"x", "", "1e999"}) {
        w.ConditionField(1)->setText(bad);
        EXPECT_FALSE(w.ConditionMessage()->text().isEmpty()) << bad;
        EXPECT_NE(w.ConditionMessage()->text().toStdString().find("放出比率"), std::string::npos);
        EXPECT_FALSE(w.ConditionField(1)->accessibleDescription().isEmpty());
        EXPECT_EQ(w.Model().columnCount(), 2) << "results from conditions that are not valid";
    }
    w.ConditionField(1)->setText("1");
    EXPECT_TRUE(w.ConditionMessage()->text().isEmpty());
    EXPECT_GT(w.Model().columnCount(), 2);
    // A limit of 0 is refused too, and the message names 基準値.
    w.ConditionField(4)->setText("0");
    EXPECT_NE(w.ConditionMessage()->text().toStdString().find("基準値"), std::string::npos);
}

// A three-column paste copies as its input header followed by every computed column. Three
// newlines mean the header and two rows, each ending CRLF.
TEST_F(TableWindowTest, CopyGivesTabSeparatedTextWithHeaders)
{
    CTableWindow& w = OpenTable();
    Paste(w, "A\t2011-06-01\t100\nB\t2012-06-01\t50\n");
    w.OnCopy();
    const std::string all = QApplication::clipboard()->text().toStdString();
    EXPECT_EQ(
        all.substr(0, all.find("\r\n")),
        "試料\t測定日\t総セシウム量\t測定日までの経過日数\t計算日までの経過日数\t測定日の134Cs比\t計算日の134Cs比"
        "\t測定日の137Cs量\t測定日の134Cs量\t放出時の137Cs量\t放出時の134Cs量\t放出時総セシウム量\t計算日の137Cs量"
        "\t計算日の134Cs量\t計算日の総セシウム量\tエラー");
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 3);
    // A selection: its rows and columns only.
    QTableView* view = w.View();
    // Row 1, columns 0–1, are selected through the view's model. The copy then holds only those
    // columns' header cells and that row.
    view->selectionModel()->select(QItemSelection(view->model()->index(1, 0), view->model()->index(1, 1)),
                                   QItemSelectionModel::ClearAndSelect);
    w.OnCopy();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "試料\t測定日\r\nB\t2012-06-01\r\n");
    // Pasted back, the window reads the same input cells.
    CTableWindow& again = OpenTable();
    Paste(again, all);
    EXPECT_EQ(again.Model().Rows(), 2u);
    EXPECT_EQ(again.Model().CellText(1, 2), "50");
}

// All three rows share a date, and the sort is on the computed total. Ascending by value, the rows
// are expected as B (9), A (100), C (1000).
TEST_F(TableWindowTest, SortingByAHeaderSortsNumbersAsNumbers)
{
    CTableWindow& w = OpenTable();
    Paste(w, "A\t2011-06-01\t100\nB\t2011-06-01\t9\nC\t2011-06-01\t1000\n");
    w.View()->sortByColumn(Column(w, "計算日の総セシウム量"), Qt::AscendingOrder);
    const QAbstractItemModel* shown = w.View()->model();
    EXPECT_EQ(shown->index(0, 0).data().toString().toStdString(), "B");
    EXPECT_EQ(shown->index(1, 0).data().toString().toStdString(), "A");
    EXPECT_EQ(shown->index(2, 0).data().toString().toStdString(), "C");
}

// A lab's monitoring sheet copied from its spreadsheet (tab-separated) into
// the window gives the cells tovela-batch gives for the same sheet, and its
// bounds are told in words as well as colour.
TEST_F(TableWindowTest, ALabsSheetPastedEqualsTovelaBatch)
{
    // The sheet is read as comma-separated, then joined again with tabs and CRLF, as a spreadsheet
    // copy would give it. The window must give the same CSV as the batch reading the original
    // file.
    const std::string sheet = std::string(TOVELA_TEST_DATA) + "/batch/lab_food_monitoring.csv";
    tovela::batch::TableRecords csv;
    tovela::batch::BatchMessage stop;
    ASSERT_TRUE(tovela::batch::ReadTableRecords(ReadFile(sheet), ',', &csv, &stop));
    std::string pasted;
    for (const auto& record : csv.records) {
        for (size_t i = 0; i < record.size(); ++i) pasted += (i ? "\t" : "") + record[i];
        pasted += "\r\n";
    }
    CTableWindow& w = OpenTable();
    // A limit of 100 in field 4 matches the command's --limit 100.
    w.ConditionField(4)->setText("100");
    Paste(w, pasted);
    // The sheet's header record is not a row, hence one fewer.
    ASSERT_EQ(w.Model().Rows(), csv.records.size() - 1);
    const std::string expected = Output(std::string("'") + TOVELA_BATCH_EXE +
                                        "' --release 2011-03-11 --ratio 1:0.9 --to 2027-01-01 --headers ja --bom"
                                        " --limit 100 '" +
                                        sheet + "' 2>/dev/null");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(WithoutCr(w.Model().FormatCsv()), expected);
    EXPECT_EQ(w.Model().ErrorRows(), 0);
    EXPECT_EQ(w.Model().DisagreeRows(), 1);  // 合計 35 beside 12 + 18
    // Both checks disagree there (with the ratio 1:0.9), and each is said.
    EXPECT_EQ(w.Model().data(w.Model().index(6, 0), Qt::ToolTipRole).toString().toStdString(),
              "比率が不一致、合計が 137Cs と 134Cs の和と不一致");

    const int total = Column(w, "計算日の総セシウム量 [Bq/kg]");
    ASSERT_GE(total, 0);
    // Row 3's total is a range: shown with an en dash, with a 検出下限未満 tooltip and a foreground
    // colour. Row 0's exact value has no tooltip. Row 4 is shown with a leading <.
    const QModelIndex bound = w.Model().index(3, total);  // <4.3 and 5.9
    EXPECT_NE(w.Model().data(bound, Qt::DisplayRole).toString().indexOf(QStringLiteral("–")), -1);
    EXPECT_NE(w.Model().data(bound, Qt::ToolTipRole).toString().indexOf(QStringLiteral("検出下限未満")), -1);
    EXPECT_TRUE(w.Model().data(bound, Qt::ForegroundRole).isValid());
    const QModelIndex exact = w.Model().index(0, total);
    EXPECT_FALSE(w.Model().data(exact, Qt::ToolTipRole).isValid());
    EXPECT_EQ(w.Model().data(w.Model().index(4, total), Qt::DisplayRole).toString().left(1), QStringLiteral("<"));
    // 基準値 is in the sheet's unit, on screen and for a screen reader.
    QLabel* limitLabel = nullptr;
    for (QLabel* l : w.findChildren<QLabel*>())
        if (l->buddy() == w.ConditionField(4)) limitLabel = l;
    ASSERT_NE(limitLabel, nullptr);
    EXPECT_EQ(limitLabel->text().toStdString(), "基準値 [Bq/kg](&L):");
    EXPECT_EQ(w.ConditionField(4)->accessibleName().toStdString(), "基準値 [Bq/kg]");
}

}  // namespace
