// The 一括計算 window's table and its files, on the real widgets
// (offscreen): saved CSV and PDF, the table kept across a close of the main
// window or said to be too large to keep, files opened and dropped.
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

TEST_F(TableWindowTest, SavedCsvReadsBackThroughTheBatchReader)
{
    // m_answer is what the fixture's file dialog handler hands back, so each save here writes to
    // that path without a real dialog; the folder is created before the save needs it.
    CTableWindow& w = OpenTable();
    // The second sample is a quoted spreadsheet cell holding a comma and doubled quotes; pasted,
    // it becomes B, "x", which the saved CSV has to quote again for the reader to get the same
    // text back.
    Paste(w, "A\t2011-06-01\t100\n\"B, \"\"x\"\"\"\t2011-06-01\t100\n");
    m_answer = m_folder / "out/table.csv";
    std::filesystem::create_directories(m_folder / "out");
    w.OnSaveCsv();
    ASSERT_EQ(m_dialogs.size(), 1u);
    EXPECT_EQ(m_dialogs[0].defaultExt, "csv");
    const std::string bytes = ReadFile(m_answer);
    // The saved bytes begin with the UTF-8 byte order mark, end lines with CRLF and equal exactly
    // what the model formats, so the dialog path adds nothing of its own.
    EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(bytes.find("\r\n"), std::string::npos);
    EXPECT_EQ(bytes, w.Model().FormatCsv());
    tovela::batch::TableRecords t;
    tovela::batch::BatchMessage stop;
    ASSERT_TRUE(tovela::batch::ReadTableRecords(bytes, 0, &t, &stop));
    // Three records: the header as record 0 and the two pasted rows after it, so record 1 matches
    // the model's row 0 and record 2 its row 1.
    ASSERT_EQ(t.records.size(), 3u);
    EXPECT_EQ(t.records[2][0], "B, \"x\"");
    // Every cell of record 1 is compared with the model's first row, which checks column order as
    // well as text.
    for (size_t c = 0; c < t.records[1].size(); ++c)
        EXPECT_EQ(t.records[1][c], w.Model().CellText(0, static_cast<int>(c)));
    // The next dialog opens where this file went.
    w.OnSavePdf();
    ASSERT_EQ(m_dialogs.size(), 2u);
    // The folder is remembered from the last saved path with its trailing slash.
    EXPECT_EQ(m_dialogs[1].folder, m_folder / "out/");
}

// 150 rows are enough to need at least two pages; each page must show the column heading and a "p
// / pages" footer.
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
    // pdfinfo and pdftotext must be on PATH; if popen fails, Output returns an empty string and
    // the next assertion fails showing it.
    const std::string info = Output("pdfinfo '" + m_answer + "'");
    ASSERT_NE(info.find("Pages:"), std::string::npos) << info;
    // Parses the number after "Pages:"; stoi skips the spaces before it, so "Pages:   4" gives 4.
    const int pages = std::stoi(info.substr(info.find("Pages:") + 6));
    ASSERT_GE(pages, 2);
    // A4 landscape: wider than high.
    EXPECT_NE(info.find("842 x 595 pts (A4)"), std::string::npos) << info;
    for (int p = 1; p <= pages; ++p) {
        SCOPED_TRACE(p);
        const std::string page = Output("pdftotext -layout -enc UTF-8 -f " + std::to_string(p) + " -l " +
                                        std::to_string(p) + " '" + m_answer + "' -");
        EXPECT_NE(page.find("計算日の総セシウム量"), std::string::npos);
        EXPECT_NE(page.find(std::to_string(p) + " / " + std::to_string(pages)), std::string::npos);
    }
    const std::string first = Output("pdftotext -layout -enc UTF-8 -f 1 -l 1 '" + m_answer + "' -");
    // 2011-03-11 is the release date OpenTable typed into the main window, so finding it on page 1
    // shows the conditions block is printed there.
    EXPECT_NE(first.find("2011-03-11"), std::string::npos) << "conditions on top";
    const std::string whole = Output("pdftotext -layout -enc UTF-8 '" + m_answer + "' -");
    // S149 is the last pasted sample: no row is lost at a page break.
    EXPECT_NE(whole.find("S149"), std::string::npos);
}

TEST_F(TableWindowTest, TableIsKeptAcrossACloseOfTheMainWindow)
{
    {
        CTableWindow& w = OpenTable();
        Paste(w, "A\t2011-06-01\t100\nB\t2012-06-01\t50\n");
        // Closing the main window while the table window is open writes the table to
        // kTableFileName; OpenTable(false) then leaves that file in place so the rows come back.
        Close();
    }
    EXPECT_TRUE(std::filesystem::exists(WorkFile(kTableFileName)));
    CTableWindow& w = OpenTable(false);
    ASSERT_EQ(w.Model().Rows(), 2u);
    EXPECT_EQ(w.Model().CellText(1, 0), "B");
    // 新規 asks; cancelled, nothing changes.
    int asked = 0;
    // The comma operator counts the question and then answers IDCANCEL.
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
    const std::string sjis =
        "\x8E\x8E\x97\xBF\t\x91\xAA\x92\xE8\x93\xFA\t\x91\x8D\x83\x5A\x83\x56\x83\x45\x83\x80\x97\xCA\r\n"
        "\x82\xA0\t2011/6/1\t100\r\n";
    const std::string in = m_folder / "sjis.txt";
    WriteFile(in, sjis);
    CTableWindow& w = OpenTable();
    // The reader finds the encoding and the tab separator itself; the slashed date is accepted,
    // since no row is an error.
    ASSERT_TRUE(w.OpenFile(in));
    EXPECT_EQ(w.Model().Header(), (std::vector<std::string>{"試料", "測定日", "総セシウム量"}));
    EXPECT_EQ(w.Model().CellText(0, 0), "あ");
    EXPECT_EQ(w.Model().ErrorRows(), 0);
}

TEST_F(TableWindowTest, ATableTooLargeToKeepIsSaidBeforeClosing)
{
    {
        // A small table is kept first, so an older file exists that the oversized table could be
        // mistaken for.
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
    // Cancel means stay: close() returns false and the window is still shown.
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

// Esc and Return on the main window both try to close it; each time the oversized table makes it
// ask, and Cancel keeps it open.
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
        EXPECT_TRUE(m_dlg->GetSafeHwnd() && m_dlg->GetSafeHwnd()->isVisible())
            << "closed though the user chose to stay";
    }
    // One question per key press, no more.
    EXPECT_EQ(asked, 2);
    SetMessageBoxHandler([&](const MessageBoxCall& call) {
        asked += call.text.find("64 MiB") != std::string::npos;
        return IDOK;
    });
    QTest::keyClick(m_dlg->GetSafeHwnd(), Qt::Key_Escape);
    // The OK close must ask exactly once; a second question from the table window's own close
    // would make the count 4.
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
    // The drag must be accepted on entering, or the drop would not be delivered.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);
    EXPECT_EQ(w.Model().Rows(), 2u);
    // The header comes from the file's first line, with its column names as written.
    EXPECT_EQ(w.Model().Header(), (std::vector<std::string>{"measurement_date", "total_bq"}));
}

}  // namespace
