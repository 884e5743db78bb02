#include "app/table_report.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>

#include "app/table_model.h"
#include "platform/ui/qt_text.h"

namespace {

constexpr int kDpi = 600;
constexpr double kMarginMm = 10.0;

int Mm(double mm) { return static_cast<int>(std::lround(mm * kDpi / 25.4)); }

QFont ReportFont(double points, bool bold = false)
{
    QFont f(QStringLiteral("IPAGothic"));
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(points * kDpi / 72.0))));
    f.setBold(bold);
    return f;
}

// Widths of the columns in the font of `fm`, from the header and the rows
// (a sample of them: a long table has no wider cells at its end than a
// spreadsheet user would notice).
std::vector<int> ColumnWidths(const CTableModel& model, const std::vector<int>& rows, const QFontMetrics& fm)
{
    const int columns = model.columnCount();
    std::vector<int> w(static_cast<size_t>(columns), 0);
    const size_t sample = std::min<size_t>(rows.size(), 2000);
    for (int c = 0; c < columns; ++c) {
        int m = fm.horizontalAdvance(ToQ(model.ColumnName(c)));
        for (size_t i = 0; i < sample; ++i) m = std::max(m, fm.horizontalAdvance(ToQ(model.CellText(static_cast<size_t>(rows[i]), c))));
        w[static_cast<size_t>(c)] = m + fm.averageCharWidth();
    }
    return w;
}

} // namespace

std::string FormatTablePdf(const CTableModel& model, const std::vector<int>& rows, const std::string& conditions,
                           const std::string& madeAt)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(kDpi);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
        pdf.setTitle(QStringLiteral("一括計算"));
        pdf.setCreator(QStringLiteral("Tovela"));
        QPainter p(&pdf);
        const int pageW = pdf.width();
        const int pageH = pdf.height();
        const int left = Mm(kMarginMm);
        const int usable = pageW - 2 * left;

        // The largest font up to 8 points that fits every column on the page.
        double points = 8.0;
        std::vector<int> widths;
        for (;;) {
            p.setFont(ReportFont(points));
            widths = ColumnWidths(model, rows, QFontMetrics(p.font()));
            int total = 0;
            for (int w : widths) total += w;
            if (total <= usable || points <= 4.0) {
                // Too wide even at the smallest size: the columns share the width.
                if (total > usable && total > 0)
                    for (int& w : widths) w = static_cast<int>(static_cast<int64_t>(w) * usable / total);
                break;
            }
            points -= 0.5;
        }
        const QFont cellFont = ReportFont(points);
        const QFont headFont = ReportFont(points, true);
        const int rowH = QFontMetrics(cellFont).height() * 13 / 10;
        const int headH = rowH;
        const int top = Mm(kMarginMm);
        // The page number below the last row, half a row apart.
        const int bottom = pageH - Mm(kMarginMm) - rowH * 3 / 2;

        // The title and conditions at the top of page 1; measured without
        // drawing when `draw` is false, so the text is in the file once.
        const auto titleBlock = [&](int y, bool draw) {
            const auto line = [&](const QFont& font, const QString& text, int spacing) {
                p.setFont(font);
                const QFontMetrics fm(p.font());
                if (draw) p.drawText(left, y + fm.ascent(), text);
                y += fm.height() * spacing / 10;
            };
            line(ReportFont(12, true), QStringLiteral("一括計算"), 12);
            line(ReportFont(8.5), ToQ(conditions), 12);
            line(ReportFont(8.5), ToQ("作成: " + madeAt + "　行数: " + std::to_string(rows.size())), 15);
            return y;
        };
        const auto header = [&](int y) {
            p.setFont(headFont);
            const QFontMetrics fm(p.font());
            int x = left;
            p.fillRect(QRect(left, y, usable, headH), QColor(0xE8, 0xE8, 0xE8));
            for (int c = 0; c < model.columnCount(); ++c) {
                const int w = widths[static_cast<size_t>(c)];
                p.drawText(QRect(x + fm.averageCharWidth() / 2, y, w, headH), Qt::AlignVCenter | Qt::AlignLeft,
                           ToQ(model.ColumnName(c)));
                x += w;
            }
            p.drawLine(left, y + headH, left + usable, y + headH);
            p.setFont(cellFont);
            return y + headH;
        };

        // Numbers right-aligned, as the window shows them.
        std::vector<Qt::Alignment> align(static_cast<size_t>(model.columnCount()), Qt::AlignLeft);
        for (int c = 0; c < model.columnCount() && !rows.empty(); ++c) {
            const QVariant a = model.data(model.index(rows.front(), c), Qt::TextAlignmentRole);
            if (a.isValid() && (a.toInt() & Qt::AlignRight)) align[static_cast<size_t>(c)] = Qt::AlignRight;
        }

        // Pages first counted, so each can say "n / N".
        const int firstRows = std::max(1, (bottom - titleBlock(top, false) - headH) / rowH);
        const int laterRows = std::max(1, (bottom - top - headH) / rowH);
        const int64_t n = static_cast<int64_t>(rows.size());
        const int64_t pages = n <= firstRows ? 1 : 1 + (n - firstRows + laterRows - 1) / laterRows;

        size_t next = 0;
        for (int64_t page = 1; page <= pages; ++page) {
            if (page > 1) pdf.newPage();
            int y = page == 1 ? titleBlock(top, true) : top;
            y = header(y);
            const int fits = page == 1 ? firstRows : laterRows;
            const QFontMetrics fm(cellFont);
            for (int k = 0; k < fits && next < rows.size(); ++k, ++next) {
                const size_t r = static_cast<size_t>(rows[next]);
                const bool marked = model.RowMark(r) != CTableModel::kMarkNone;
                if (marked) p.fillRect(QRect(left, y, usable, rowH), QColor(0xF4, 0xF4, 0xF4));
                int x = left;
                for (int c = 0; c < model.columnCount(); ++c) {
                    const int w = widths[static_cast<size_t>(c)];
                    const int pad = fm.averageCharWidth() / 2;
                    p.drawText(QRect(x + pad, y, w - 2 * pad, rowH), Qt::AlignVCenter | align[static_cast<size_t>(c)],
                               ToQ(model.CellText(r, c)));
                    x += w;
                }
                y += rowH;
            }
            p.setFont(ReportFont(8));
            p.drawText(QRect(0, pageH - Mm(kMarginMm) - rowH, pageW, rowH), Qt::AlignCenter,
                       QStringLiteral("%1 / %2").arg(page).arg(pages));
            p.setFont(cellFont);
        }
    }
    buffer.close();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}
