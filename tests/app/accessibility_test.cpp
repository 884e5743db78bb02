// What a screen reader gets from the main window, through Qt's accessibility
// interfaces: the results as text, the tree in the window's reading order,
// the results spoken after a command, the chart in words.
#include <QAccessible>
#include <QGroupBox>
#include <QIcon>
#include <algorithm>

#include "app/app_fixture.h"

namespace {

QAccessibleInterface* Accessible(QObject* o) { return QAccessible::queryAccessibleInterface(o); }

class AccessibilityTest : public AppTest {
protected:
    QAccessibleInterface* Dialog() const { return Accessible(m_dlg->GetSafeHwnd()); }
    int TreeIndex(QObject* o) const { return Dialog()->indexOfChild(Accessible(o)); }
    QWidget* Group(const char* title) const
    {
        for (auto* g : m_dlg->GetSafeHwnd()->findChildren<QGroupBox*>()) {
            if (g->title() == QString::fromUtf8(title)) return g;
        }
        return nullptr;
    }
    // The dialog's notification: the last child, and what it last spoke.
    QAccessibleInterface* Notification() const
    {
        QAccessibleInterface* d = Dialog();
        QAccessibleInterface* last = d->childCount() ? d->child(d->childCount() - 1) : nullptr;
        return last && last->role() == QAccessible::Notification ? last : nullptr;
    }
    void Calculate()
    {
        Click(IDC_CALC);
        QApplication::processEvents();
    }
};

TEST_F(AccessibilityTest, ResultStaticsOfferTheirTextAndKeepTheirNames)
{
    Open();
    Calculate();
    const struct {
        int id;
        const char* name;
    } rows[] = {
        {IDC_MEASURE_RESULT, "測定日の結果"}, {IDC_CALC_RESULT, "計算日の予測"}, {IDC_ELAPSED, "計算日までの経過日数"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        QAccessibleInterface* a = Accessible(Item(r.id));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::StaticText);
        EXPECT_EQ(a->text(QAccessible::Name).toStdString(), r.name);
        // The text is read through the Text interface, not twice over as a
        // description too.
        EXPECT_TRUE(a->text(QAccessible::Description).isEmpty());
        QAccessibleTextInterface* t = a->textInterface();
        ASSERT_NE(t, nullptr);
        const QString shown = qobject_cast<QLabel*>(Item(r.id))->text();
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(t->characterCount(), shown.size());
        EXPECT_EQ(t->text(0, t->characterCount()), shown);
        EXPECT_EQ(t->text(5, 3), QString());  // a reversed range is empty, not a crash
        EXPECT_EQ(t->text(-4, 1 << 20), shown);

        // Line by line, as flat review asks for it, and on screen where the
        // label draws it: each line below the last, inside the label.
        int start = 0, end = 0;
        EXPECT_EQ(t->textAtOffset(0, QAccessible::LineBoundary, &start, &end).section(QLatin1Char('\n'), 0, 0),
                  shown.section(QLatin1Char('\n'), 0, 0));
        const QRect label(Item(r.id)->mapToGlobal(QPoint(0, 0)), Item(r.id)->size());
        int previousTop = -1;
        for (int offset = 0; offset < shown.size(); offset = shown.indexOf(QLatin1Char('\n'), offset) + 1) {
            if (shown[offset] == QLatin1Char('\n')) continue;  // an empty line
            const QRect c = t->characterRect(offset);
            EXPECT_TRUE(label.contains(c.topLeft())) << offset;
            EXPECT_GT(c.top(), previousTop) << offset;
            previousTop = c.top();
            EXPECT_EQ(t->offsetAtPoint(c.center()), offset);
            if (shown.indexOf(QLatin1Char('\n'), offset) < 0) break;
        }
        EXPECT_EQ(t->characterRect(static_cast<int>(shown.size())), QRect());
    }
}

TEST_F(AccessibilityTest, TreeReadsGroupByGroupAsTheWindowDoes)
{
    Open();
    // Measurement results, days to the calculation date, forecast: the order
    // of the window, whatever order the template lists them in.
    const int measure = TreeIndex(Item(IDC_MEASURE_RESULT));
    const int elapsed = TreeIndex(Item(IDC_ELAPSED));
    const int forecast = TreeIndex(Item(IDC_CALC_RESULT));
    ASSERT_GE(measure, 0);
    EXPECT_LT(measure, elapsed);
    EXPECT_LT(elapsed, forecast);
    // Each result sits in its group: the group's title comes before it, and
    // the next group after it.
    struct {
        const char* group;
        int first, last;  // controls of the group, by id, in tree order
        const char* next;
    } rows[] = {
        {"放出条件", IDC_RELEASE_YEAR, IDC_PRESET, "測定条件"},
        {"測定条件", IDC_MEASURE_YEAR, IDC_MEASURE_RESULT, "計算条件"},
        {"計算条件", IDC_CALC_YEAR, IDC_ELAPSED, "計算結果"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.group);
        ASSERT_NE(Group(r.group), nullptr);
        const int group = TreeIndex(Group(r.group));
        EXPECT_EQ(TreeIndex(Item(r.first)), group + 1);
        EXPECT_LT(group, TreeIndex(Item(r.last)));
        EXPECT_LT(TreeIndex(Item(r.last)), TreeIndex(Group(r.next)));
    }
    EXPECT_EQ(TreeIndex(Item(IDC_CALC_RESULT)), TreeIndex(Group("計算結果")) + 1);
    // Every index maps back to its child.
    for (int i = 0; i < Dialog()->childCount(); ++i) EXPECT_EQ(Dialog()->indexOfChild(Dialog()->child(i)), i);

    // (The Tab order stays the template's: TabOrderFollowsTheTemplate.)
}

TEST_F(AccessibilityTest, ACommandSpeaksTheForecastAndTheDaysWhereverTheFocusIs)
{
    Open();
    Item(IDC_RATIO137)->setFocus();
    Calculate();
    QAccessibleInterface* n = Notification();
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->text(QAccessible::Name).toStdString(), Text(IDC_CALC_RESULT) + "\n" + Text(IDC_ELAPSED));
    EXPECT_TRUE(n->state().invisible);  // heard, not met again in flat review

    // A refused calculation changes nothing, so nothing new is spoken; its
    // message box speaks for it.
    Type(IDC_MEASURE_YEAR, "2010");
    Calculate();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(n->text(QAccessible::Name).toStdString(), Text(IDC_CALC_RESULT) + "\n" + Text(IDC_ELAPSED));

    // The next calculation speaks its own results.
    Type(IDC_MEASURE_YEAR, "2011");
    Type(IDC_CALC_YEAR, "2021");
    Calculate();
    EXPECT_NE(Text(IDC_CALC_RESULT).find("計算日における"), std::string::npos);
    EXPECT_EQ(Notification()->text(QAccessible::Name).toStdString(), Text(IDC_CALC_RESULT) + "\n" + Text(IDC_ELAPSED));
    EXPECT_NE(Text(IDC_ELAPSED).find("3653.00"), std::string::npos);
}

TEST_F(AccessibilityTest, ChartIsNamedAndDescribesTheWorkedExample)
{
    Open();
    QAccessibleInterface* chart = Accessible(Item(IDC_GRAPH));
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->role(), QAccessible::Chart);
    EXPECT_EQ(chart->text(QAccessible::Name).toStdString(), "グラフ");
    EXPECT_EQ(chart->text(QAccessible::Description).toStdString(), "グラフは空です。");

    // The defaults: release and measurement 2011-03-12, calculation
    // 2014-03-12, ratio 1 : 1. 1096 points two days apart, x to 2190 days;
    // y from 0 to the data's top (2) plus a tenth of its span.
    Calculate();
    EXPECT_EQ(chart->text(QAccessible::Description).toStdString(),
              "横軸 [放出日からの経過年] 0.00 から 6.00、縦軸 [Cs比率] 0.00 から 2.11。\n"
              "137Cs：始め 1.0000、測定日 1.0000、計算日 0.9334、終わり 0.8713。\n"
              "137Cs + 134Cs：始め 2.0000、測定日 2.0000、計算日 1.2986、終わり 1.0049。\n"
              "縦線：測定日 0.00、計算日 3.00。");
}

TEST_F(AccessibilityTest, WindowIconCarriesTheSizesADockUses)
{
    RegisterResources();
    QIcon* icon = LoadIconResource(IDR_MAINFRAME);
    ASSERT_NE(icon, nullptr);
    const QList<QSize> sizes = icon->availableSizes();
    for (int size : {16, 32, 48, 64, 128, 256}) {
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
        // Each picture is drawn, not an empty placeholder.
        const QImage picture = icon->pixmap(QSize(size, size)).toImage();
        EXPECT_EQ(picture.size(), QSize(size, size)) << size;
        EXPECT_NE(picture.pixel(size / 2, size / 2), picture.pixel(0, 0)) << size;
    }
}

TEST_F(AccessibilityTest, WindowGetsEveryIconSizeOnceItHasPainted)
{
    // The large pictures are left out of the start, not out of the window.
    QWidget* window = Open().GetSafeHwnd();
    EXPECT_FALSE(window->windowIcon().availableSizes().contains(QSize(256, 256)));
    window->show();
    window->grab();  // a paint, as the screen's first one
    QApplication::processEvents();
    const QList<QSize> sizes = window->windowIcon().availableSizes();
    for (int size : {16, 32, 48, 64, 128, 256}) EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
}

}  // namespace
