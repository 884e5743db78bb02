// The windows behave as the native dialogs they stand for: a modal About box,
// drops that change nothing, focus that selects, what a screen reader gets,
// Qt's texts in Japanese, full-width digits, whole ratios in their fields.
#include <QAccessible>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <fstream>
#include <functional>

#include "app/app_fixture.h"

namespace {

QPoint CentreIn(QWidget* w, QWidget* window) { return w->mapTo(window, w->rect().center()); }

// The About box: the one modal dialog over the main window.
QWidget* ModalDialog(QWidget* main)
{
    QWidget* modal = QApplication::activeModalWidget();
    return modal != main ? modal : nullptr;
}

TEST_F(AppTest, AboutBoxIsModalAndItsOkClosesIt)
{
    // clang-format off
    struct Row {
        const char* how;
        std::function<void(QWidget* about, QWidget* ok)> close;
    } rows[] = {
        {"OK clicked", [](QWidget* about, QWidget* ok) {
             QTest::mouseClick(about->windowHandle(), Qt::LeftButton, {}, CentreIn(ok, about));
         }},
        {"Enter", [](QWidget* about, QWidget*) { QTest::keyClick(about->windowHandle(), Qt::Key_Return); }},
        {"Space on OK", [](QWidget* about, QWidget*) { QTest::keyClick(about->windowHandle(), Qt::Key_Space); }},
    };
    // clang-format on
    Open();
    QWidget* main = m_dlg->GetSafeHwnd();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.how);
        bool sawAbout = false, closedByRow = false, menuOpened = false;
        QTimer::singleShot(0, [&] {
            QWidget* about = ModalDialog(main);
            if (!about) {
                // Not modal: leave the loop the way a user would, and fail.
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible() && w != main) QTest::keyClick(w, Qt::Key_Escape);
                return;
            }
            sawAbout = about->windowTitle() == QStringLiteral("Tovelaのバージョン情報");

            // The main window takes no click, no key and no close meanwhile;
            // its window menu (the way to a second About box) does not open.
            QTest::mouseClick(main->windowHandle(), Qt::LeftButton, {}, CentreIn(Item(IDC_CALC), main));
            QTest::keyClick(main->windowHandle(), Qt::Key_7);
            QTimer::singleShot(0, [&] {
                if (QWidget* popup = QApplication::activePopupWidget()) {
                    menuOpened = true;
                    popup->close();
                }
            });
            QTest::keyClick(main->windowHandle(), Qt::Key_Space, Qt::AltModifier);
            QCloseEvent close;
            QApplication::sendEvent(main->windowHandle(), &close);

            r.close(about, about->findChild<QPushButton*>());
            closedByRow = !about->isVisible();
            if (!closedByRow) QTest::keyClick(about, Qt::Key_Escape);
        });
        m_dlg->OnSysCommand(IDM_ABOUTBOX, 0);
        EXPECT_TRUE(sawAbout);
        EXPECT_TRUE(closedByRow);
        EXPECT_FALSE(menuOpened);
        EXPECT_TRUE(m_dlg->IsWindow());
        EXPECT_TRUE(main->isVisible());
        EXPECT_EQ(Text(IDC_ELAPSED), "");
        EXPECT_EQ(Text(1003), "2011");
    }
    // With the About box closed the same click reaches the main window.
    QTest::mouseClick(main->windowHandle(), Qt::LeftButton, {}, CentreIn(Item(IDC_CALC), main));
    EXPECT_EQ(Text(IDC_ELAPSED), "経過日数： 1096.00 日");
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(AppTest, DroppedFilesAndTextChangeNothing)
{
    Open();
    Click(IDC_CALC);
    std::vector<std::string> before;
    for (int id = 1003; id <= 1029; ++id) before.push_back(Text(id));
    QWidget* main = m_dlg->GetSafeHwnd();
    // clang-format off
    struct Row {
        const char* where;
        QWidget* target;
    } rows[] = {
        {"edit field", Item(1003)},       {"ratio field", Item(IDC_RATIO137)}, {"combo box", Combo()},
        {"chart", Item(IDC_GRAPH)},       {"result text", Item(IDC_MEASURE_RESULT)}, {"free area", main},
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(r.where);
        const QPoint at = r.target->rect().center();
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(QString::fromStdString(m_folder / "dropped.txt")),
                       QUrl::fromLocalFile(QString::fromStdString(m_folder.Path().string()))});
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(r.target, &enter);
        // The window takes files as the shell offers them...
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(r.target, &drop);
        // ...and plain text dragged from elsewhere is taken nowhere.
        QMimeData text;
        text.setText(QStringLiteral("1986"));
        QDragEnterEvent textEnter(at, Qt::CopyAction | Qt::MoveAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(r.target, &textEnter);
        EXPECT_FALSE(textEnter.isAccepted());

        for (int id = 1003; id <= 1029; ++id) EXPECT_EQ(Text(id), before[id - 1003]) << id;
        EXPECT_EQ(Combo()->currentIndex(), 0);
    }
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(AppTest, KeyboardFocusSelectsTheWholeField)
{
    Open();
    QApplication::processEvents();
    QWidget* main = m_dlg->GetSafeHwnd();
    // clang-format off
    struct Row {
        const char* how;
        std::function<void()> act;
        int focused;
        const char* selected;  // "" when only the caret is placed
    } rows[] = {
        {"first focus at start", [] {}, 1003, "2011"},
        {"Tab", [&] { QTest::keyClick(main->windowHandle(), Qt::Key_Tab); }, 1004, "3"},
        {"Shift+Tab", [&] { QTest::keyClick(main->windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier); }, 1003, "2011"},
        {"bad entry sent back by the exchange", [&] {
             Type(1011, "x2011");
             Click(IDC_CALC);
         }, 1011, "x2011"},
        {"mouse click", [&] {
             QTest::mouseClick(main->windowHandle(), Qt::LeftButton, {}, CentreIn(Item(IDC_TOTAL_BQ), main));
         }, IDC_TOTAL_BQ, ""},
    };
    // clang-format on
    for (const Row& r : rows) {
        SCOPED_TRACE(r.how);
        r.act();
        ASSERT_EQ(main->focusWidget(), Item(r.focused));
        EXPECT_EQ(Edit(r.focused)->selectedText().toStdString(), r.selected);
    }
    // Typing after the keyboard's focus replaces the value.
    QTest::keyClick(main->windowHandle(), Qt::Key_Tab);
    QTest::keyClicks(Item(1018), "1986");
    EXPECT_EQ(Text(1018), "1986");
}

QAccessibleInterface* Accessible(QWidget* w) { return QAccessible::queryAccessibleInterface(w); }

TEST_F(AppTest, ScreenReaderGetsResultsAndNames)
{
    Open();
    Click(IDC_CALC);
    struct Row {
        int id;
        const char* name;
    } results[] = {
        {IDC_MEASURE_RESULT, "測定日の結果"}, {IDC_CALC_RESULT, "計算日の予測"}, {IDC_ELAPSED, "計算日までの経過日数"}};
    for (const Row& r : results) {
        QAccessibleInterface* a = Accessible(Item(r.id));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name).toStdString(), r.name) << r.id;
        QAccessibleTextInterface* text = a->textInterface();
        ASSERT_NE(text, nullptr) << r.id;
        EXPECT_EQ(text->text(0, text->characterCount()).toStdString(), Text(r.id)) << r.id;
        EXPECT_FALSE(Text(r.id).empty()) << r.id;
    }

    QAccessibleInterface* combo = Accessible(Combo());
    EXPECT_EQ(combo->role(), QAccessible::ComboBox);
    EXPECT_EQ(combo->text(QAccessible::Name).toStdString(), "放出条件 プリセット");
    EXPECT_EQ(combo->text(QAccessible::Value).toStdString(), "-");

    // The hidden Debug button is not in the tree; every shown control is.
    QAccessibleInterface* dialog = Accessible(m_dlg->GetSafeHwnd());
    std::vector<QObject*> children;
    for (int i = 0; i < dialog->childCount(); ++i) {
        QAccessibleInterface* c = dialog->child(i);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(dialog->indexOfChild(c), i);
        children.push_back(c->object());
    }
    EXPECT_EQ(std::count(children.begin(), children.end(), Item(IDC_DEBUG)), 0);
    EXPECT_EQ(dialog->indexOfChild(Accessible(Item(IDC_DEBUG))), -1);
    for (int id : {IDC_CALC, IDC_TODAY, IDC_PRESET, IDC_GRAPH, IDC_MEASURE_RESULT, 1003, 1006})
        EXPECT_EQ(std::count(children.begin(), children.end(), Item(id)), 1) << id;
}

TEST_F(AppTest, QtTextsAndDesktopEntry)
{
    InitToolkit();
    Open();
    std::unique_ptr<QMenu> menu(Edit(1003)->createStandardContextMenu());
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(menu->actions().first()->text().section(QLatin1Char('\t'), 0, 0).toStdString(), "元に戻す(&U)");
    QDialogButtonBox buttons(QDialogButtonBox::Cancel);
    EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text().toStdString(), "キャンセル");

    // The desktop entry by its file name, and by the window class Qt takes
    // from the application name.
    EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), "org.tovela.Tovela");
    std::ifstream entry(std::string(TOVELA_TEST_DATA) + "/../../src/res/desktop/org.tovela.Tovela.desktop");
    ASSERT_TRUE(entry.good());
    std::string line, wmClass;
    while (std::getline(entry, line))
        if (line.rfind("StartupWMClass=", 0) == 0) wmClass = line.substr(15);
    EXPECT_EQ(wmClass, QCoreApplication::applicationName().toStdString());
}

TEST_F(AppTest, FullWidthNumbersAreTaken)
{
    Open();
    struct Row {
        int id;
        const char* typed;
        const char* shownAfter;  // the member shown back after the exchange
        const char* message;     // "" when the field is taken
    } rows[] = {
        {IDC_TOTAL_BQ, "１２０", "120", ""},
        {IDC_TOTAL_BQ, "－１２．５", "-12.5", ""},
        {IDC_TOTAL_BQ, "＋．５", "0.5", ""},
        {IDC_TOTAL_BQ, "　１２０　", "120", ""},
        {IDC_RATIO134, "０．９", "0.9", ""},
        {1003, "１９８６", "1986", ""},
        {1004, "－７", "-7", ""},
        {IDC_TOTAL_BQ, "１２０ｋ", "100", "数字を入力してください。"},
        {IDC_TOTAL_BQ, "１，５", "100", "数字を入力してください。"},
        {IDC_TOTAL_BQ, "一二〇", "100", "数字を入力してください。"},
        {1003, "１９８６．５", "2011", "整数を入力してください。"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        Open();
        m_messages.clear();
        Type(r.id, r.typed);
        m_dlg->UpdateData(TRUE);
        m_dlg->UpdateData(FALSE);
        EXPECT_EQ(Text(r.id), r.shownAfter);
        ASSERT_EQ(m_messages.size(), r.message[0] ? 1u : 0u);
        if (r.message[0]) {
            EXPECT_EQ(m_messages[0].text, r.message);
        }
        EXPECT_TRUE(Edit(r.id)->inputMethodHints() & Qt::ImhFormattedNumbersOnly);
    }
}

// Where the text's ink lies in a picture: first and last dark column.
std::pair<int, int> InkColumns(const QImage& image, const QRect& inside)
{
    int first = -1, last = -1;
    for (int x = inside.left(); x <= inside.right(); ++x)
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            if (qGray(image.pixel(x, y)) < 96) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

TEST_F(AppTest, RatiosShowWholeInTheirFields)
{
    WriteFile(WorkFile("preset.txt"), "2011,3,11,14,46,0,福島第一,0.9,1\n");
    Open();
    Combo()->setCurrentIndex(1);
    m_dlg->SendCommand(IDC_PRESET, CBN_SELCHANGE);
    ASSERT_EQ(Text(IDC_RATIO137), "1.0000");
    ASSERT_EQ(Text(IDC_RATIO134), "0.9000");

    const QFont dialogFont = m_dlg->GetSafeHwnd()->font();
    CEdit field;
    field.SubclassWindow(Item(IDC_RATIO137));
    for (const char* text : {"1.0000", "0.9000", "0.0000", "9.9999", "10.0000", "88.8888", "99.9999"}) {
        SCOPED_TRACE(text);
        field.SetWindowText(text);
        for (int id : {IDC_RATIO137, IDC_RATIO134}) {
            QLineEdit* e = Edit(id);
            if (id == IDC_RATIO134) e->setText(text);
            // The template's geometry, the dialog's face and height.
            EXPECT_EQ(e->width(), (23 * BaseUnitsFor(dialogFont).x + 2) / 4);
            EXPECT_EQ(e->font().family(), dialogFont.family());
            EXPECT_EQ(e->font().pixelSize(), dialogFont.pixelSize());
            // Every glyph inside the field, none cut at its frame: the ink is
            // as wide as that of the same text drawn freely.
            const QImage shown = e->grab().toImage();
            QImage free(200, shown.height(), QImage::Format_RGB32);
            free.fill(Qt::white);
            {
                QPainter p(&free);
                p.setFont(e->font());
                p.setPen(Qt::black);
                p.drawText(QRect(0, 0, 200, shown.height()), Qt::AlignCenter, e->text());
            }
            const auto [l, r] = InkColumns(shown, shown.rect().adjusted(2, 2, -3, -3));
            const auto [fl, fr] = InkColumns(free, free.rect());
            // (one pixel either way: the field places the text at a whole pixel)
            EXPECT_NEAR(r - l, fr - fl, 1) << id;
            EXPECT_GT(l, 2) << id;
            EXPECT_LT(r, shown.width() - 3) << id;
        }
    }
}

}  // namespace
