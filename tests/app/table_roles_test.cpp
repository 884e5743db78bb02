// The roles of the 一括計算 window's input columns on the real widgets
// (offscreen): guessed and shown in the header, chosen from the header's
// menu, asked for when a sheet has only a sampling date, and kept.
#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <algorithm>

#include "app/table_fixture.h"
#include "batch/table_reader.h"

namespace {

QAction* MenuItem(QMenu* menu, const char* label)
{
    if (!menu) return nullptr;
    for (QAction* a : menu->actions())
        if (a->text().section(u'(', 0, 0) == QString::fromUtf8(label)) return a;  // without its key
    return nullptr;
}

// A headerless paste of sample, date, Bq and uncertainty: the guess (Cs-137
// and Cs-134) is shown in the header, and the header's menu corrects it.
TEST_F(TableWindowTest, AColumnsRoleIsChosenFromItsHeader)
{
    CTableWindow& w = OpenTable();
    Paste(w, "A\t2011-03-12\t120\t5\n");
    const QAbstractItemModel& m = w.Model();
    EXPECT_EQ(m.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(), "137Cs量（推定）");
    EXPECT_NE(
        m.headerData(3, Qt::Horizontal, Qt::ToolTipRole).toString().indexOf(QStringLiteral("推定した役割: 134Cs")), -1);
    QAction* item = MenuItem(w.HeaderMenu(2), "137Cs");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(w.HeaderMenu(w.Model().columnCount() - 1), nullptr);  // a computed column has none

    MenuItem(w.HeaderMenu(2), "総量")->trigger();
    MenuItem(w.HeaderMenu(3), "不確かさ")->trigger();
    EXPECT_EQ(w.Model().ColumnRole(2), tovela::batch::InputColumn::TotalBq);
    EXPECT_EQ(w.Model().ColumnRole(3), tovela::batch::InputColumn::UTotalBq);
    EXPECT_EQ(m.headerData(2, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(), "137Cs量 → 総量");
    EXPECT_TRUE(MenuItem(w.HeaderMenu(3), "不確かさ")->isChecked());
    EXPECT_EQ(w.Model().ErrorRows(), 0);
    // Recomputed at once, as tovela-batch computes the same roles.
    const std::string in = m_folder / "roles.csv";
    WriteFile(in, "sample,measurement_date,total_bq,u_total_bq\nA,2011-03-12,120,5\n");
    const std::string expected =
        Output(std::string("'") + TOVELA_BATCH_EXE +
               "' --release 2011-03-11 --ratio 1:0.9 --to 2027-01-01 --headers ja '" + in + "' 2>/dev/null");
    tovela::batch::TableRecords t;
    tovela::batch::BatchMessage stop;
    ASSERT_TRUE(tovela::batch::ReadTableRecords(expected, 0, &t, &stop));
    ASSERT_EQ(t.records.size(), 2u);
    for (const char* name : {"計算日の総セシウム量", "計算日の総セシウム量の標準不確かさ"}) {
        const int c = Column(w, name);
        ASSERT_GE(c, 0) << name;
        const auto at = std::find(t.records[0].begin(), t.records[0].end(), name) - t.records[0].begin();
        EXPECT_EQ(w.Model().CellText(0, c), t.records[1][static_cast<size_t>(at)]) << name;
    }
}

// A sheet with only a sampling date: the window asks whether that is the
// date to compute from. Yes chooses it as the header's menu does; no
// leaves nothing computed and the status line says how to choose later.
TEST_F(TableWindowTest, ASamplingDateIsUsedOnlyWhenChosen)
{
    const std::string sheet = "品目\t採取日\t合計 (Bq/kg)\nx\tH24.1.18\t<10\n";
    const std::string file = m_folder / "sampling.txt";
    WriteFile(file, sheet);
    // clang-format off
    const struct {
        const char* name;
        bool open;
        int answer;
    } cases[] = {{"pasted, no", false, IDNO},  {"pasted, cancelled", false, IDCANCEL}, {"pasted, yes", false, IDYES},
                 {"opened, no", true, IDNO},   {"opened, yes", true, IDYES}};
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTableWindow& w = OpenTable();
        std::vector<MessageBoxCall> asked;
        SetMessageBoxHandler([&](const MessageBoxCall& call) {
            asked.push_back(call);
            return c.answer;
        });
        if (c.open) ASSERT_TRUE(w.OpenFile(file));
        else Paste(w, sheet);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].text,
                  "この表には測定日の列がありません。「採取日」（採取の日付）を測定日として使いますか？");
        EXPECT_EQ(asked[0].yes, "測定日として使う");
        EXPECT_EQ(asked[0].no, "使わない");
        // The note of the paste or open stands after the answer.
        EXPECT_NE(w.StatusLabel()->text().toStdString().find(c.open ? "1 行を読み込みました" : "1 行を貼り付けました"),
                  std::string::npos);
        if (c.answer != IDYES) {
            // The window says how to choose the date column (with its menu, not an option).
            EXPECT_NE(w.Model().TableError().find("「採取日」は採取の日付"), std::string::npos)
                << w.Model().TableError();
            EXPECT_NE(w.Model().TableError().find("見出しを右クリックして「測定日」を選んで"), std::string::npos);
            EXPECT_NE(w.StatusLabel()->text().toStdString().find("「採取日」"), std::string::npos);
            // Long as it is, the guidance is shown whole in a window of ordinary width.
            w.resize(960, 600);
            QApplication::processEvents();
            QLabel* status = w.StatusLabel();
            EXPECT_LE(
                status->fontMetrics().boundingRect(status->contentsRect(), Qt::TextWordWrap, status->text()).height(),
                status->contentsRect().height());
            EXPECT_EQ(w.Model().columnCount(), 3);
            MenuItem(w.HeaderMenu(1), "測定日")->trigger();
        }
        EXPECT_EQ(w.Model().TableError(), "");
        EXPECT_EQ(w.Model().headerData(1, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(), "採取日 → 測定日");
        const int total = Column(w, "計算日の総セシウム量 [Bq/kg]");
        ASSERT_GE(total, 0);
        EXPECT_EQ(w.Model().CellText(0, total).substr(0, 1), "<");
        // そのまま takes a column out of the computation again.
        MenuItem(w.HeaderMenu(1), "そのまま")->trigger();
        EXPECT_NE(w.Model().TableError(), "");
        // A sheet with its measurement date asks nothing.
        w.Model().Clear();
        asked.clear();
        Paste(w, "品目\t採取日\t測定日\t合計\nx\tH24.1.18\tH24.1.20\t10\n");
        EXPECT_TRUE(asked.empty()) << asked.front().text;
        Close();
    }
}

}  // namespace

namespace {

// The roles chosen go into one line kept beside the table and come back
// from it onto the same table.
TEST_F(TableWindowTest, ChosenRolesReadBackFromTheirKeptLine)
{
    CTableWindow& w = OpenTable();
    Paste(w, "品目\t採取日\t合計\t備考\nx\t2012-01-18\t10\t12\n");
    MenuItem(w.HeaderMenu(1), "測定日")->trigger();
    MenuItem(w.HeaderMenu(2), "そのまま")->trigger();
    MenuItem(w.HeaderMenu(3), "総量")->trigger();
    const std::string kept = w.Model().ChosenRolesText();
    EXPECT_EQ(kept, "1=measurement_date;2=none;3=total_bq");
    const std::string total = w.Model().CellText(0, Column(w, "計算日の総セシウム量"));
    ASSERT_FALSE(total.empty());

    std::vector<std::string> header = w.Model().Header();
    std::vector<std::vector<std::string>> rows = {{"x", "2012-01-18", "10", "12"}};
    w.Model().SetTable(header, rows);
    EXPECT_NE(w.Model().TableError(), "");
    w.Model().SetChosenRolesText(kept + ";9=sample;x=total_bq;0=nothing");
    EXPECT_EQ(w.Model().ChosenRolesText(), kept);
    EXPECT_EQ(w.Model().CellText(0, Column(w, "計算日の総セシウム量")), total);
}

}  // namespace
