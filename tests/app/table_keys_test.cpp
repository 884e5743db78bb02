// The 一括計算 window as a user meets it with the keyboard and a screen
// reader: where a paste goes, the question before it replaces or adds rows,
// the status line's words, the mnemonics, Tab out of the table.
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <map>

#include "app/table_fixture.h"

namespace {

using TableKeysTest = TableWindowTest;

// A header and two rows, tab separated as a spreadsheet copies a range; pasted, it gives 2 rows
// with the first line as header.
constexpr const char* kTwoRows = "試料\t測定日\t総セシウム量\nA\t2011-06-01\t100\nB\t2011-06-02\t200\n";

std::string Status(CTableWindow& w) { return w.StatusLabel()->text().toStdString(); }

// The letter after '&' in a text, upper case; 0 when it has none.
QChar Mnemonic(const QString& text)
{
    // i + 1 < size keeps a trailing '&' from reading past the end, and "&&" is an escaped
    // ampersand that is skipped: for "A&&B &Save", i reaches the second '&' and steps over it,
    // then stops at "&S" and returns 'S'.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (text[i + 1] != QLatin1Char('&')) return text[i + 1].toUpper();
            ++i;
        }
    }
    // A default QChar, which callers test with isNull().
    return {};
}

// What the window's notification last spoke.
QString Spoken(CTableWindow& w)
{
    // Widgets are skipped; the first non-widget child whose accessible role is Notification is
    // taken, and an empty string is returned when there is none.
    for (QObject* child : w.children()) {
        if (child->isWidgetType()) continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(child);
        if (a && a->role() == QAccessible::Notification) return a->text(QAccessible::Name);
    }
    return {};
}

// A clipboard holding several rows pasted in a condition field is sent to the table; a single
// value stays in the field.
TEST_F(TableKeysTest, ASpreadsheetRangePastedInAConditionFieldGoesToTheTable)
{
    CTableWindow& w = OpenTable();
    EXPECT_EQ(w.focusWidget(), w.View()) << "the table does not have the focus at opening";
    QLineEdit* release = w.ConditionField(0);
    const QString before = release->text();
    QApplication::clipboard()->setText(QString::fromUtf8(kTwoRows));
    release->setFocus();
    QTest::keyClick(release, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(release->text(), before) << "pasted into the date field";
    EXPECT_EQ(w.Model().Rows(), 2u);
    // One value is the field's own.
    QApplication::clipboard()->setText(QStringLiteral("2011-03-15\n"));
    release->selectAll();
    QTest::keyClick(release, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(release->text().toStdString(), "2011-03-15");
    EXPECT_EQ(w.Model().Rows(), 2u);
}

TEST_F(TableKeysTest, APasteIntoRowsAsksToReplaceOrAdd)
{
    // Yes replaces the two rows, No appends them to make 4, and Cancel leaves the first paste's 2
    // rows and its status words.
    struct Case {
        int answer;
        size_t rows;
        const char* status;
    };
    // clang-format off
    const Case cases[] = {{IDYES, 2, "2 行を貼り付けました"}, {IDNO, 4, "2 行を追加しました"}, {IDCANCEL, 2, "2 行を貼り付けました"}};
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        CTableWindow& w = OpenTable();
        // The handler is installed only after this paste, so asked holds just the question raised
        // by the second one.
        Paste(w, kTwoRows);
        std::vector<MessageBoxCall> asked;
        SetMessageBoxHandler([&](const MessageBoxCall& call) {
            asked.push_back(call);
            return c.answer;
        });
        Paste(w, kTwoRows);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].yes, "置き換え");
        EXPECT_EQ(asked[0].no, "追加");
        // The low four bits of the type hold the button set, as in Win32 MB_ flags.
        EXPECT_EQ(asked[0].type & 0xF, MB_YESNOCANCEL);
        EXPECT_EQ(w.Model().Rows(), c.rows);
        // rfind(text, 0) == 0 is a starts-with test.
        EXPECT_EQ(Status(w).rfind(c.status, 0), 0u) << Status(w);
    }
}

TEST_F(TableKeysTest, TheStatusLineIsReadAndItsCountsSpokenAfterAPasteAnOpenAndNew)
{
    CTableWindow& w = OpenTable();
    QAccessibleInterface* status = QAccessible::queryAccessibleInterface(w.StatusLabel());
    ASSERT_NE(status, nullptr);
    ASSERT_NE(status->textInterface(), nullptr) << "flat review would say only its name";
    Paste(w, kTwoRows);
    // Queued status and notification updates run before they are read.
    QApplication::processEvents();
    const QString read = status->textInterface()->text(0, status->textInterface()->characterCount());
    EXPECT_TRUE(read.contains(QStringLiteral("行数: 2"))) << read.toStdString();
    EXPECT_TRUE(Spoken(w).contains(QStringLiteral("2 行を貼り付けました"))) << Spoken(w).toStdString();
    const std::string in = WorkFile("three.csv");
    // Row C has the date x, so exactly one error row results.
    WriteFile(in, "sample,measurement_date,total_bq\nA,2011-06-01,1\nB,2011-06-01,2\nC,x,3\n");
    ASSERT_TRUE(w.OpenFile(in));
    QApplication::processEvents();
    EXPECT_TRUE(Spoken(w).contains(QStringLiteral("エラーのある行: 1"))) << Spoken(w).toStdString();
    w.OnNew();
    QApplication::processEvents();
    EXPECT_TRUE(Spoken(w).contains(QStringLiteral("行数: 0"))) << Spoken(w).toStdString();
    // The condition-error line is read the same way.
    w.ConditionField(1)->setText(QStringLiteral("x"));
    QAccessibleInterface* error = QAccessible::queryAccessibleInterface(w.ConditionMessage());
    ASSERT_NE(error->textInterface(), nullptr);
    EXPECT_TRUE(
        error->textInterface()->text(0, error->textInterface()->characterCount()).contains(QStringLiteral("放出比率")));
}

TEST_F(TableKeysTest, EveryMnemonicIsUniqueAndOpensWhatItNames)
{
    CTableWindow& w = OpenTable();
    // Menu titles, labels and buttons share the window's Alt keys; items share their menu's.
    std::map<QChar, QString> window;
    // Each mnemonic is recorded in its scope's map; a repeated key fails and names both texts that
    // claim it.
    const auto add = [](std::map<QChar, QString>* seen, const QString& text) {
        const QChar m = Mnemonic(text);
        if (m.isNull()) return;
        EXPECT_TRUE(seen->emplace(m, text).second)
            << "Alt+" << QString(m).toStdString() << ": " << (*seen)[m].toStdString() << " and " << text.toStdString();
    };
    // Menu titles share the window's map, while each menu's items get a fresh map of their own.
    for (QAction* menu : w.menuBar()->actions()) {
        add(&window, menu->text());
        std::map<QChar, QString> items;
        for (QAction* item : menu->menu()->actions()) {
            if (item->isSeparator()) continue;
            EXPECT_FALSE(Mnemonic(item->text()).isNull()) << item->text().toStdString() << " has no key";
            add(&items, item->text());
            if (item->text().startsWith(QStringLiteral("行を削除"))) {
                EXPECT_FALSE(item->shortcut().isEmpty()) << "行を削除 has no shortcut";
            }
        }
    }
    // The role menu a column's header (or Ctrl+R) opens: every item has its own key.
    Paste(w, kTwoRows);
    std::map<QChar, QString> roles;
    for (QAction* item : w.HeaderMenu(0)->actions()) {
        EXPECT_FALSE(Mnemonic(item->text()).isNull()) << item->text().toStdString() << " has no key";
        add(&roles, item->text());
    }
    for (QLabel* l : w.findChildren<QLabel*>()) add(&window, l->text());
    for (QPushButton* b : w.findChildren<QPushButton*>()) add(&window, b->text());
    // Alt+E opens 編集 at the first press.
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    QTest::keyClick(&w, Qt::Key_E, Qt::AltModifier);
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr) << "no menu opened";
    EXPECT_TRUE(qobject_cast<QMenu*>(popup)->title().startsWith(QStringLiteral("編集")));
    popup->close();
}

TEST_F(TableKeysTest, TabLeavesTheTableBothWays)
{
    CTableWindow& w = OpenTable();
    Paste(w, kTwoRows);
    QApplication::setActiveWindow(&w);
    w.View()->setFocus();
    w.View()->setCurrentIndex(w.View()->model()->index(0, 0));
    QTest::keyClick(w.View(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), w.View()) << "Tab moved within the table";
    w.View()->setFocus();
    QTest::keyClick(w.View(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_NE(QApplication::focusWidget(), w.View()) << "Shift+Tab moved within the table";
    // Neither Tab nor Shift+Tab moved the current cell off row 0.
    EXPECT_EQ(w.View()->currentIndex().row(), 0);
}

// Ctrl+R in a cell opens its column's role menu, an item is chosen by its
// key, and the roles chosen so come back after a restart.
TEST_F(TableKeysTest, ARoleChosenFromTheKeyboardComesBackAfterARestart)
{
    {
        CTableWindow& w = OpenTable();
        Paste(w, "A\t2011-03-12\t120\t5\n");  // guessed: 137Cs and 134Cs
        const struct {
            int column;
            Qt::Key key;
        } choices[] = {{2, Qt::Key_T}, {3, Qt::Key_U}};
        for (const auto& c : choices) {
            QApplication::setActiveWindow(&w);
            w.View()->setFocus();
            // The current cell picks the column whose role menu Ctrl+R opens.
            w.View()->setCurrentIndex(w.View()->model()->index(0, c.column));
            QString title;
            // The menu runs its own loop: its key is pressed from inside it.
            QTimer::singleShot(0, [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu) return;
                title = menu->title();
                QTest::keyClick(menu, c.key);
            });
            QTest::keyClick(w.View(), Qt::Key_R, Qt::ControlModifier);
            EXPECT_EQ(title.toStdString(), "列の役割") << "Ctrl+R opened no menu for column " << c.column;
        }
        EXPECT_EQ(w.Model().ColumnRole(2), tovela::batch::InputColumn::TotalBq);
        EXPECT_EQ(w.Model().ColumnRole(3), tovela::batch::InputColumn::UTotalBq);
        ASSERT_EQ(w.Model().ErrorRows(), 0);
        Close();
    }
    CTableWindow& w = OpenTable(false);
    EXPECT_EQ(w.Model().ColumnRole(2), tovela::batch::InputColumn::TotalBq);
    EXPECT_EQ(w.Model().ColumnRole(3), tovela::batch::InputColumn::UTotalBq);
    // The header shows the guessed role, an arrow, then the chosen one.
    EXPECT_EQ(w.Model().headerData(2, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(), "137Cs量 → 総量");
    EXPECT_EQ(w.Model().ErrorRows(), 0);
    // Choosing the uncertainty role adds an output column for the computed total's standard
    // uncertainty.
    EXPECT_GE(Column(w, "計算日の総セシウム量の標準不確かさ"), 0);
}

TEST_F(TableKeysTest, CtrlDeleteDeletesTheCurrentRow)
{
    CTableWindow& w = OpenTable();
    Paste(w, kTwoRows);
    QApplication::setActiveWindow(&w);
    w.View()->setFocus();
    w.View()->setCurrentIndex(w.View()->model()->index(0, 0));
    // Ctrl+Delete on row 0 removes A, leaving B first.
    QTest::keyClick(w.View(), Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(w.Model().Rows(), 1u);
    EXPECT_EQ(w.Model().CellText(0, 0), "B");
}

}  // namespace
