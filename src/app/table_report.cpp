/*
 * Draws the table model as a PDF report into memory. FormatTablePdf sets up an A4 landscape writer
 * at kDpi with no page margins and hands it to ReportPainter. The painter's constructor picks the
 * font size at which the columns fit, then derives the row height, the bottom limit and each
 * column's alignment. Paint counts the pages first, then draws each page: the title block on page
 * 1 only, the header row, as many rows as fit, and an "n / N" footer. The painter holds the model,
 * rows and strings by reference, and lives only within FormatTablePdf.
 */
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

// All geometry is in device pixels at this resolution; the writer is set to the same value, so Mm
// and ReportFont convert to its pixels.
constexpr int kDpi = 600;
constexpr double kMarginMm = 10.0;

// For example, the 10 mm margin is 10 × 600 / 25.4 = 236.2, rounded to 236 pixels.
int Mm(double mm) { return static_cast<int>(std::lround(mm * kDpi / 25.4)); }

QFont ReportFont(double points, bool bold = false)
{
    QFont f(QStringLiteral("IPAGothic"));
    // Points become pixels at kDpi: 8 pt is 8 × 600 / 72 = 66.7, rounded to 67 px. The size never
    // goes below 1.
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
    // Only the first 2000 entries of `rows` are measured, in the order shown.
    const size_t sample = std::min<size_t>(rows.size(), 2000);
    for (int c = 0; c < columns; ++c) {
        int m = fm.horizontalAdvance(ToQ(model.ColumnName(c)));
        for (size_t i = 0; i < sample; ++i)
            m = std::max(m, fm.horizontalAdvance(ToQ(model.CellText(static_cast<size_t>(rows[i]), c))));
        // One average character width is added, so Row can pad half of one on each side.
        w[static_cast<size_t>(c)] = m + fm.averageCharWidth();
    }
    return w;
}

// One report's pages: the geometry worked out once, then page by page.
class ReportPainter {
public:
    // The members are initialised in their declared order, so m_usable is derived from m_pageW and
    // m_left after both are set. m_p begins painting on the writer here.
    ReportPainter(QPdfWriter& pdf, const CTableModel& model, const std::vector<int>& rows,
                  const std::string& conditions, const std::string& madeAt)
        : m_pdf(pdf), m_p(&pdf), m_model(model), m_rows(rows), m_conditions(conditions), m_madeAt(madeAt),
          m_pageW(pdf.width()), m_pageH(pdf.height()), m_left(Mm(kMarginMm)), m_usable(m_pageW - 2 * m_left)
    {
        // This has to run before m_rowH, which is measured in the font it chooses.
        FitColumns();
        // A row is 1.3 times the cell font's line height.
        m_rowH = QFontMetrics(m_cellFont).height() * 13 / 10;
        m_top = Mm(kMarginMm);
        // The page number below the last row, half a row apart.
        m_bottom = m_pageH - Mm(kMarginMm) - m_rowH * 3 / 2;
        // Numbers right-aligned, as the window shows them.
        m_align.assign(static_cast<size_t>(model.columnCount()), Qt::AlignLeft);
        // Alignment is read from the first shown row only. With no rows, every column stays
        // left-aligned.
        for (int c = 0; c < model.columnCount() && !rows.empty(); ++c) {
            const QVariant a = model.data(model.index(rows.front(), c), Qt::TextAlignmentRole);
            if (a.isValid() && (a.toInt() & Qt::AlignRight)) m_align[static_cast<size_t>(c)] = Qt::AlignRight;
        }
    }

    void Paint()
    {
        // Pages first counted, so each can say "n / N".
        const int firstRows = std::max(1, (m_bottom - TitleBlock(m_top, false) - m_rowH) / m_rowH);
        const int laterRows = std::max(1, (m_bottom - m_top - m_rowH) / m_rowH);
        const int64_t n = static_cast<int64_t>(m_rows.size());
        // With n = 25, firstRows = 10 and laterRows = 12, this gives 1 + (15 + 11) / 12 = 3 pages.
        // An empty table still gets one page with its header.
        const int64_t pages = n <= firstRows ? 1 : 1 + (n - firstRows + laterRows - 1) / laterRows;
        size_t next = 0;
        for (int64_t page = 1; page <= pages; ++page) {
            // The writer starts on its first page, so only later pages need newPage.
            if (page > 1) m_pdf.newPage();
            // The title block is drawn only on page 1; the header then follows it, or the top
            // margin on later pages.
            int y = Header(page == 1 ? TitleBlock(m_top, true) : m_top);
            const int fits = page == 1 ? firstRows : laterRows;
            for (int k = 0; k < fits && next < m_rows.size(); ++k, ++next, y += m_rowH)
                Row(y, static_cast<size_t>(m_rows[next]));
            m_p.setFont(ReportFont(8));
            // The footer sits in the row just above the bottom margin, centred across the whole
            // page width.
            m_p.drawText(QRect(0, m_pageH - Mm(kMarginMm) - m_rowH, m_pageW, m_rowH), Qt::AlignCenter,
                         QStringLiteral("%1 / %2").arg(page).arg(pages));
        }
    }

private:
    // The largest font up to 8 points that fits every column on the page.
    void FitColumns()
    {
        // Tries sizes from 8 pt down in steps of 0.5, measuring every column at each step.
        double points = 8.0;
        for (;;) {
            m_p.setFont(ReportFont(points));
            m_widths = ColumnWidths(m_model, m_rows, QFontMetrics(m_p.font()));
            int total = 0;
            for (int w : m_widths) total += w;
            // The loop stops at the first size that fits, or at 4 pt whatever the total.
            if (total <= m_usable || points <= 4.0) {
                // Too wide even at the smallest size: the columns share the width.
                if (total > m_usable && total > 0)
                    for (int& w : m_widths) w = static_cast<int>(static_cast<int64_t>(w) * m_usable / total);
                break;
            }
            points -= 0.5;
        }
        m_cellFont = ReportFont(points);
        m_headFont = ReportFont(points, true);
    }

    // The title and conditions at the top of page 1; measured without
    // drawing when `draw` is false, so the text is in the file once.
    int TitleBlock(int y, bool draw)
    {
        // Each line advances y by its font's height times spacing / 10: 1.2 lines, or 1.5 after
        // the last, leaving a gap before the header.
        const auto line = [&](const QFont& font, const QString& text, int spacing) {
            m_p.setFont(font);
            const QFontMetrics fm(m_p.font());
            if (draw) m_p.drawText(m_left, y + fm.ascent(), text);
            y += fm.height() * spacing / 10;
        };
        line(ReportFont(12, true), QStringLiteral("一括計算"), 12);
        line(ReportFont(8.5), ToQ(m_conditions), 12);
        line(ReportFont(8.5), ToQ("作成: " + m_madeAt + "　行数: " + std::to_string(m_rows.size())), 15);
        return y;
    }

    int Header(int y)
    {
        m_p.setFont(m_headFont);
        const QFontMetrics fm(m_p.font());
        int x = m_left;
        // A grey band spans the usable width behind the header names.
        m_p.fillRect(QRect(m_left, y, m_usable, m_rowH), QColor(0xE8, 0xE8, 0xE8));
        for (int c = 0; c < m_model.columnCount(); ++c) {
            const int w = m_widths[static_cast<size_t>(c)];
            m_p.drawText(QRect(x + fm.averageCharWidth() / 2, y, w, m_rowH), Qt::AlignVCenter | Qt::AlignLeft,
                         ToQ(m_model.ColumnName(c)));
            x += w;
        }
        // The rule under the header; the returned y is where the first row begins.
        m_p.drawLine(m_left, y + m_rowH, m_left + m_usable, y + m_rowH);
        return y + m_rowH;
    }

    void Row(int y, size_t r)
    {
        m_p.setFont(m_cellFont);
        const QFontMetrics fm(m_cellFont);
        // A row with any mark gets a lighter band than the header.
        if (m_model.RowMark(r) != CTableModel::kMarkNone)
            m_p.fillRect(QRect(m_left, y, m_usable, m_rowH), QColor(0xF4, 0xF4, 0xF4));
        int x = m_left;
        const int pad = fm.averageCharWidth() / 2;
        for (int c = 0; c < m_model.columnCount(); ++c) {
            const int w = m_widths[static_cast<size_t>(c)];
            // The text keeps half an average character clear on each side of its column.
            m_p.drawText(QRect(x + pad, y, w - 2 * pad, m_rowH), Qt::AlignVCenter | m_align[static_cast<size_t>(c)],
                         ToQ(m_model.CellText(r, c)));
            x += w;
        }
    }

    QPdfWriter& m_pdf;
    QPainter m_p;
    const CTableModel& m_model;
    const std::vector<int>& m_rows;
    const std::string& m_conditions;
    const std::string& m_madeAt;
    const int m_pageW, m_pageH, m_left, m_usable;
    int m_rowH = 0, m_top = 0, m_bottom = 0;
    QFont m_cellFont, m_headFont;
    std::vector<int> m_widths;
    std::vector<Qt::Alignment> m_align;
};

}  // namespace

std::string FormatTablePdf(const CTableModel& model, const std::vector<int>& rows, const std::string& conditions,
                           const std::string& madeAt)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(kDpi);
        // The page itself has no margins; kMarginMm is applied while drawing instead.
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
        pdf.setTitle(QStringLiteral("一括計算"));
        pdf.setCreator(QStringLiteral("Tovela"));
        // The temporary painter ends its painting when this statement ends, and the writer is
        // destroyed with the block. Both come before the buffer is closed and its bytes are
        // copied.
        ReportPainter(pdf, model, rows, conditions, madeAt).Paint();
    }
    buffer.close();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}
