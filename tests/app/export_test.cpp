// Results leaving the window, and the window menu from the keyboard, on the
// real main window: which items the menus hold and when, and the copy to
// the clipboard.
#include "app/export_fixture.h"

namespace export_test {
namespace {

// Focus in an edit field or a button, then Shift+F10 or the Menu key, opens the window menu, which
// starts with 移動 and ends with About.
TEST_F(ExportTest, ShiftF10AndMenuKeyOpenTheWindowMenuFromAnyControl)
{
    Open();
    // clang-format off
    struct Row {
        int control;
        int key;
        Qt::KeyboardModifiers mods;
    } rows[] = {
        {1003, Qt::Key_F10, Qt::ShiftModifier},   {1009, Qt::Key_Menu, Qt::NoModifier},
        {1017, Qt::Key_F10, Qt::ShiftModifier},   {IDC_CALC, Qt::Key_Menu, Qt::NoModifier},
        {IDC_PRESET, Qt::Key_F10, Qt::ShiftModifier}, {IDC_TODAY, Qt::Key_Menu, Qt::NoModifier},
    };
    // clang-format on
    for (const Row& row : rows) {
        QWidget* w = Item(row.control);
        // Focus by tab reason puts the control in the same state as a user tabbing to it before
        // the key is sent.
        w->setFocus(Qt::TabFocusReason);
        const MenuSeen seen = WithMenu([&] {
            if (row.key == Qt::Key_Menu) MenuKey(w);
            else Key(w, row.key, row.mods);
        });
        ASSERT_TRUE(seen.opened) << row.control;
        ASSERT_FALSE(seen.texts.empty());
        EXPECT_EQ(seen.texts.front(), "移動(&M)") << row.control;
        EXPECT_EQ(seen.texts.back(), "Tovelaについて(&A)...") << row.control;
    }
    // The keys typed nothing, and the field texts are as they were.
    EXPECT_EQ(Text(1003), "2011");
    EXPECT_EQ(Text(1017), "100");

    // Choosing About from the keyboard's menu opens the About box.
    std::string aboutTitle;
    // Armed before the key press: the outer call fires inside the menu's own loop and chooses its
    // last item, About; the inner call fires inside the About box's loop, records its title and
    // sends Esc.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                // Skips hidden windows, the main window and the menu, so only the About box is
                // left.
                if (!w->isVisible() || w == m_dlg->GetSafeHwnd() || qobject_cast<QMenu*>(w)) continue;
                aboutTitle = w->windowTitle().toStdString();
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(w, &esc);
            }
        });
        menu->setActiveAction(menu->actions().back());
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu, &enter);
    });
    Item(1003)->setFocus(Qt::TabFocusReason);
    Key(Item(1003), Qt::Key_F10, Qt::ShiftModifier);
    // Processes what is left queued once the menu and the About box have both closed.
    QApplication::processEvents();
    EXPECT_EQ(aboutTitle, "Tovelaのバージョン情報");
    EXPECT_TRUE(m_messages.empty());
}

// The export items stay grayed until a calculation is accepted, and gray again after one the data
// exchange or the date check refuses.
TEST_F(ExportTest, ItemsNeedResultsOfACalculationThatWasNotRefused)
{
    Open();
    // The window menu holds the export items between Close and About, then
    // the table window's item.
    const auto& items = m_dlg->GetSystemMenu(FALSE)->Items();
    std::vector<UINT> ids;
    for (const auto& item : items) ids.push_back(item.id);
    // Zero entries are separators.
    const std::vector<UINT> expected = {SC_MOVE,
                                        0,
                                        SC_CLOSE,
                                        0,
                                        IDM_COPY_RESULTS,
                                        IDM_SAVE_CHART_PNG,
                                        IDM_SAVE_CHART_PNG_2X,
                                        IDM_SAVE_CURVE_CSV,
                                        IDM_SAVE_REPORT_PDF,
                                        0,
                                        IDM_TABLE_WINDOW,
                                        0,
                                        IDM_ABOUTBOX};
    EXPECT_EQ(ids, expected);

    // Rows run in order: each types its fields and, from the second row on, calculates, so a row's
    // state follows from the rows before it.
    struct Row {
        const char* what;
        std::vector<std::pair<int, const char*>> typed;
        bool enabled;
    } rows[] = {
        {"before any calculation", {}, false},
        {"after a calculation", {}, true},
        {"a ratio the data exchange refused", {{IDC_RATIO134, "0.9x"}}, false},
        {"a valid calculation again", {{IDC_RATIO134, "0.9"}}, true},
        {"a calculation date the data exchange refused", {{1018, "2O14"}}, false},
        {"valid again", {{1018, "2014"}}, true},
        {"a measurement before the release", {{1011, "2010"}}, false},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        for (const auto& [id, text] : row.typed) Type(id, text);
        if (i > 0) Click(IDC_CALC);
        const std::string results = Text(IDC_MEASURE_RESULT);
        for (const ExportMenuItem& item : kExportMenuItems)
            EXPECT_EQ(m_dlg->GetSystemMenu(FALSE)->IsItemGrayed(item.id), !row.enabled) << row.what;
        // Grayed items and a missing last calculation go together in every row.
        EXPECT_EQ(m_dlg->LastCalculation() != nullptr, row.enabled) << row.what;

        // What the user meets: the chart's and a result text's context menu,
        // the window menu from Shift+F10, and Ctrl+Shift+C.
        for (QWidget* target : {Item(IDC_GRAPH), Item(IDC_CALC_RESULT)}) {
            const MenuSeen context = WithMenu([&] { RightClick(target); });
            ASSERT_TRUE(context.opened) << row.what;
            // The context menus hold exactly the export items, in the order of kExportMenuItems.
            ASSERT_EQ(context.texts.size(), std::size(kExportMenuItems));
            for (const ExportMenuItem& item : kExportMenuItems)
                EXPECT_EQ(context.Enabled(Shown(item.text)), row.enabled) << row.what << " " << item.text;
        }
        Item(1003)->setFocus(Qt::TabFocusReason);
        const MenuSeen window = WithMenu([&] { MenuKey(Item(1003)); });
        EXPECT_EQ(window.Enabled(Shown(ItemText(IDM_SAVE_REPORT_PDF))), row.enabled) << row.what;

        // The sentinel text shows whether Ctrl+Shift+C put anything on the clipboard.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        Key(Item(1003), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(QApplication::clipboard()->text() != QStringLiteral("before"), row.enabled) << row.what;
        // The results on screen stay as they were; only leaving is refused.
        EXPECT_EQ(Text(IDC_MEASURE_RESULT), results) << row.what;
    }
    // None of the rows opened a file dialog.
    EXPECT_TRUE(m_dialogs.empty());
}

// The copy describes the last calculation's inputs, not the fields as they are now: the year and
// total typed afterwards are left out.
TEST_F(ExportTest, CopyPutsTheLastCalculationOnTheClipboard)
{
    Open();
    Click(IDC_CALC);
    // Typed after the calculation: not part of its results.
    Type(1003, "2000");
    Type(IDC_TOTAL_BQ, "5");
    Item(1017)->setFocus(Qt::TabFocusReason);
    Key(Item(1017), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    // Expected text: a header, the calculation's inputs, then the on-screen results and the
    // half-lives used.
    const std::string expected = "Tovela 計算結果\n"
                                 "放出日時：2011-03-12 12:00:00\n"
                                 "放出比率（137Cs：134Cs）：1：1\n"
                                 "測定日時：2011-03-12 12:00:00\n"
                                 "総セシウム量：100 [Bq]\n"
                                 "計算日時：2014-03-12 12:00:00\n"
                                 "\n【測定日】\n" +
                                 Text(IDC_MEASURE_RESULT) + "\n\n【計算日】\n" + Text(IDC_ELAPSED) + "\n" +
                                 Text(IDC_CALC_RESULT) +
                                 "\n\n半減期：137Cs 11018.533275 日、134Cs 754.1682 日（ICRP Publication 107）\n";
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), expected);
    EXPECT_EQ(Text(IDC_ELAPSED), "経過日数： 1096.00 日");

    // The same through the context menu of a result text.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    // The second argument names the menu item to choose once the menu is open.
    const MenuSeen seen = WithMenu([&] { RightClick(Item(IDC_ELAPSED)); }, Shown(ItemText(IDM_COPY_RESULTS)));
    EXPECT_TRUE(seen.opened);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), expected);
    EXPECT_TRUE(m_messages.empty());
}

}  // namespace
}  // namespace export_test
