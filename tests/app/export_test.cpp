// Results leaving the window, and the window menu from the keyboard, on the
// real main window: menus are opened by the keys and clicks a user gives and
// answered from inside their own event loop.
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <functional>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "app/app_fixture.h"
#include "app/export_commands.h"
#include "app/export_csv.h"
#include "calc/calculation.h"
#include "calc/day_number.h"
#include "platform/ui/file_dialog.h"

namespace {

namespace fs = std::filesystem;

struct MenuSeen {
    bool opened = false;
    std::vector<std::string> texts;  // separators as ""
    std::vector<bool> enabled;
    bool Enabled(const std::string& text) const
    {
        for (size_t i = 0; i < texts.size(); ++i) {
            if (texts[i] == text) return enabled[i];
        }
        ADD_FAILURE() << "no item " << text;
        return false;
    }
};

// Item texts as a user sees them in the menus (no shortcut part).
std::string Shown(const char* itemText)
{
    const std::string s = itemText;
    return s.substr(0, s.find('\t'));
}

class ExportTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // 2026-12-17 12:00 UTC, whatever the machine's clock says.
        tovela::sys::OverrideClock([] { return int64_t{1797508800}; });
        SetFileDialogHandler([this](const FileDialogCall& call) {
            m_dialogs.push_back(call);
            return m_answer;
        });
        QApplication::clipboard()->setText(QStringLiteral("before"));
    }
    void TearDown() override
    {
        SetFileDialogHandler(nullptr);
        AppTest::TearDown();
    }

    // Runs `open`, which should open a popup menu, and reads the menu from
    // inside its loop; chooses the item `choose` (by its shown text), or
    // closes the menu with Esc when it is empty.
    MenuSeen WithMenu(const std::function<void()>& open, const std::string& choose = {})
    {
        MenuSeen seen;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            seen.opened = true;
            QAction* pick = nullptr;
            for (QAction* a : menu->actions()) {
                seen.texts.push_back(a->isSeparator() ? "" : a->text().toStdString());
                seen.enabled.push_back(a->isEnabled());
                if (!choose.empty() && a->text().toStdString() == choose) pick = a;
            }
            if (pick) menu->setActiveAction(pick);
            QKeyEvent key(QEvent::KeyPress, pick ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(menu, &key);
        });
        open();
        QApplication::processEvents();
        return seen;
    }

    // The Menu key, as the window system delivers it: a keyboard context
    // menu request to the focused control, then the key itself.
    static void MenuKey(QWidget* target)
    {
        const QPoint at(target->width() / 2, target->height() / 2);
        QContextMenuEvent request(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &request);
        Key(target, Qt::Key_Menu, Qt::NoModifier);
    }
    static void Key(QWidget* target, int key, Qt::KeyboardModifiers mods)
    {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods);
        QApplication::sendEvent(target, &release);
    }
    // A right click in the middle of a control.
    static void RightClick(QWidget* target)
    {
        const QPoint at(target->width() / 2, target->height() / 2);
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &e);
    }

    // Chooses an export item from the chart's context menu.
    void ChooseFromChart(const char* itemText)
    {
        const MenuSeen seen = WithMenu([&] { RightClick(Item(IDC_GRAPH)); }, Shown(itemText));
        ASSERT_TRUE(seen.opened);
    }

    std::vector<FileDialogCall> m_dialogs;
    std::string m_answer;  // what the file dialog answers
};

const char* ItemText(UINT id)
{
    for (const ExportMenuItem& item : kExportMenuItems) {
        if (item.id == id) return item.text;
    }
    return "";
}

TEST_F(ExportTest, ShiftF10AndMenuKeyOpenTheWindowMenuFromAnyControl)
{
    Open();
    struct Row {
        int control;
        int key;
        Qt::KeyboardModifiers mods;
    } rows[] = {
        {1003, Qt::Key_F10, Qt::ShiftModifier},   {1009, Qt::Key_Menu, Qt::NoModifier},
        {1017, Qt::Key_F10, Qt::ShiftModifier},   {IDC_CALC, Qt::Key_Menu, Qt::NoModifier},
        {IDC_PRESET, Qt::Key_F10, Qt::ShiftModifier}, {IDC_TODAY, Qt::Key_Menu, Qt::NoModifier},
    };
    for (const Row& row : rows) {
        QWidget* w = Item(row.control);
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
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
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
    QApplication::processEvents();
    EXPECT_EQ(aboutTitle, "Tovelaのバージョン情報");
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(ExportTest, ItemsNeedResultsOfACalculationThatWasNotRefused)
{
    Open();
    // The window menu holds the export items between Close and About, then
    // the table window's item.
    const auto& items = m_dlg->GetSystemMenu(FALSE)->Items();
    std::vector<UINT> ids;
    for (const auto& item : items) ids.push_back(item.id);
    const std::vector<UINT> expected = {SC_MOVE, 0, SC_CLOSE, 0, IDM_COPY_RESULTS, IDM_SAVE_CHART_PNG,
                                        IDM_SAVE_CHART_PNG_2X, IDM_SAVE_CURVE_CSV, IDM_SAVE_REPORT_PDF, 0, IDM_TABLE_WINDOW,
                                        0, IDM_ABOUTBOX};
    EXPECT_EQ(ids, expected);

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
        EXPECT_EQ(m_dlg->LastCalculation() != nullptr, row.enabled) << row.what;

        // What the user meets: the chart's and a result text's context menu,
        // the window menu from Shift+F10, and Ctrl+Shift+C.
        for (QWidget* target : {Item(IDC_GRAPH), Item(IDC_CALC_RESULT)}) {
            const MenuSeen context = WithMenu([&] { RightClick(target); });
            ASSERT_TRUE(context.opened) << row.what;
            ASSERT_EQ(context.texts.size(), std::size(kExportMenuItems));
            for (const ExportMenuItem& item : kExportMenuItems)
                EXPECT_EQ(context.Enabled(Shown(item.text)), row.enabled) << row.what << " " << item.text;
        }
        Item(1003)->setFocus(Qt::TabFocusReason);
        const MenuSeen window = WithMenu([&] { MenuKey(Item(1003)); });
        EXPECT_EQ(window.Enabled(Shown(ItemText(IDM_SAVE_REPORT_PDF))), row.enabled) << row.what;

        QApplication::clipboard()->setText(QStringLiteral("before"));
        Key(Item(1003), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(QApplication::clipboard()->text() != QStringLiteral("before"), row.enabled) << row.what;
        // The results on screen stay as they were; only leaving is refused.
        EXPECT_EQ(Text(IDC_MEASURE_RESULT), results) << row.what;
    }
    EXPECT_TRUE(m_dialogs.empty());
}

TEST_F(ExportTest, CopyPutsTheLastCalculationOnTheClipboard)
{
    Open();
    Click(IDC_CALC);
    // Typed after the calculation: not part of its results.
    Type(1003, "2000");
    Type(IDC_TOTAL_BQ, "5");
    Item(1017)->setFocus(Qt::TabFocusReason);
    Key(Item(1017), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    const std::string expected =
        "Tovela 計算結果\n"
        "放出日時：2011-03-12 12:00:00\n"
        "放出比率（137Cs：134Cs）：1：1\n"
        "測定日時：2011-03-12 12:00:00\n"
        "総セシウム量：100 [Bq]\n"
        "計算日時：2014-03-12 12:00:00\n"
        "\n【測定日】\n" +
        Text(IDC_MEASURE_RESULT) + "\n\n【計算日】\n" + Text(IDC_ELAPSED) + "\n" + Text(IDC_CALC_RESULT) +
        "\n\n半減期：137Cs 11018.533275 日、134Cs 754.1682 日（ICRP Publication 107）\n";
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), expected);
    EXPECT_EQ(Text(IDC_ELAPSED), "経過日数： 1096.00 日");

    // The same through the context menu of a result text.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    const MenuSeen seen = WithMenu([&] { RightClick(Item(IDC_ELAPSED)); }, Shown(ItemText(IDM_COPY_RESULTS)));
    EXPECT_TRUE(seen.opened);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), expected);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(ExportTest, PngHoldsThePixelsTheChartShows)
{
    Open();
    Type(IDC_RATIO134, "0.9");
    Click(IDC_CALC);
    const fs::path folder = m_folder.Path() / "報告 用 フォルダ";
    fs::create_directories(folder);
    m_answer = (folder / "グラフ 1.png").string();
    ChooseFromChart(ItemText(IDM_SAVE_CHART_PNG));

    ASSERT_EQ(m_dialogs.size(), 1u);
    EXPECT_EQ(m_dialogs[0].fileName, "tovela-2026-12-17.png");
    EXPECT_EQ(m_dialogs[0].folder, QDir::homePath().toStdString());
    EXPECT_EQ(m_dialogs[0].defaultExt, "png");
    QImage saved;
    ASSERT_TRUE(saved.load(QString::fromStdString(m_answer), "PNG"));
    // What the widget shows on screen: its paint onto the screen's surface.
    const QImage shown = Item(IDC_GRAPH)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(saved.size(), shown.size());
    const QImage png = saved.convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) differing += (png.pixel(x, y) & 0xFFFFFF) != (shown.pixel(x, y) & 0xFFFFFF);
    }
    EXPECT_EQ(differing, 0);
    // Both curves are in the picture (blue and red pixels).
    bool blue = false, red = false;
    for (int y = 0; y < png.height(); ++y) {
        for (int x = 0; x < png.width(); ++x) {
            blue = blue || (png.pixel(x, y) & 0xFFFFFF) == 0x0000FF;
            red = red || (png.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
        }
    }
    EXPECT_TRUE(blue && red);

    // For documents: the paint's own bitmap at twice the pixels.
    m_answer = (folder / "グラフ 2倍.png").string();
    ChooseFromChart(ItemText(IDM_SAVE_CHART_PNG_2X));
    ASSERT_EQ(m_dialogs.size(), 2u);
    EXPECT_EQ(m_dialogs[1].fileName, "tovela-2026-12-17@2x.png");
    QImage saved2x;
    ASSERT_TRUE(saved2x.load(QString::fromStdString(m_answer), "PNG"));
    const Bitmap painted = m_dlg->Graph()->RenderBitmap(2.0);
    ASSERT_EQ(saved2x.width(), 2 * shown.width());
    ASSERT_EQ(saved2x.height(), 2 * shown.height());
    ASSERT_EQ(saved2x.width(), painted.Width());
    ASSERT_EQ(saved2x.height(), painted.Height());
    differing = 0;
    for (int y = 0; y < painted.Height(); ++y) {
        for (int x = 0; x < painted.Width(); ++x)
            differing += (saved2x.pixel(x, y) & 0xFFFFFF) != painted.Pixel(x, y);
    }
    EXPECT_EQ(differing, 0);

    // The next dialog opens in the folder used last.
    m_answer.clear();
    ChooseFromChart(ItemText(IDM_SAVE_CURVE_CSV));
    ASSERT_EQ(m_dialogs.size(), 3u);
    EXPECT_EQ(m_dialogs[2].folder, folder.string() + "/");
    EXPECT_EQ(m_dialogs[2].fileName, "tovela-2026-12-17.csv");
    EXPECT_TRUE(m_messages.empty());
}

std::vector<std::string> SplitCsvLine(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ',')) fields.push_back(field);
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    return fields;
}

double Number(const std::string& text)
{
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    EXPECT_TRUE(ec == std::errc() && end == text.data() + text.size()) << "not a number: " << text;
    return v;
}

TEST_F(ExportTest, CsvReadsBackAsTheCoreComputesIt)
{
    Open();
    struct Row {
        const char* release[3];
        const char* measure[3];
        const char* calc[3];
        const char* r137;
        const char* r134;
        const char* total;
    } rows[] = {
        // Span under 512 days: step 1.
        {{"2011", "3", "12"}, {"2011", "6", "1"}, {"2011", "9", "30"}, "1", "1", "100"},
        // Thirteen years: step 9, a leap day inside, a ratio that is no
        // short decimal in binary.
        {{"2011", "3", "11"}, {"2014", "2", "28"}, {"2024", "3", "1"}, "1", "0.9", "123.456"},
        // A calculation date before the release: the span is the measurement's.
        {{"1986", "4", "26"}, {"1987", "1", "1"}, {"1980", "1", "1"}, "1", "0.54", "3.3e4"},
    };
    for (const Row& row : rows) {
        for (int i = 0; i < 3; ++i) {
            Type(1003 + i, row.release[i]);
            Type(1011 + i, row.measure[i]);
            Type(1018 + i, row.calc[i]);
        }
        Type(IDC_RATIO137, row.r137);
        Type(IDC_RATIO134, row.r134);
        Type(IDC_TOTAL_BQ, row.total);
        Click(IDC_CALC);
        ASSERT_TRUE(m_messages.empty());
        // Typed afterwards: the file still holds the calculation's curves.
        Type(IDC_RATIO134, "7");
        m_answer = m_folder / "曲線 データ.csv";
        ChooseFromChart(ItemText(IDM_SAVE_CURVE_CSV));
        const std::string csv = ReadFile(m_answer);
        ASSERT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");

        const double r137 = Number(row.r137), r134 = Number(row.r134), total = Number(row.total);
        auto day = [](const char* const (&d)[3]) {
            return DayNumberFromDate(static_cast<int32_t>(Number(d[0])), static_cast<int32_t>(Number(d[1])),
                                     Number(d[2]));
        };
        const double release = day(row.release), tm = day(row.measure) - release, tc = day(row.calc) - release;
        const SamplingPlan plan = PlanSampling(std::max(tm, tc));

        std::istringstream in(csv.substr(3));
        std::string line;
        while (std::getline(in, line) && line != "\r") {}  // the block of inputs
        ASSERT_TRUE(std::getline(in, line));
        EXPECT_EQ(line, "放出日からの日数,放出日からの年数,日付,137Cs（グラフ）,137Cs + 134Cs（グラフ）,"
                        "137Cs [Bq],134Cs [Bq],137Cs + 134Cs [Bq]\r");
        const CGraphModel::Readout chart = m_dlg->Graph()->Read();
        int i = 0;
        for (; std::getline(in, line); ++i) {
            ASSERT_EQ(line.back(), '\r');
            line.pop_back();
            const std::vector<std::string> f = SplitCsvLine(line);
            ASSERT_EQ(f.size(), static_cast<size_t>(kCurveCsvColumns)) << line;
            const double s = static_cast<double>(i * plan.stepDays);
            EXPECT_EQ(Number(f[0]), s);
            EXPECT_EQ(Number(f[1]), s / DaysPerYear);
            // The calendar date lies s days after the release.
            int y = 0;
            unsigned m = 0, d = 0;
            ASSERT_EQ(std::sscanf(f[2].c_str(), "%d-%u-%u", &y, &m, &d), 3) << f[2];
            EXPECT_EQ(DayNumberFromDate(y, static_cast<int32_t>(m), d), release + s) << f[2];
            const CurveValues curve = EvaluateCurves(r137, r134, s);
            EXPECT_EQ(Number(f[3]), curve.cs137);
            EXPECT_EQ(Number(f[4]), curve.total);
            // The very values the chart draws.
            ASSERT_LT(i, chart.pointCount);
            EXPECT_EQ(Number(f[1]), chart.x[i]);
            EXPECT_EQ(Number(f[3]), chart.y[0][i]);
            EXPECT_EQ(Number(f[4]), chart.y[1][i]);
            const DecayResult bq = EvaluateDecayModel(r137, r134, total, tm, s);
            EXPECT_EQ(Number(f[5]), bq.forecast137);
            EXPECT_EQ(Number(f[6]), bq.forecast134);
            EXPECT_EQ(Number(f[7]), bq.forecastTotal);
            if (::testing::Test::HasFailure()) FAIL() << "row " << i << ": " << line;
        }
        EXPECT_EQ(i, plan.pointCount);
        EXPECT_EQ(i, m_dlg->Graph()->Read().pointCount);
    }
}

// Runs a command of poppler-utils; its standard output, or nullopt when it
// failed.
std::optional<std::string> RunTool(const std::string& command)
{
    FILE* p = popen(command.c_str(), "r");
    if (!p) return std::nullopt;
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    return pclose(p) == 0 ? std::optional(out) : std::nullopt;
}

// True when one of the file's streams, as stored or inflated, holds `text`:
// Qt's writer maps each glyph to its character in a ToUnicode map.
bool PdfMapsAGlyphTo(const std::string& pdf, const std::string& text)
{
    for (size_t at = 0; (at = pdf.find("stream\n", at)) != std::string::npos;) {
        at += 7;
        const size_t end = pdf.find("endstream", at);
        if (end == std::string::npos) break;
        const std::string body = pdf.substr(at, end - at);
        if (body.find(text) != std::string::npos) return true;
        QByteArray packed(4, '\0');
        const quint32 room = 1u << 24;  // qUncompress wants a size hint first
        for (int i = 0; i < 4; ++i) packed[i] = static_cast<char>(room >> (24 - 8 * i));
        packed += QByteArray::fromStdString(body);
        if (qUncompress(packed).toStdString().find(text) != std::string::npos) return true;
        at = end + 9;  // past "endstream"
    }
    return false;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

TEST_F(ExportTest, PdfReportHoldsTheResultTexts)
{
    Open();
    Type(IDC_RATIO134, "0.9");
    Click(IDC_CALC);
    m_answer = m_folder / "報告書 2026.pdf";
    const MenuSeen seen = WithMenu([&] { RightClick(Item(IDC_MEASURE_RESULT)); },
                                   Shown(ItemText(IDM_SAVE_REPORT_PDF)));
    ASSERT_TRUE(seen.opened);
    ASSERT_TRUE(m_messages.empty());
    EXPECT_EQ(ReadFile(m_answer).substr(0, 5), "%PDF-");

    const std::optional<std::string> text = RunTool("pdftotext -layout -enc UTF-8 " + Quoted(m_answer) + " -");
    ASSERT_TRUE(text) << "pdftotext failed";
    // Each line of each result text, byte for byte after its indent: poppler
    // takes every Unicode space, U+3000 too, for a gap between words and
    // gives layout blanks for it, so the indents are checked in the file.
    const std::string indent = "\u3000";
    for (int id : {IDC_MEASURE_RESULT, IDC_CALC_RESULT, IDC_ELAPSED}) {
        std::istringstream lines(Text(id));
        for (std::string line; std::getline(lines, line);) {
            while (line.rfind(indent, 0) == 0) line.erase(0, indent.size());
            EXPECT_NE(text->find(line), std::string::npos) << "missing: " << line << "\n" << *text;
        }
    }
    EXPECT_TRUE(PdfMapsAGlyphTo(ReadFile(m_answer), "<3000>"));
    EXPECT_NE(text->find("ICRP Publication 107"), std::string::npos);
    EXPECT_NE(text->find("作成日時：2026-12-17"), std::string::npos);
    EXPECT_NE(text->find("放出比率（137Cs：134Cs）：1：0.9"), std::string::npos);

    const std::optional<std::string> info = RunTool("pdfinfo " + Quoted(m_answer));
    ASSERT_TRUE(info);
    const size_t pages = info->find("Pages:");
    ASSERT_NE(pages, std::string::npos) << *info;
    const size_t digits = info->find_first_not_of(' ', pages + 6);
    ASSERT_NE(digits, std::string::npos) << *info;
    EXPECT_EQ(info->substr(digits, 2), "1\n") << *info;
    EXPECT_NE(info->find("(A4)"), std::string::npos) << *info;
    // The chart is the one image, at least 300 dots per inch on paper.
    const std::optional<std::string> images = RunTool("pdfimages -list " + Quoted(m_answer));
    ASSERT_TRUE(images);
    std::istringstream rows(*images);
    std::string row;
    std::getline(rows, row);
    std::getline(rows, row);  // heading and rule
    int count = 0;
    while (std::getline(rows, row)) {
        std::istringstream fields(row);
        std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
        ASSERT_GE(f.size(), 14u) << row;
        EXPECT_GE(Number(f[12]), 300.0) << row;  // x-ppi
        EXPECT_GE(Number(f[13]), 300.0) << row;  // y-ppi
        ++count;
    }
    EXPECT_EQ(count, 1) << *images;
    const std::string page = m_folder / "page";
    ASSERT_TRUE(RunTool("pdftoppm -r 40 -png -singlefile " + Quoted(m_answer) + " " + Quoted(page)));
    QImage rendered;
    ASSERT_TRUE(rendered.load(QString::fromStdString(page + ".png")));
    EXPECT_NEAR(static_cast<double>(rendered.height()) / rendered.width(), 297.0 / 210.0, 0.01);
}

TEST_F(ExportTest, UnwritableTargetShowsTheMessageAndLeavesNothing)
{
    Open();
    Click(IDC_CALC);
    const fs::path base = m_folder.Path() / "出力";
    fs::create_directories(base / "既存 フォルダ.csv");
    fs::create_directories(base / "読み取り専用");
    struct Row {
        const char* what;
        std::string path;
        bool onlyWithoutRoot;
    } rows[] = {
        {"a folder that does not exist", (base / "ない/曲線.csv").string(), false},
        {"a folder in the file's place", (base / "既存 フォルダ.csv").string(), false},
        {"a folder without write permission", (base / "読み取り専用/曲線.csv").string(), true},
    };
    chmod((base / "読み取り専用").c_str(), 0555);
    for (const Row& row : rows) {
        if (row.onlyWithoutRoot && geteuid() == 0) continue;  // root writes anywhere
        m_messages.clear();
        m_answer = row.path;
        ChooseFromChart(ItemText(IDM_SAVE_CURVE_CSV));
        ASSERT_EQ(m_messages.size(), 1u) << row.what;
        EXPECT_EQ(m_messages[0].text, "ファイル「" + row.path +
                                          "」を保存できませんでした。\n保存先のフォルダーに書き込めるか、"
                                          "空き容量があるかを確かめてください。");
        EXPECT_EQ(m_messages[0].type, MB_ICONERROR);
    }
    chmod((base / "読み取り専用").c_str(), 0755);
    // Nothing was left behind anywhere under the folder.
    std::vector<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(base)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"既存 フォルダ.csv", "読み取り専用"}));
    EXPECT_TRUE(fs::is_empty(base / "既存 フォルダ.csv"));
}

// Qt's own save dialog: a name too long for the file system is taken, and
// the failed save names the file (Qt's dialog alone would stay open without a
// word); the dialog keeps no settings file of its own.
TEST_F(ExportTest, TooLongANameInTheRealDialogGivesTheMessage)
{
    InitToolkit();
    SetFileDialogHandler(nullptr);
    Open();
    Click(IDC_CALC);
    const fs::path folder = m_folder.Path() / "保存先";
    fs::create_directories(folder);
    const std::string path = (folder / (std::string(300, 'x') + ".csv")).string();
    bool typed = false, stayedOpen = false;
    // The dialog opens after the context menu: answer it once it is there.
    QTimer poll;
    poll.start(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        poll.stop();
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) return dialog->reject();
        name->setText(QString::fromStdString(path));
        typed = true;
        QTest::keyClick(name, Qt::Key_Return);
        stayedOpen = dialog->isVisible();
        if (stayedOpen) dialog->reject();
    });
    ChooseFromChart(ItemText(IDM_SAVE_CURVE_CSV));
    ASSERT_TRUE(typed);
    EXPECT_FALSE(stayedOpen);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, SaveFailedText(path));
    EXPECT_TRUE(fs::is_empty(folder));
    // Whatever the dialog wanted to remember went nowhere.
    EXPECT_FALSE(fs::exists(m_folder / "xdg/QtProject.conf"));
}

TEST_F(ExportTest, SavingReplacesAnExistingFileWhole)
{
    Open();
    Click(IDC_CALC);
    const fs::path folder = m_folder.Path() / "保存先";
    m_answer = (folder / "曲線.csv").string();
    WriteFile(m_answer, std::string(1 << 20, 'x'));
    chmod(m_answer.c_str(), 0640);
    ChooseFromChart(ItemText(IDM_SAVE_CURVE_CSV));
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(ReadFile(m_answer), FormatCurveCsv(*m_dlg->LastCalculation()));
    struct stat st {};
    ASSERT_EQ(stat(m_answer.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // No temporary file is left beside it.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"曲線.csv"});
}

TEST_F(ExportTest, ExportFolderIsKeptAcrossStarts)
{
    const std::string first = m_folder / "exports";
    ASSERT_TRUE(std::filesystem::create_directory(first));
    struct Step {
        const char* what;
        const char* answer;     // where this run's export goes; "" to cancel
        std::string expected;   // where the file dialog opens
    } steps[] = {
        {"a first start opens in the home folder", "exports/a.csv", QDir::homePath().toStdString()},
        {"the next start opens where the last file went", "", first + "/"},
        {"a cancelled dialog keeps the folder", "", first + "/"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        Open();
        Click(IDC_CALC);
        m_answer = *s.answer ? m_folder / s.answer : std::string();
        m_dialogs.clear();
        ChooseFromChart(ItemText(IDM_SAVE_CURVE_CSV));
        ASSERT_EQ(m_dialogs.size(), 1u);
        EXPECT_EQ(m_dialogs[0].folder, s.expected);
        Close();
    }
    // The folder is kept in a file of its own; the settings record is untouched.
    EXPECT_EQ(ReadFile(WorkFile("tovela.state")), "export_folder=" + first + "/\n");
    EXPECT_EQ(std::filesystem::file_size(WorkFile("tovela.pref")), 104u);

    // A kept folder that has gone: the home folder again.
    std::filesystem::remove_all(first);
    Open();
    Click(IDC_CALC);
    m_answer.clear();
    m_dialogs.clear();
    ChooseFromChart(ItemText(IDM_SAVE_CURVE_CSV));
    ASSERT_EQ(m_dialogs.size(), 1u);
    EXPECT_EQ(m_dialogs[0].folder, QDir::homePath().toStdString());
}

} // namespace
