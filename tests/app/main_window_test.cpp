/*
 * Drives the real main window through the AppTest fixture: the first start's defaults and the
 * 104-byte settings record written at exit, damaged or odd records, fallback folders, the data
 * exchange stopping at a bad field, the worked calculation and its chart, the Today button, the
 * window menu, accessible names, tab order and repainting. Each test opens the window with Open
 * and, where it checks the saved record, ends it with Close or a closing key, since leaving the
 * window is what writes the record. RecordBytes lays out the expected bytes by hand, apart from
 * the program's own encoder, so the file format is checked rather than assumed.
 */
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstring>

#include "app/app_fixture.h"

namespace {

// The 21 edit fields in data-exchange order: release date 1003–1008, the two ratios 1009–1010,
// measurement date 1011–1016, total 1017, and calculation date 1018–1023.
const int kAllInputs[] = {1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013,
                          1014, 1015, 1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023};

// The settings record as the file format lays it out, written independently.
std::string RecordBytes(const int32_t (&dates)[18], double total, double r137, double r134,
                        const uint8_t (&reserved)[4] = {0, 0, 0, 0})
{
    // Layout: a 4-byte size field, 18 dates of 4 bytes at 4..75 (4 + 18 × 4 = 76), 4 reserved
    // bytes at 76..79, then three doubles at 80, 88 and 96, ending at 104.
    std::string b(104, '\0');
    // Writes the low byte first by shifting, so the expected bytes are little-endian whatever the
    // host's byte order.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
    };
    auto putReal = [&](size_t at, double d) {
        uint64_t v;
        // memcpy takes the double's bit pattern without breaking aliasing rules, so putReal writes
        // its IEEE bytes exactly.
        std::memcpy(&v, &d, 8);
        for (int i = 0; i < 8; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
    };
    put32(0, 104);
    for (int i = 0; i < 18; ++i) put32(4 + 4 * i, static_cast<uint32_t>(dates[i]));
    for (int i = 0; i < 4; ++i) b[76 + i] = static_cast<char>(reserved[i]);
    putReal(80, total);
    putReal(88, r137);
    putReal(96, r134);
    return b;
}

// Release, measurement and calculation dates as year, month, day, hour, minute, second, matching
// the defaults the first start shows.
const int32_t kDefaultDates[18] = {2011, 3, 12, 12, 0, 0, 2011, 3, 12, 12, 0, 0, 2014, 3, 12, 12, 0, 0};

// Sends only a key press with no release, which is all that Enter and Escape need here.
void PressKey(QWidget* target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

TEST_F(AppTest, FirstStartShowsDefaultsAndSavesThemAtExit)
{
    Open();
    // clang-format off
    const char* expected[] = {"2011", "3", "12", "12", "0", "0", "1", "1", "2011", "3", "12",
                              "12", "0", "0", "100", "2014", "3", "12", "12", "0", "0"};
    // clang-format on
    for (size_t i = 0; i < std::size(kAllInputs); ++i) EXPECT_EQ(Text(kAllInputs[i]), expected[i]) << kAllInputs[i];
    EXPECT_EQ(Combo()->currentIndex(), 0);
    EXPECT_EQ(Combo()->currentText().toStdString(), "-");
    EXPECT_EQ(Text(IDC_MEASURE_RESULT), "");
    EXPECT_EQ(Text(IDC_CALC_RESULT), "");
    EXPECT_EQ(Text(IDC_ELAPSED), "");
    EXPECT_EQ(m_dlg->Graph()->Read().pointCount, 0);
    // The release hour field starts disabled, and the tab-order test relies on its being skipped.
    EXPECT_FALSE(Item(1006)->isEnabled());
    EXPECT_FALSE(Item(IDC_DEBUG)->isVisible());
    EXPECT_TRUE(m_messages.empty());

    Close();
    // With nothing typed, the record written at exit is the default one, byte for byte.
    EXPECT_EQ(ReadFile(WorkFile("tovela.pref")), RecordBytes(kDefaultDates, 100, 1, 1));
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(AppTest, SecondStartShowsWhatTheFirstRunHad)
{
    // Values like month 13, day 0 and hour -7 are taken as typed and come back unchanged, so
    // neither saving nor loading checks ranges.
    Open();
    // clang-format off
    const char* typed[] = {"1986", "4", "26", "1", "23", "45", "2.5", "0.75", "2020", "13", "0",
                           "-7", "99", "8", "1234.5", "2030", "1", "31", "6", "30", "59"};
    // clang-format on
    for (size_t i = 0; i < std::size(kAllInputs); ++i) Type(kAllInputs[i], typed[i]);
    Close();
    Open();
    for (size_t i = 0; i < std::size(kAllInputs); ++i) EXPECT_EQ(Text(kAllInputs[i]), typed[i]) << kAllInputs[i];
}

TEST_F(AppTest, SettingsFileCases)
{
    // Out-of-range dates, a negative total and a huge ratio, all written into a record that must
    // load and save back unchanged.
    const int32_t odd[18] = {99999, 0, -5, 25, 61, -1, 1, 13, 32, 0, 0, 0, -4000, 2, 29, 0, 0, 0};
    const uint8_t reserved[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    const std::string defaults = RecordBytes(kDefaultDates, 100, 1, 1);
    const std::string oddRecord = RecordBytes(odd, -12.5, 1e300, 0, reserved);
    std::string wrongSize = oddRecord;
    // Changes only the size field, to 105, so the record is refused although its other bytes are
    // valid.
    wrongSize[0] = 105;
    // A record is taken only when its size field says 104 and at least 104 bytes are there;
    // trailing bytes are dropped on save, and a refused record gives the defaults.
    struct Row {
        const char* what;
        bool present;
        std::string file;
        const char* firstYear;  // shown in 1003
        const char* total;      // shown in 1017
        std::string savedAtExit;
    } rows[] = {
        {"missing", false, "", "2011", "100", defaults},
        {"size field not 104", true, wrongSize, "2011", "100", defaults},
        {"longer than 104", true, oddRecord + "trailing bytes", "99999", "-12.5", oddRecord},
        {"shorter than 104 with size 104", true, oddRecord.substr(0, 90), "2011", "100", defaults},
        {"reserved bytes and odd values kept", true, oddRecord, "99999", "-12.5", oddRecord},
        {"empty", true, "", "2011", "100", defaults},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row starts with no work folder, so the only record is the one that row writes.
        std::filesystem::remove_all(m_folder / "work");
        if (r.present) WriteFile(WorkFile("tovela.pref"), r.file);
        Open();
        EXPECT_EQ(Text(1003), r.firstYear);
        EXPECT_EQ(Text(IDC_TOTAL_BQ), r.total);
        Close();
        EXPECT_EQ(ReadFile(WorkFile("tovela.pref")), r.savedAtExit);
        EXPECT_TRUE(m_messages.empty());
    }
}

// With work blocked, the record goes to the per-user folder, m_folder/xdg/tovela in these tests,
// and no message is shown.
TEST_F(AppTest, UncreatableWorkFolderFallsBackPerUser)
{
    // The program folder lies under a plain file, so `work` cannot be made.
    WriteFile(m_folder / "blocked", "");
    UseProgramFolder(m_folder / "blocked/bin");
    Open();
    EXPECT_TRUE(m_messages.empty());
    Close();
    EXPECT_EQ(ReadFile(m_folder / "xdg/tovela/tovela.pref"), RecordBytes(kDefaultDates, 100, 1, 1));
}

TEST_F(AppTest, NoWorkFolderAtAll)
{
    WriteFile(m_folder / "blocked", "");
    UseProgramFolder(m_folder / "blocked/bin");
    // The per-user folder is blocked too, so both places fail.
    setenv("XDG_CONFIG_HOME", (m_folder / "blocked/xdg").c_str(), 1);
    Open();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, "初期化に失敗しました。");
    // The 0xF0 mask keeps only the icon bits of the message type.
    EXPECT_EQ(m_messages[0].type & 0xF0, MB_ICONERROR);
    EXPECT_EQ(m_messages[0].caption, "tovela");
    EXPECT_EQ(Text(1003), "2011");
    Click(IDC_CALC);  // the program still works
    EXPECT_EQ(Text(IDC_ELAPSED), "経過日数： 1096.00 日");
    Close();
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(m_messages[1].text, "初期設定ファイルの更新に失敗しました。");
    // Nothing was written anywhere instead.
    EXPECT_FALSE(std::filesystem::exists("tovela.pref"));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "xdg"));
}

// Release 2000-03-12 to calculation 2014-03-12: 14 × 365 plus the leap days of 2004, 2008 and 2012
// gives 5113, so the elapsed days run from release to calculation.
TEST_F(AppTest, BadEntriesStopTheExchangeAtTheField)
{
    Open();
    Type(1003, "2000");   // before the bad field: taken
    Type(1004, "March");  // bad
    Type(1005, "1");      // after: not taken
    Click(IDC_CALC);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, "整数を入力してください。");
    // Focus is moved to the field that stopped the exchange.
    EXPECT_EQ(m_dlg->GetSafeHwnd()->focusWidget(), Item(1004));
    // The calculation ran on release 2000-03-12 (day still 12): measurement
    // lies after it.
    EXPECT_EQ(Text(IDC_ELAPSED), "経過日数： 5113.00 日");

    m_messages.clear();
    Type(1004, "3");
    Type(IDC_TOTAL_BQ, "lots");
    Click(IDC_CALC);
    ASSERT_EQ(m_messages.size(), 1u);
    // The total field asks for a number rather than an integer.
    EXPECT_EQ(m_messages[0].text, "数字を入力してください。");
    EXPECT_EQ(m_dlg->GetSafeHwnd()->focusWidget(), Item(IDC_TOTAL_BQ));
}

TEST_F(AppTest, EnterClosesOnlyWithValidEntries)
{
    Open();
    // A focused push button takes Enter itself: 計算 calculates, nothing closes.
    Item(IDC_CALC)->setFocus();
    // Enter on the focused 計算 button calculates: 2011-03-12 to 2014-03-12 is 365 + 366 + 365 =
    // 1096 days.
    PressKey(Item(IDC_CALC), Qt::Key_Return);
    EXPECT_TRUE(m_dlg->IsWindow());
    EXPECT_EQ(Text(IDC_ELAPSED), "経過日数： 1096.00 日");

    Type(1017, "abc");
    // A bad total refuses the close with one message, and the window stays open.
    PressKey(Item(1017), Qt::Key_Return);
    EXPECT_TRUE(m_dlg->IsWindow());
    EXPECT_EQ(m_messages.size(), 1u);
    Type(1017, "250");
    Type(1003, "2012");
    PressKey(Item(1003), Qt::Key_Return);
    // The close is finished by queued events, so they are processed before IsWindow is checked.
    QApplication::processEvents();
    EXPECT_FALSE(m_dlg->IsWindow());
    int32_t dates[18];
    std::copy(std::begin(kDefaultDates), std::end(kDefaultDates), dates);
    dates[0] = 2012;
    // The cast lets the plain array match the array-reference parameter of RecordBytes.
    EXPECT_EQ(ReadFile(WorkFile("tovela.pref")), RecordBytes(reinterpret_cast<const int32_t(&)[18]>(dates), 250, 1, 1));
}

TEST_F(AppTest, EscapeWithABadEntrySavesOnlyTheFieldsBeforeIt)
{
    Open();
    Type(1011, "2012");  // measurement year: before the bad field
    Type(1013, "x");     // measurement day: bad
    Type(1018, "2030");  // calculation year: after, not taken
    Type(1017, "5");     // total: after, not taken
    // 1011 comes before 1013 in the exchange order and is saved; 1017 and 1018 come after it and
    // keep their defaults, so only dates[6], the measurement year, changes.
    PressKey(Item(1011), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(m_dlg->IsWindow());
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, "整数を入力してください。");
    int32_t dates[18];
    std::copy(std::begin(kDefaultDates), std::end(kDefaultDates), dates);
    dates[6] = 2012;
    EXPECT_EQ(ReadFile(WorkFile("tovela.pref")), RecordBytes(reinterpret_cast<const int32_t(&)[18]>(dates), 100, 1, 1));
}

// Half-lives 11018.53 and 754.17 days over 1096 days: 50 × 2^(−1096/11018.53) ≈ 46.67 and 50 ×
// 2^(−1096/754.17) ≈ 18.26, a sum of 64.93 and a ratio of 0.3913.
TEST_F(AppTest, CalculateWorkedExample)
{
    Open();
    Click(IDC_CALC);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(Text(IDC_MEASURE_RESULT),
              "経過日数： 0.00 日\n測定日における 137Cs：134Cs = 1.0000：1.0000\n\n"
              "　137Cs = 50.0000 [Bq]\n　134Cs = 50.0000 [Bq]\n\n"
              "放出時総セシウム計算量：100.0000 [Bq]\n　137Cs = 50.0000 [Bq]\n　134Cs = 50.0000 [Bq]");
    // 18 full-width spaces, the indent the result text puts before each isotope line.
    const std::string indent18 = "　　　　　　　　　　　　　　　　　　";
    EXPECT_EQ(Text(IDC_CALC_RESULT), "計算日における 137Cs：134Cs = 1.0000：0.3913\n\n総セシウム量：64.9286 [Bq]\n" +
                                         indent18 + "137Cs = 46.6688 [Bq]\n" + indent18 + "134Cs = 18.2598 [Bq]");
    EXPECT_EQ(Text(IDC_ELAPSED), "経過日数： 1096.00 日");

    const auto g = m_dlg->Graph()->Read();
    // The chart holds 1096 points whose x runs from 0 to 2190/365.25, so the calculation-day
    // marker at 1096/365.25 lies within it.
    ASSERT_EQ(g.pointCount, 1096);
    EXPECT_EQ(g.x[0], 0.0);
    EXPECT_DOUBLE_EQ(g.x[1095], 2190 / 365.25);
    EXPECT_EQ(g.y[0][0], 1.0);
    EXPECT_EQ(g.y[1][0], 2.0);
    EXPECT_EQ(g.markerLabel[0], "測定日");
    EXPECT_EQ(g.markerX[0], 0.0);
    EXPECT_EQ(g.markerLabel[1], "計算日");
    EXPECT_DOUBLE_EQ(g.markerX[1], 1096 / 365.25);
    EXPECT_EQ(g.yMin, 0.0);
    EXPECT_GT(g.yMax, 2.0);
    EXPECT_EQ(g.xMin, 0.0);
    // Only the first two of four series are shown after a calculation.
    EXPECT_TRUE(g.visible[0] && g.visible[1] && !g.visible[2] && !g.visible[3]);

    // Hour, minute and second never change a result.
    Type(1021, "23");
    Type(1022, "59");
    Click(IDC_CALC);
    EXPECT_EQ(Text(IDC_ELAPSED), "経過日数： 1096.00 日");
}

TEST_F(AppTest, MeasurementBeforeReleaseLeavesEarlierResults)
{
    Open();
    Click(IDC_CALC);
    const std::string before = Text(IDC_MEASURE_RESULT);
    // Day 11 moves the measurement to 2011-03-11, before the release; the calculation year typed
    // as 2020 is never used, since the elapsed days stay 1096.
    Type(1013, "11");
    Type(1018, "2020");
    Click(IDC_CALC);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].text, "測定日時は放出日時よりも後で無ければなりません。");
    EXPECT_EQ(m_messages[0].type & 0xF0, MB_ICONERROR);
    EXPECT_EQ(Text(IDC_MEASURE_RESULT), before);
    EXPECT_EQ(Text(IDC_ELAPSED), "経過日数： 1096.00 日");
    EXPECT_EQ(m_dlg->Graph()->Read().pointCount, 1096);
}

TEST_F(AppTest, EverythingOnTheReleaseDay)
{
    Open();
    Type(1018, "2011");
    Click(IDC_CALC);
    const auto g = m_dlg->Graph()->Read();
    // Release, measurement and calculation all on one day give no chart points, both markers at 0
    // and the total unchanged.
    EXPECT_EQ(g.pointCount, 0);
    EXPECT_EQ(g.markerX[0], 0.0);
    EXPECT_EQ(g.markerX[1], 0.0);
    EXPECT_EQ(g.yMin, 0.0);
    EXPECT_EQ(Text(IDC_ELAPSED), "経過日数： 0.00 日");
    EXPECT_NE(Text(IDC_CALC_RESULT).find("総セシウム量：100.0000 [Bq]"), std::string::npos);
}

TEST_F(AppTest, TodayWritesTheLocalDateAndCalculates)
{
    // The local day, not the UTC one, decides the date, so the zone is fixed before the clock is
    // overridden.
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    // 2024-07-04 15:30 UTC is 2024-07-05 00:30 in Tokyo: the local day counts.
    tovela::sys::OverrideClock([] { return int64_t{1720107000}; });
    Open();
    // The hour typed before Today stays 7, so Today writes only year, month and day.
    Type(1021, "7");
    Click(IDC_TODAY);
    EXPECT_EQ(Text(1018), "2024");
    EXPECT_EQ(Text(1019), "7");
    EXPECT_EQ(Text(1020), "5");
    EXPECT_EQ(Text(1021), "7");
    EXPECT_EQ(Text(1022), "0");
    // 2011-03-12 to 2024-07-05: 13 × 365 + 4 leap days = 4749, plus 19 + 30 + 31 + 30 + 5 = 115
    // days, gives 4864.
    EXPECT_EQ(Text(IDC_ELAPSED), "経過日数： 4864.00 日");

    // A clock the calendar cannot hold changes nothing.
    tovela::sys::OverrideClock([] { return INT64_MAX; });
    Click(IDC_TODAY);
    EXPECT_EQ(Text(1018), "2024");
    EXPECT_TRUE(m_messages.empty());
    // Puts the zone back so later tests use the process's own zone.
    unsetenv("TZ");
    tzset();
}

TEST_F(AppTest, WindowMenuAboutAndDrops)
{
    Open();
    // The last two entries of the window menu are a separator and the About item.
    const auto& items = m_dlg->GetSystemMenu(FALSE)->Items();
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[items.size() - 2].flags & MF_SEPARATOR, MF_SEPARATOR);
    EXPECT_EQ(items.back().text, "Tovelaについて(&A)...");
    EXPECT_EQ(items.back().id, IDM_ABOUTBOX);

    std::string aboutTitle;
    // Closes the About box from inside its modal loop, as a user's Esc would.
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w == m_dlg->GetSafeHwnd()) continue;
            aboutTitle = w->windowTitle().toStdString();
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(w, &esc);
        }
    });
    m_dlg->OnSysCommand(IDM_ABOUTBOX | 0x3, 0);  // low four bits do not matter
    EXPECT_EQ(aboutTitle, "Tovelaのバージョン情報");
    EXPECT_TRUE(m_dlg->IsWindow());

    Click(IDC_CALC);
    const std::string results = Text(IDC_MEASURE_RESULT);
    // A drop with no file list changes neither results nor inputs and shows no message.
    m_dlg->OnDropFiles(nullptr);
    EXPECT_EQ(Text(IDC_MEASURE_RESULT), results);
    EXPECT_EQ(Text(1003), "2011");
    EXPECT_TRUE(m_messages.empty());
}

// Each name joins the group label with the field's unit or isotope, so a screen reader tells apart
// fields that share a label.
TEST_F(AppTest, AccessibleNamesTellGroupAndUnit)
{
    Open();
    EXPECT_EQ(Item(1003)->accessibleName().toStdString(), "放出条件 年");
    EXPECT_EQ(Item(1016)->accessibleName().toStdString(), "測定条件 秒");
    EXPECT_EQ(Item(1020)->accessibleName().toStdString(), "計算条件 日");
    EXPECT_EQ(Item(1017)->accessibleName().toStdString(), "測定条件 総セシウム量 Bq");
    EXPECT_EQ(Item(1009)->accessibleName().toStdString(), "放出比率 137Cs");
}

TEST_F(AppTest, TabOrderFollowsTheTemplate)
{
    Open();
    const int expected[] = {1003, 1004, 1005, 1009, 1010, 1011, 1012, 1013, 1017, 1018, 1019, 1020, 1024, 1027, 1028};
    QWidget* w = Item(1003);
    EXPECT_EQ(m_dlg->GetSafeHwnd()->focusWidget(), w);
    for (size_t i = 1; i < std::size(expected); ++i) {
        // Passes over disabled, hidden and non-tab widgets, so the expected list shows that the
        // hour, minute and second fields are all skipped.
        w = w->nextInFocusChain();
        while (!(w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus))) w = w->nextInFocusChain();
        EXPECT_EQ(w, Item(expected[i])) << "after " << expected[i - 1];
    }
}

}  // namespace

// A new result paints over the old one by itself, without the group box
// beneath: after a long result and a short one the window must show what
// the short one alone leaves, with nothing of the long text around it.
TEST_F(AppTest, NewResultTextLeavesNothingOfTheOld)
{
    Open();
    // Events are processed first so pending paints reach the screen before it is grabbed.
    const auto surface = [this] {
        QApplication::processEvents();
        return QGuiApplication::primaryScreen()->grabWindow(m_dlg->GetSafeHwnd()->winId()).toImage();
    };
    const std::string total = Text(IDC_TOTAL_BQ);
    Click(IDC_CALC);
    const QImage shortOnly = surface();
    // A 21-digit total makes the result text longer than the default one.
    Type(IDC_TOTAL_BQ, "123456789012345678901");
    Click(IDC_CALC);
    const QImage longResult = surface();
    Type(IDC_TOTAL_BQ, total);
    Click(IDC_CALC);
    const QImage afterLong = surface();
    ASSERT_FALSE(shortOnly.isNull());
    EXPECT_NE(longResult, shortOnly);
    // Pixel-identical images show the long text left nothing behind around the short one.
    EXPECT_EQ(afterLong, shortOnly);
}
