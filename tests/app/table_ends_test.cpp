// The 一括計算 window's ends on the real widgets (offscreen): what is typed
// is kept however the window goes, files that are no tables are refused
// before they are read, and a kept table that cannot be read is never lost.
#include <QAbstractItemView>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTableView>
#include <QTest>
#include <QUrl>
#include <chrono>
#include <functional>
#include <sys/stat.h>

#include "app/export_commands.h"
#include "app/table_fixture.h"

namespace {

using TableEndsTest = TableWindowTest;

// A row added with Ctrl+I and its date typed into the cell's editor, which
// is still open.
void TypeIntoNewRow(CTableWindow& w, const char* text)
{
    w.OnAddRow();
    QTableView* view = w.View();
    view->edit(view->currentIndex());
    QLineEdit* editor = nullptr;
    for (auto* e : view->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) editor = e;
    ASSERT_TRUE(editor) << "no cell editor opened";
    QTest::keyClicks(editor, QString::fromUtf8(text));
}

TEST_F(TableEndsTest, ATextStillInItsCellEditorIsKeptByEveryEnd)
{
    struct End {
        const char* name;
        std::function<void(CTableWindow&)> run;
    };
    const End ends[] = {
        {"the table window closed", [](CTableWindow& w) { w.close(); }},
        {"the main window closed", [this](CTableWindow&) { Close(); }},
        // As inside exit() when the display went away: no widget is touched.
        {"the process ending", [](CTableWindow& w) { w.KeepForExit(); }},
    };
    for (const End& end : ends) {
        SCOPED_TRACE(end.name);
        CTableWindow& w = OpenTable();
        TypeIntoNewRow(w, "2011-09-09");
        end.run(w);
        const std::string kept = ReadFile(WorkFile(kTableFileName));
        EXPECT_NE(kept.find("\n2011-09-09,\n"), std::string::npos) << kept;
    }
}

TEST_F(TableEndsTest, ATextStillInItsCellEditorIsSavedAndCopied)
{
    CTableWindow& w = OpenTable();
    TypeIntoNewRow(w, "2011-09-09");
    m_answer = WorkFile("saved.csv");
    w.OnSaveCsv();
    EXPECT_NE(ReadFile(m_answer).find("2011-09-09"), std::string::npos);
    TypeIntoNewRow(w, "2012-01-02");
    w.OnCopy();
    EXPECT_NE(QApplication::clipboard()->text().toStdString().find("2012-01-02"), std::string::npos);
}

TEST_F(TableEndsTest, APipeOrADeviceIsRefusedBeforeItIsOpened)
{
    const std::string fifo = WorkFile("pipe.csv");
    CTableWindow& w = OpenTable();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        const auto start = std::chrono::steady_clock::now();
        m_messages.clear();
        EXPECT_FALSE(w.OpenFile(path));
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_NE(m_messages[0].text.find("「" + path + "」"), std::string::npos) << m_messages[0].text;
        EXPECT_NE(m_messages[0].text.find("通常のファイルではありません"), std::string::npos) << m_messages[0].text;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
    // Dropped, as a file manager drops it.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(fifo))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    m_messages.clear();
    QApplication::sendEvent(&w, &drop);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].text.find("通常のファイルではありません"), std::string::npos);
}

TEST_F(TableEndsTest, AKeptTableThatCannotBeReadIsMovedAsideAndTold)
{
    const std::string garbage = "\x81\xFF\xFE garbage \x80\x80\n\xFF\n";
    OpenTable();
    Close();
    WriteFile(WorkFile(kTableFileName), garbage);
    m_messages.clear();
    CTableWindow& w = OpenTable(false);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].text.find("読めませんでした"), std::string::npos) << m_messages[0].text;
    std::string aside;
    for (const auto& e : std::filesystem::directory_iterator(WorkFile("")))
        if (e.path().filename().string().find("_unreadable") != std::string::npos) aside = e.path().string();
    ASSERT_FALSE(aside.empty()) << "not moved aside";
    EXPECT_NE(m_messages[0].text.find(aside), std::string::npos) << "the new name is not said";
    EXPECT_EQ(ReadFile(aside), garbage);
    EXPECT_EQ(w.Model().Rows(), 0u);
    Close();
    EXPECT_EQ(ReadFile(aside), garbage) << "the next close touched it";
}

TEST_F(TableEndsTest, ATableWithAStrayByteIsKeptInAFormThatReadsBack)
{
    const std::string in = WorkFile("stray.csv");
    // UTF-8 by most of its lines: the stray byte's row is read as it is.
    WriteFile(in, "試料,測定日,総セシウム量\nA\xFF,2011-06-01,100\n米,2011-06-02,200\n麦,2011-06-03,300\n");
    {
        CTableWindow& w = OpenTable();
        ASSERT_TRUE(w.OpenFile(in));
        // Left alone, the one stray byte would decide the encoding.
        w.Model().removeRows(1, 2);
        w.close();
        Close();
    }
    m_messages.clear();
    CTableWindow& w = OpenTable(false);
    EXPECT_TRUE(m_messages.empty()) << m_messages.front().text;
    ASSERT_EQ(w.Model().Rows(), 1u);
    EXPECT_EQ(w.Model().CellText(0, 0), "A\xFF");
}

TEST_F(TableEndsTest, TheWindowsOwnConditionsComeBackWithTheTable)
{
    {
        CTableWindow& w = OpenTable();
        Paste(w, "A\t2011-06-01\t100\n");
        w.ConditionField(0)->setText(QStringLiteral("2011-03-15"));
        w.ConditionField(4)->setText(QStringLiteral("8000"));
        w.ConditionField(5)->setText(QStringLiteral("10"));
        Close();
    }
    // The main window's own conditions (2011-03-11) are not what comes back.
    CTableWindow& w = OpenTable(false);
    EXPECT_EQ(w.ConditionField(0)->text().toStdString(), "2011-03-15");
    EXPECT_EQ(w.ConditionField(1)->text().toStdString(), "1");
    EXPECT_EQ(w.ConditionField(4)->text().toStdString(), "8000");
    EXPECT_EQ(w.ConditionField(5)->text().toStdString(), "10");
    EXPECT_TRUE(w.Model().TableError().empty());
}

}  // namespace

namespace {

TEST_F(TableEndsTest, BothWindowsSaveIntoTheOneRememberedExportFolderAcrossARestart)
{
    const std::string a = WorkFile("a/"), b = WorkFile("b/");
    std::filesystem::create_directories(a);
    std::filesystem::create_directories(b);
    CTableWindow* w = &OpenTable();
    Paste(*w, "A\t2011-06-01\t100\n");
    m_answer = a + "table.csv";
    w->OnSaveCsv();
    ASSERT_EQ(m_dialogs.size(), 1u);
    EXPECT_TRUE(m_dialogs[0].flags & OFN_OVERWRITEPROMPT) << "no question before replacing a file";
    // The main window's export opens where the table was saved.
    Click(IDC_CALC);
    m_answer = b + "curves.csv";
    m_dlg->OnSysCommand(IDM_SAVE_CURVE_CSV, 0);
    ASSERT_EQ(m_dialogs.size(), 2u);
    EXPECT_EQ(m_dialogs[1].folder, a);
    // And the table window's next save where the main window's went.
    m_answer = b + "report.pdf";
    w->OnSavePdf();
    ASSERT_EQ(m_dialogs.size(), 3u);
    EXPECT_EQ(m_dialogs[2].folder, b);
    // After a restart too.
    Close();
    w = &OpenTable(false);
    m_answer = "";
    w->OnSaveCsv();
    ASSERT_EQ(m_dialogs.size(), 4u);
    EXPECT_EQ(m_dialogs[3].folder, b);
}

}  // namespace

namespace {

// A row the reader refused stays an error row across a restart, with its
// reason: kept padded to the header's width, it would read back clean and
// be computed (here as 1 Bq). A blank row before it, which the reader
// skips, shifts nothing.
TEST_F(TableEndsTest, AnErrorRowStaysAnErrorRowAcrossARestart)
{
    const std::string in = WorkFile("width.csv");
    WriteFile(in, "試料,測定日,総セシウム量\nB,2011-06-01,100\nA,2011-06-01,1,000\n\"C\"x,2011-06-01,5\n");
    std::string reason, quote;
    {
        CTableWindow& w = OpenTable();
        ASSERT_TRUE(w.OpenFile(in));
        ASSERT_EQ(w.Model().Rows(), 3u);
        ASSERT_EQ(w.Model().ErrorRows(), 2);
        reason = w.Model().RowVerdict(1)->japanese;
        quote = w.Model().RowVerdict(2)->japanese;
        w.Model().insertRows(0, 2);  // blank rows, skipped on reading back
        Close();
    }
    ASSERT_TRUE(std::filesystem::exists(WorkFile(kTableVerdictsFileName)));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        CTableWindow& w = OpenTable(false);
        ASSERT_EQ(w.Model().Rows(), 3u);
        EXPECT_EQ(w.Model().ErrorRows(), 2);
        EXPECT_EQ(w.Model().RowVerdict(0), nullptr);
        ASSERT_NE(w.Model().RowVerdict(1), nullptr);
        EXPECT_EQ(w.Model().RowVerdict(1)->japanese, reason);
        ASSERT_NE(w.Model().RowVerdict(2), nullptr);
        EXPECT_EQ(w.Model().RowVerdict(2)->japanese, quote);
        // Kept again as it came back, by the main window's close.
        Close();
    }
    // Edited, a row is computed from its cells, and so it comes back.
    {
        CTableWindow& w = OpenTable(false);
        w.Model().setData(w.Model().index(1, 2), QStringLiteral("1000"), Qt::EditRole);
        w.close();
        Close();
    }
    CTableWindow& w = OpenTable(false);
    EXPECT_EQ(w.Model().ErrorRows(), 1);
    EXPECT_EQ(w.Model().RowVerdict(1), nullptr);
    ASSERT_NE(w.Model().RowVerdict(2), nullptr);
    Close();
    // Verdicts kept for other bytes are not taken: the table's own reading stands.
    const std::string table = ReadFile(WorkFile(kTableFileName));
    WriteFile(WorkFile(kTableFileName), table + "D,2011-06-01,7,\n");
    CTableWindow& again = OpenTable(false);
    ASSERT_EQ(again.Model().Rows(), 4u);
    EXPECT_EQ(again.Model().ErrorRows(), 0);
}

}  // namespace
