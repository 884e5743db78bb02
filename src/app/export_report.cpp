#include "app/export_report.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "app/export_text.h"
#include "platform/ui/qt_text.h"
#include "res/resource.h"

namespace {

constexpr int kDpi = 1200;  // painter units per inch on the page
constexpr double kMarginMm = 15.0;

int Mm(double mm) { return static_cast<int>(std::lround(mm * kDpi / 25.4)); }

constexpr double kTextWidthMm = 210.0 - 2 * kMarginMm;

QFont ReportFont(double points, bool bold = false)
{
    // The fixed-width Gothic keeps the ideographic-space indents of the
    // result texts aligned as in the window.
    QFont f(QStringLiteral("IPAGothic"));
    f.setPixelSize(static_cast<int>(std::lround(points * kDpi / 72.0)));
    f.setBold(bold);
    return f;
}

// Draws `text` line by line from the top `y`; returns the y below it.
int DrawLines(QPainter& p, int x, int y, const std::string& text)
{
    const QFontMetrics fm(p.font());
    const int step = fm.height() * 6 / 5;
    for (const QString& line : ToQ(text).split(QLatin1Char('\n'))) {
        p.drawText(x, y + fm.ascent(), line);
        y += step;
    }
    return y;
}

int DrawHeading(QPainter& p, int x, int y, const char* text)
{
    p.setFont(ReportFont(10.5, true));
    y = DrawLines(p, x, y + Mm(2), text);
    p.setFont(ReportFont(9));
    return y + Mm(0.8);
}

}  // namespace

int ReportChartRatio(int width)
{
    if (width <= 0) return 1;
    const double needed = kReportChartDpi * kTextWidthMm / 25.4;
    return std::max(1, static_cast<int>(std::ceil(needed / width)));
}

std::string FormatReportPdf(const CalculationRecord& r, const Bitmap& chart, const std::string& madeAt)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setResolution(kDpi);
    pdf.setTitle(QStringLiteral("Tovela 計算結果報告書"));
    pdf.setCreator(QStringLiteral("Tovela ") + QString::fromUtf8(kProductVersion));

    QPainter p;
    if (!p.begin(&pdf)) return {};
    // Images go in as they are (no JPEG artefacts on the chart's lines).
    p.setRenderHint(QPainter::LosslessImageRendering);
    const int left = Mm(kMarginMm);
    const int width = pdf.width() - 2 * left;
    const int bottom = pdf.height() - Mm(kMarginMm);
    int y = Mm(kMarginMm);

    p.setFont(ReportFont(16, true));
    y = DrawLines(p, left, y, "Tovela 計算結果報告書");
    p.setFont(ReportFont(9));
    y = DrawLines(p, left, y + Mm(1.5), "作成日時：" + madeAt + "　　プログラム：Tovela " + kProductVersion);

    y = DrawHeading(p, left, y + Mm(2), "入力");
    std::string inputs;
    for (const auto& [label, value] : InputRows(r)) inputs += label + "：" + value + "\n";
    inputs.pop_back();
    y = DrawLines(p, left, y, inputs);

    // The results of the two dates side by side, as in the window.
    const int top = y + Mm(2);
    const int column = left + width / 2;
    const int leftEnd = DrawLines(p, left, DrawHeading(p, left, top, "測定日の結果"), r.texts.measure);
    int rightEnd = DrawLines(p, column, DrawHeading(p, column, top, "計算日の結果"), r.texts.elapsed);
    rightEnd = DrawLines(p, column, rightEnd + p.fontMetrics().lineSpacing(), r.texts.calc);
    y = std::max(leftEnd, rightEnd) + Mm(4);

    // The chart as wide as the text, or smaller when the page is short, and
    // the half-lives and the model below it.
    p.setFont(ReportFont(8.5));
    const QString footer = ToQ(HalfLifeText() + "\n" + ModelText());
    const int footerHeight = p.boundingRect(QRect(left, 0, width, bottom), Qt::TextWordWrap, footer).height();
    if (chart.Width() > 0 && chart.Height() > 0) {
        const QImage image(reinterpret_cast<const uchar*>(chart.Bits()), chart.Width(), chart.Height(),
                           static_cast<qsizetype>(chart.Width()) * 4, QImage::Format_RGB32);
        const double room = bottom - footerHeight - Mm(4) - y;
        const double scale = std::min(static_cast<double>(width) / chart.Width(), room / chart.Height());
        const int w = static_cast<int>(chart.Width() * scale);
        const int h = static_cast<int>(chart.Height() * scale);
        p.drawImage(QRect(left + (width - w) / 2, y, w, h), image);
        y += h + Mm(4);
    }
    p.drawText(QRect(left, y, width, footerHeight), Qt::TextWordWrap, footer);
    p.end();
    return bytes.toStdString();
}
