// A control's copy of what lies beneath it, taken at its first paint.
#include <QBackingStore>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/ui/widgets.h"

namespace {

// What the toolkit paints beneath a transparent `control`: its parent's
// own paint, then every sibling stacked below it, at the screen's ratio.
QImage Beneath(QWidget* control)
{
    QWidget* parent = control->parentWidget();
    if (!parent || control->size().isEmpty()) return {};
    const QRect area = control->geometry();
    const qreal ratio = control->devicePixelRatioF();
    QImage beneath(qCeil(area.width() * ratio), qCeil(area.height() * ratio), QImage::Format_ARGB32_Premultiplied);
    beneath.setDevicePixelRatio(ratio);
    beneath.fill(Qt::transparent);
    QPainter p(&beneath);
    parent->render(&p, QPoint(), QRegion(area), QWidget::DrawWindowBackground);
    for (QObject* child : parent->children()) {
        if (child == control) break;
        auto* sibling = qobject_cast<QWidget*>(child);
        if (!sibling || !sibling->isVisible() || sibling->isWindow()) continue;
        const QRect shared = sibling->geometry() & area;
        if (shared.isEmpty()) continue;
        sibling->render(&p, shared.topLeft() - area.topLeft(), QRegion(shared.translated(-sibling->pos())),
                        QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    return beneath;
}

// The same pixels, read where the toolkit has just put them: a paint of the
// whole control into its window's backing store has the parent and the
// siblings beneath already painted there (the control is not opaque yet).
// Rendering them again cost more than the rest of the window's first paint.
// A null image when this paint is any other (a part of the control, a
// render into a picture, a turned or fractionally placed painter).
QImage PaintedBeneath(QWidget* control, const QPaintEvent* event, QPainter& painter)
{
    QBackingStore* store = control->window()->backingStore();
    QPaintEngine* engine = painter.paintEngine();
    if (!store || !engine || engine->paintDevice() != store->paintDevice()) return {};
    if (store->paintDevice()->devType() != QInternal::Image) return {};
    if (!(QRegion(control->rect()) - event->region()).isEmpty()) return {};
    const QTransform t = painter.deviceTransform();
    if (t.type() > QTransform::TxScale) return {};
    const QRectF at = t.mapRect(QRectF(control->rect()));
    const QRect whole = at.toAlignedRect();
    if (std::abs(at.left() - whole.left()) > 1e-6 || std::abs(at.top() - whole.top()) > 1e-6 ||
        std::abs(at.right() - whole.right() - 1) > 1e-6 || std::abs(at.bottom() - whole.bottom() - 1) > 1e-6)
        return {};
    const auto* device = static_cast<const QImage*>(store->paintDevice());
    const QImage::Format format = device->format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) return {};
    if (!device->rect().contains(whole)) return {};
    QImage beneath = device->copy(whole);
    beneath.setDevicePixelRatio(control->devicePixelRatioF());
    return beneath;
}

}  // namespace

void OwnBackground::Learn(QWidget* control, QImage picture)
{
    // This paint still has the toolkit's background beneath it; painting
    // the same pixels again changes none.
    m_known = true;
    m_colour = QColor();
    m_picture = std::move(picture);
    bool opaque = !m_picture.isNull();
    bool plain = opaque;
    const bool alpha = m_picture.hasAlphaChannel();
    // Opaque pixels read the same premultiplied or not; an image without
    // alpha (the window's own) holds 0xFF there.
    const QRgb first = opaque ? *reinterpret_cast<const QRgb*>(m_picture.constScanLine(0)) | 0xFF000000u : 0;
    for (int y = 0; opaque && y < m_picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(m_picture.constScanLine(y));
        if (alpha) opaque = std::all_of(row, row + m_picture.width(), [](QRgb c) { return qAlpha(c) == 255; });
        plain =
            plain && std::all_of(row, row + m_picture.width(), [first](QRgb c) { return (c | 0xFF000000u) == first; });
    }
    if (!opaque) m_picture = QImage();
    else if (plain) {
        // One colour (a group box's inside): a fill is cheaper than a copy.
        m_colour = QColor::fromRgba(first);
        m_picture = QImage();
    }
    control->setAttribute(Qt::WA_OpaquePaintEvent, opaque);
}

void OwnBackground::Paint(QWidget* control, const QPaintEvent* event)
{
    QPainter p(control);
    if (!m_known) {
        QImage beneath = PaintedBeneath(control, event, p);
        if (beneath.isNull()) {
            p.end();
            beneath = Beneath(control);
            p.begin(control);
        }
        Learn(control, std::move(beneath));
    }
    if (m_colour.isValid()) {
        p.fillRect(event->rect(), m_colour);
    } else if (!m_picture.isNull()) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(QPoint(0, 0), m_picture);
    }
}
