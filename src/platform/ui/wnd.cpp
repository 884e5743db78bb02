#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QPaintEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

#include "platform/ui/qt_text.h"
#include "platform/ui/widgets.h"

CWnd::~CWnd()
{
    if (auto* host = dynamic_cast<HostWidget*>(m_hWnd.data()); host && host->Handler() == this) {
        host->SetHandler(nullptr);
    }
}

QWidget* CWnd::GetSafeHwnd() const { return m_hWnd.data(); }

bool CWnd::IsWindow() const { return !m_hWnd.isNull(); }

void CWnd::SubclassWindow(QWidget* widget)
{
    m_hWnd = widget;
    if (auto* host = dynamic_cast<HostWidget*>(widget)) {
        host->SetHandler(this);
        // A control that paints itself covers its whole client area (the
        // chart copies its picture in one transfer): nothing beneath it needs
        // repainting when it changes.
        host->setAttribute(Qt::WA_OpaquePaintEvent);
    }
}

void CWnd::SetWindowText(const std::string& text)
{
    QWidget* w = m_hWnd.data();
    if (!w) return;
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(ToQ(text));
        e->setCursorPosition(0);  // a new text shows from its start, as on Windows
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        const QString t = ToQ(text);
        auto* fit = dynamic_cast<FitLabel*>(l);
        const QString old = l->text();
        // The same text again keeps its fit and is not repainted.
        if (t != old || !l->pixmap().isNull()) {
            l->setText(t);
            if (fit) fit->Refit();
        }
        if (fit) TextChanged(fit, old);
    } else if (auto* b = qobject_cast<QPushButton*>(w)) b->setText(ToQ(text));
    else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(ToQ(text));
    else w->setWindowTitle(ToQ(text));
}

void CWnd::GetClientRect(RECT* rect) const
{
    const QWidget* w = m_hWnd.data();
    *rect = {0, 0, w ? w->width() : 0, w ? w->height() : 0};
}

void CWnd::InvalidateRect(const RECT* rect, BOOL)
{
    QWidget* w = m_hWnd.data();
    if (!w) return;
    if (rect) w->update(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top));
    else w->update();
    // What the control draws may have changed, and with it its words.
    if (auto* host = dynamic_cast<HostWidget*>(w)) host->DescriptionMayChange();
}

int CComboBox::AddString(const std::string& text)
{
    auto* c = qobject_cast<QComboBox*>(m_hWnd.data());
    if (!c) return -1;
    c->addItem(ToQ(text));
    return c->count() - 1;
}

CPaintDC::CPaintDC(CWnd* wnd)
{
    if (QWidget* w = wnd->GetSafeHwnd()) {
        m_paint = std::make_unique<QPainter>(w);
        AttachPainter(m_paint.get());
    }
}

CPaintDC::~CPaintDC() { AttachPainter(nullptr); }

HostWidget::HostWidget(QWidget* parent, bool blackRect) : QWidget(parent), m_blackRect(blackRect) {}

void HostWidget::paintEvent(QPaintEvent*)
{
    if (m_handler) {
        m_handler->OnPaint();
        return;
    }
    if (m_blackRect) {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
    }
}

namespace {
POINT At(const QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    return {p.x(), p.y()};
}
}  // namespace

void HostWidget::mousePressEvent(QMouseEvent* e)
{
    if (m_handler && e->button() == Qt::LeftButton) m_handler->OnLButtonDown(0, At(e));
    QWidget::mousePressEvent(e);
}

void HostWidget::mouseMoveEvent(QMouseEvent* e)
{
    if (m_handler) m_handler->OnMouseMove(0, At(e));
    QWidget::mouseMoveEvent(e);
}

void HostWidget::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_handler && e->button() == Qt::LeftButton) m_handler->OnLButtonUp(0, At(e));
    QWidget::mouseReleaseEvent(e);
}

void FitLabel::Refit()
{
    const QFont base = parentWidget() ? parentWidget()->font() : font();
    if (base != m_widthsFont || m_widths.size() > 512) {
        m_widths.clear();
        m_widthsFont = base;
    }
    const QStringList lines = text().split(QLatin1Char('\n'));
    const int minimum = std::max(8, base.pixelSize() - 3);
    for (int px = base.pixelSize(); px >= minimum; --px) {
        QFont f = base;
        f.setPixelSize(px);
        const QFontMetrics fm(f);
        int widest = 0;
        // Shaping is the cost: a line already measured at this size is not
        // measured again (result texts repeat most of their lines).
        for (const QString& line : lines) {
            if (line.isEmpty()) continue;
            auto it = m_widths.constFind({px, line});
            if (it == m_widths.cend()) it = m_widths.insert({px, line}, fm.horizontalAdvance(line));
            widest = std::max(widest, *it);
        }
        if (widest <= width() && static_cast<int>(lines.size()) * fm.lineSpacing() <= height()) {
            Show(f, false);
            return;
        }
    }
    Show(base, true);
}

void FitLabel::Show(const QFont& f, bool wrap)
{
    // Each setter re-lays the label out and repaints it, even unchanged.
    if (font() != f || font().resolveMask() != f.resolveMask()) setFont(f);
    if (wordWrap() != wrap) setWordWrap(wrap);
}

void FitLabel::paintEvent(QPaintEvent* event)
{
    m_background.Paint(this, event);
    QLabel::paintEvent(event);
}

void FitLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    m_background.Forget(this);
    Refit();
}

void FitLabel::moveEvent(QMoveEvent* event)
{
    QLabel::moveEvent(event);
    m_background.Forget(this);
}

void FitLabel::showEvent(QShowEvent* event)
{
    QLabel::showEvent(event);
    m_background.Forget(this);
}

void FitLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) m_background.Forget(this);
}

namespace {

// QLineEdit keeps this many pixels free on each side inside its contents.
constexpr int kLineEditMargin = 2;
// Condensed further than this a text turns hard to read; it scrolls instead.
constexpr int kMinStretch = 66;

}  // namespace

EditField::EditField(QWidget* parent) : QLineEdit(parent)
{
    // Dropped files and dragged text change no field.
    setAcceptDrops(false);
    connect(this, &QLineEdit::textChanged, this, [this] { Refit(); });
}

int EditField::TextRoom(const QFont& font) const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
    // QLineEdit keeps a text unscrolled while its width, one pixel for the
    // caret and the font's largest right overhang fit. (It centres a text
    // only when the largest left overhang fits too; with our fonts that is
    // five pixels, and a text that just fits sits a pixel or two off centre.)
    const QFontMetrics fm(font);
    return r.width() - 2 * kLineEditMargin - 1 - std::max(0, -fm.minRightBearing());
}

void EditField::Refit()
{
    if (m_refitting) return;
    m_refitting = true;
    // Only the width of the glyphs gives: face and height stay the dialog's.
    const QFont dialogFont = parentWidget() ? parentWidget()->font() : QApplication::font();
    int stretch = 100;
    for (; stretch > kMinStretch; --stretch) {
        // Unstretched is the dialog's own font, not one set to 100: that
        // would be a font of its own for the toolkit, loaded and kept apart.
        QFont f = dialogFont;
        if (stretch != 100) f.setStretch(stretch);
        if (qRound(QFontMetricsF(f).horizontalAdvance(text())) <= TextRoom(f)) break;
    }
    if (stretch != m_stretch) {
        m_stretch = stretch;
        QFont own;  // only the stretch is ours; the rest follows the dialog
        if (stretch != 100) own.setStretch(stretch);
        setFont(own);
    }
    m_refitting = false;
}

void EditField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::ActiveWindowFocusReason:
    case Qt::OtherFocusReason:
        // As a dialog sets the focus: the whole text, ready to be replaced.
        selectAll();
        break;
    default: break;
    }
}

void EditField::paintEvent(QPaintEvent* event)
{
    m_background.Paint(this, event);
    QLineEdit::paintEvent(event);
}

void EditField::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    m_background.Forget(this);
    Refit();
}

void EditField::moveEvent(QMoveEvent* event)
{
    QLineEdit::moveEvent(event);
    m_background.Forget(this);
}

void EditField::showEvent(QShowEvent* event)
{
    QLineEdit::showEvent(event);
    m_background.Forget(this);
}

void EditField::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) Refit();
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) m_background.Forget(this);
}
