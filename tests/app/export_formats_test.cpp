// Results leaving the window as files, on the real main window: the PNG
// holds the chart's pixels, the CSV reads back as the core computes it, the
// PDF report holds the result texts.
#include "app/export_fixture.h"

namespace export_test {
namespace {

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
        for (int x = 0; x < shown.width(); ++x)
            differing += (png.pixel(x, y) & 0xFFFFFF) != (shown.pixel(x, y) & 0xFFFFFF);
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
        for (int x = 0; x < painted.Width(); ++x) differing += (saved2x.pixel(x, y) & 0xFFFFFF) != painted.Pixel(x, y);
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
        auto day = [](const char* const(&d)[3]) {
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
    const MenuSeen seen = WithMenu([&] { RightClick(Item(IDC_MEASURE_RESULT)); }, Shown(ItemText(IDM_SAVE_REPORT_PDF)));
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

}  // namespace
}  // namespace export_test
