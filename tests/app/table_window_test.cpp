// The 一括計算 window on the real widgets (offscreen), the real clipboard,
// real files, and tovela-batch itself as the reference for every cell.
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

TEST_F(TableWindowTest, PasteWithAndWithoutHeaderInEachShape)
{
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> header;
    };
    const Case cases[] = {
        {"English header", "sample\tmeasurement_date\ttotal_bq\nA\t2011-03-12\t100\n",
         {"sample", "measurement_date", "total_bq"}},
        {"Japanese header", "試料\t測定日\t137Cs量\t134Cs量\r\nA\t2012/3/12\t50\t40\r\n", {"試料", "測定日", "137Cs量", "134Cs量"}},
        {"2 columns", "2011-03-12\t100\n", {"測定日", "総セシウム量"}},
        {"3 columns", "A\t2011-03-12\t100\n", {"試料", "測定日", "総セシウム量"}},
        {"4 columns", "A\t2011-03-12\t50\t40\n", {"試料", "測定日", "137Cs量", "134Cs量"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTableWindow& w = OpenTable();
        Paste(w, c.text);
        EXPECT_EQ(w.Model().Header(), c.header);
        ASSERT_EQ(w.Model().Rows(), 1u);
        EXPECT_EQ(w.Model().ErrorRows(), 0);
        const int total = Column(w, "計算日の総セシウム量");
        ASSERT_GE(total, 0) << "no computed column";
        EXPECT_FALSE(w.Model().CellText(0, total).empty());
        EXPECT_TRUE(m_messages.empty());
    }
    // Any other shape without a header asks for one and leaves the table.
    CTableWindow& w = OpenTable();
    Paste(w, "A\t2011-03-12\t50\t40\tx\n");
    EXPECT_EQ(w.Model().Rows(), 0u);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].text.find("見出し行"), std::string::npos);
}

// The same input and options through the window and through tovela-batch:
// every byte of every cell equal.
TEST_F(TableWindowTest, WorkedTableEqualsTovelaBatch)
{
    struct Case {
        const char* name;
        const char* input;
        std::string limit, tolerance;
    };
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
        std::string command = std::string("'") + TOVELA_BATCH_EXE +
                              "' --release 2011-03-11 --ratio 1:0.9 --to 2027-01-01 --headers ja --bom --tolerance " +
                              c.tolerance;
        if (!c.limit.empty()) command += " --limit " + c.limit;
        const std::string expected = Output(command + " '" + in + "' 2>/dev/null");
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(WithoutCr(w.Model().FormatCsv()), expected);
        // And cell by cell as the view shows them.
        tovela::batch::TableRecords t;
        tovela::batch::BatchMessage stop;
        ASSERT_TRUE(tovela::batch::ReadTableRecords(expected, 0, &t, &stop));
        ASSERT_EQ(t.records.size(), w.Model().Rows() + 1);
        for (size_t r = 1; r < t.records.size(); ++r)
            for (size_t col = 0; col < t.records[r].size(); ++col)
                EXPECT_EQ(w.Model().data(w.Model().index(static_cast<int>(r - 1), static_cast<int>(col)), Qt::DisplayRole)
                              .toString()
                              .toStdString(),
                          t.records[r][col])
                    << "row " << r << " column " << t.records[0][col];
    }
}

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

    ASSERT_TRUE(m.setData(m.index(0, 1), QStringLiteral("2011-13-01"), Qt::EditRole));
    EXPECT_EQ(m.ErrorRows(), 1);
    EXPECT_EQ(m.RowMark(0), CTableModel::kMarkError);
    EXPECT_NE(m.CellText(0, Column(w, "エラー")).find("日付ではありません"), std::string::npos);
    EXPECT_TRUE(m.CellText(0, total).empty());
    // Marked by more than colour: an icon and words in the row's header.
    EXPECT_FALSE(m.data(m.index(0, 0), Qt::DecorationRole).isNull());
    EXPECT_NE(m.headerData(0, Qt::Vertical, Qt::DisplayRole).toString().toStdString().find("エラー"), std::string::npos);
    EXPECT_NE(w.StatusLabel()->text().toStdString().find("エラーのある行: 1"), std::string::npos);
    // Rows added and deleted; results follow.
    EXPECT_TRUE(m.insertRows(2, 1));
    EXPECT_EQ(m.ErrorRows(), 2);  // an empty row has no measurement date
    EXPECT_TRUE(m.removeRows(0, 1));
    EXPECT_EQ(m.ErrorRows(), 1);
    EXPECT_EQ(m.Rows(), 2u);
}

TEST_F(TableWindowTest, DisagreeingRowsAreMarked)
{
    CTableWindow& w = OpenTable();
    Paste(w, "A\t2011-06-01\t100\t80\nB\t2011-06-01\t100\t10\n");
    CTableModel& m = w.Model();
    EXPECT_EQ(m.RowMark(0), CTableModel::kMarkNone);
    EXPECT_EQ(m.RowMark(1), CTableModel::kMarkDisagree);
    EXPECT_EQ(m.CellText(1, Column(w, "134Cs比の判定")), "不一致");
    EXPECT_NE(m.headerData(1, Qt::Vertical, Qt::DisplayRole).toString().toStdString().find("不一致"), std::string::npos);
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
    w.ConditionField(4)->setText("0");
    EXPECT_NE(w.ConditionMessage()->text().toStdString().find("基準値"), std::string::npos);
}

TEST_F(TableWindowTest, CopyGivesTabSeparatedTextWithHeaders)
{
    CTableWindow& w = OpenTable();
    Paste(w, "A\t2011-06-01\t100\nB\t2012-06-01\t50\n");
    w.OnCopy();
    const std::string all = QApplication::clipboard()->text().toStdString();
    EXPECT_EQ(all.substr(0, all.find("\r\n")),
              "試料\t測定日\t総セシウム量\t測定日までの経過日数\t計算日までの経過日数\t測定日の134Cs比\t計算日の134Cs比"
              "\t測定日の137Cs量\t測定日の134Cs量\t放出時の137Cs量\t放出時の134Cs量\t放出時総セシウム量\t計算日の137Cs量"
              "\t計算日の134Cs量\t計算日の総セシウム量\tエラー");
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 3);
    // A selection: its rows and columns only.
    QTableView* view = w.View();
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

TEST_F(TableWindowTest, SavedCsvReadsBackThroughTheBatchReader)
{
    CTableWindow& w = OpenTable();
    Paste(w, "A\t2011-06-01\t100\n\"B, \"\"x\"\"\"\t2011-06-01\t100\n");
    m_answer = m_folder / "out/table.csv";
    std::filesystem::create_directories(m_folder / "out");
    w.OnSaveCsv();
    ASSERT_EQ(m_dialogs.size(), 1u);
    EXPECT_EQ(m_dialogs[0].defaultExt, "csv");
    const std::string bytes = ReadFile(m_answer);
    EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(bytes.find("\r\n"), std::string::npos);
    EXPECT_EQ(bytes, w.Model().FormatCsv());
    tovela::batch::TableRecords t;
    tovela::batch::BatchMessage stop;
    ASSERT_TRUE(tovela::batch::ReadTableRecords(bytes, 0, &t, &stop));
    ASSERT_EQ(t.records.size(), 3u);
    EXPECT_EQ(t.records[2][0], "B, \"x\"");
    for (size_t c = 0; c < t.records[1].size(); ++c)
        EXPECT_EQ(t.records[1][c], w.Model().CellText(0, static_cast<int>(c)));
    // The next dialog opens where this file went.
    w.OnSavePdf();
    ASSERT_EQ(m_dialogs.size(), 2u);
    EXPECT_EQ(m_dialogs[1].folder, m_folder / "out/");
}

TEST_F(TableWindowTest, PdfReportHasTheHeaderOnEveryPage)
{
    CTableWindow& w = OpenTable();
    std::string text;
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on
    // a literal + a temporary string.
    for (int i = 0; i < 150; ++i) {
        text += 'S';
        text += std::to_string(i);
        text += "\t2011-06-01\t";
        text += std::to_string(100 + i);
        text += '\n';
    }
    Paste(w, text);
    m_answer = m_folder / "table.pdf";
    w.OnSavePdf();
    const std::string info = Output("pdfinfo '" + m_answer + "'");
    ASSERT_NE(info.find("Pages:"), std::string::npos) << info;
    const int pages = std::stoi(info.substr(info.find("Pages:") + 6));
    ASSERT_GE(pages, 2);
    // A4 landscape: wider than high.
    EXPECT_NE(info.find("842 x 595 pts (A4)"), std::string::npos) << info;
    for (int p = 1; p <= pages; ++p) {
        SCOPED_TRACE(p);
        const std::string page =
            Output("pdftotext -layout -enc UTF-8 -f " + std::to_string(p) + " -l " + std::to_string(p) + " '" + m_answer + "' -");
        EXPECT_NE(page.find("計算日の総セシウム量"), std::string::npos);
        EXPECT_NE(page.find(std::to_string(p) + " / " + std::to_string(pages)), std::string::npos);
    }
    const std::string first = Output("pdftotext -layout -enc UTF-8 -f 1 -l 1 '" + m_answer + "' -");
    EXPECT_NE(first.find("2011-03-11"), std::string::npos) << "conditions on top";
    const std::string whole = Output("pdftotext -layout -enc UTF-8 '" + m_answer + "' -");
    EXPECT_NE(whole.find("S149"), std::string::npos);
}

TEST_F(TableWindowTest, TableIsKeptAcrossACloseOfTheMainWindow)
{
    {
        CTableWindow& w = OpenTable();
        Paste(w, "A\t2011-06-01\t100\nB\t2012-06-01\t50\n");
        Close();
    }
    EXPECT_TRUE(std::filesystem::exists(WorkFile(kTableFileName)));
    CTableWindow& w = OpenTable(false);
    ASSERT_EQ(w.Model().Rows(), 2u);
    EXPECT_EQ(w.Model().CellText(1, 0), "B");
    // 新規 asks; cancelled, nothing changes.
    int asked = 0;
    SetMessageBoxHandler([&](const MessageBoxCall&) { return ++asked, IDCANCEL; });
    w.OnNew();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(w.Model().Rows(), 2u);
    SetMessageBoxHandler([&](const MessageBoxCall&) { return ++asked, IDOK; });
    w.OnNew();
    EXPECT_EQ(w.Model().Rows(), 0u);
    // Closing the table window alone keeps the emptied table: nothing comes back.
    w.close();
    EXPECT_FALSE(std::filesystem::exists(WorkFile(kTableFileName)));
}

TEST_F(TableWindowTest, OpenReadsShiftJisAndTabsAsTheBatchDoes)
{
    // "試料\t測定日\t総セシウム量" in code page 932.
    const std::string sjis = "\x8E\x8E\x97\xBF\t\x91\xAA\x92\xE8\x93\xFA\t\x91\x8D\x83\x5A\x83\x56\x83\x45\x83\x80\x97\xCA\r\n"
                             "\x82\xA0\t2011/6/1\t100\r\n";
    const std::string in = m_folder / "sjis.txt";
    WriteFile(in, sjis);
    CTableWindow& w = OpenTable();
    ASSERT_TRUE(w.OpenFile(in));
    EXPECT_EQ(w.Model().Header(), (std::vector<std::string>{"試料", "測定日", "総セシウム量"}));
    EXPECT_EQ(w.Model().CellText(0, 0), "あ");
    EXPECT_EQ(w.Model().ErrorRows(), 0);
}

} // namespace

namespace {

TEST_F(TableWindowTest, ATableTooLargeToKeepIsSaidBeforeClosing)
{
    {
        CTableWindow& w = OpenTable();
        Paste(w, "A\t2011-06-01\t100\n");
        w.close();
    }
    const std::string kept = ReadFile(WorkFile(kTableFileName));
    ASSERT_FALSE(kept.empty());
    CTableWindow& w = OpenTable(false);
    // Two rows whose samples hold 33 MiB each.
    const std::string big(size_t{33} << 20, 'x');
    w.Model().SetTable({"sample", "measurement_date", "total_bq"},
                       {{big, "2011-06-01", "100"}, {big, "2011-06-01", "100"}});
    m_messages.clear();
    SetMessageBoxHandler([this](const MessageBoxCall& call) {
        m_messages.push_back(call);
        return IDCANCEL;
    });
    EXPECT_FALSE(w.close()) << "closed without a word";
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].text.find("64 MiB"), std::string::npos);
    EXPECT_TRUE(w.isVisible());
    // Closing anyway removes the older kept table: it must not come back as
    // if it were this one.
    SetMessageBoxHandler([this](const MessageBoxCall& call) {
        m_messages.push_back(call);
        return IDOK;
    });
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(std::filesystem::exists(WorkFile(kTableFileName)));
    // The answer holds for this table: the main window's close asks no more.
    m_messages.clear();
    Close();
    EXPECT_TRUE(m_messages.empty()) << m_messages.front().text;
}

TEST_F(TableWindowTest, TheMainWindowsEscOffersToStayWithATableTooLargeToKeep)
{
    CTableWindow& w = OpenTable();
    const std::string big(size_t{33} << 20, 'x');
    w.Model().SetTable({"sample", "measurement_date", "total_bq"},
                       {{big, "2011-06-01", "100"}, {big, "2011-06-01", "100"}});
    int asked = 0;
    SetMessageBoxHandler([&](const MessageBoxCall& call) {
        asked += call.text.find("64 MiB") != std::string::npos;
        return IDCANCEL;
    });
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        QTest::keyClick(m_dlg->GetSafeHwnd(), key);
        EXPECT_TRUE(m_dlg->GetSafeHwnd() && m_dlg->GetSafeHwnd()->isVisible()) << "closed though the user chose to stay";
    }
    EXPECT_EQ(asked, 2);
    SetMessageBoxHandler([&](const MessageBoxCall& call) {
        asked += call.text.find("64 MiB") != std::string::npos;
        return IDOK;
    });
    QTest::keyClick(m_dlg->GetSafeHwnd(), Qt::Key_Escape);
    EXPECT_EQ(asked, 3) << "asked twice for one close";
}

TEST_F(TableWindowTest, ADroppedCsvFileIsOpened)
{
    const std::string in = m_folder / "dropped.csv";
    WriteFile(in, "measurement_date,total_bq\n2011-06-01,100\n2012-06-01,50\n");
    CTableWindow& w = OpenTable();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(in))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);
    EXPECT_EQ(w.Model().Rows(), 2u);
    EXPECT_EQ(w.Model().Header(), (std::vector<std::string>{"measurement_date", "total_bq"}));
}

} // namespace

namespace {

// A lab's monitoring sheet copied from its spreadsheet (tab-separated) into
// the window gives the cells tovela-batch gives for the same sheet, and its
// bounds are told in words as well as colour.
TEST_F(TableWindowTest, ALabsSheetPastedEqualsTovelaBatch)
{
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
    w.ConditionField(4)->setText("100");
    Paste(w, pasted);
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

} // namespace
