#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <iterator>
#include <map>

#include "res/resource.h"
#include "res/version.h"

const char* const kProductName = TOVELA_PRODUCT_NAME;
const char* const kProductVersion = TOVELA_VERSION;
const char* const kCopyright = "Version " TOVELA_VERSION " (C) 2026 Tovela";

namespace {

// Two decay curves under a dotted date marker, in four of the 16 colours.
// clang-format off
const char* const kIcon32[32] = {
    "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
    "k..............................k",
    "k..............................k",
    "k..............................k",
    "k....k......g..................k",
    "k....k.........................k",
    "k....k......g..................k",
    "k....k.........................k",
    "k....kr.....g..................k",
    "k....krr.......................k",
    "k....k.r....g..................k",
    "k....k..r......................k",
    "k....k..rr..g..................k",
    "k....k...rr....................k",
    "k....k....rrr..................k",
    "k....k.....rrr.................k",
    "k....k......grrr...............k",
    "k....k........rrrrr............k",
    "k....kbbbbbbb...rrrrrr.........k",
    "k....kbbbbbbbbbbbbbbbbrrrrr....k",
    "k....k......gbbbbbbbbbbbbbbb...k",
    "k....k................bbbbbr...k",
    "k....k......g..................k",
    "k....k.........................k",
    "k....k......g..................k",
    "k....k.........................k",
    "k....kkkkkkkkkkkkkkkkkkkkkkk...k",
    "k..............................k",
    "k..............................k",
    "k..............................k",
    "k..............................k",
    "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk",
};
// clang-format on

// clang-format off
const char* const kIcon16[16] = {
    "kkkkkkkkkkkkkkkk",
    "k..............k",
    "k..k..g........k",
    "k..k...........k",
    "k..k..g........k",
    "k..kr..........k",
    "k..k.rg........k",
    "k..k..rr.......k",
    "k..k..g.rr.....k",
    "k..kbbbbbbbbbb.k",
    "k..k..g........k",
    "k..k...........k",
    "k..kkkkkkkkkkk.k",
    "k..............k",
    "k..............k",
    "kkkkkkkkkkkkkkkk",
};
// clang-format on

// Colours of the standard 16-colour palette.
QRgb PaletteColour(char c)
{
    switch (c) {
    case 'k': return qRgb(0, 0, 0);
    case 'r': return qRgb(255, 0, 0);
    case 'b': return qRgb(0, 0, 255);
    case 'g': return qRgb(128, 128, 128);
    default: return qRgb(255, 255, 255);
    }
}

}  // namespace

QImage IconPicture(int size)
{
    const char* const* rows = size >= 32 ? kIcon32 : kIcon16;
    const int n = size >= 32 ? 32 : 16;
    QImage image(n, n, QImage::Format_RGB32);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) image.setPixel(x, y, PaletteColour(rows[y][x]));
    return image;
}

namespace {

// The window icon: the two 16-colour pictures, and for docks and task
// switchers the larger renderings of the SVG, each PNG read only when a
// size asks for it. Read at once, their decoding cost the start a tenth of
// its processor time before the first pixel. The toolkit asks for them
// when it hands the window's icon to the display, which keeps them; kept
// here too, they held some 340 KB for the rest of the run.
class WindowIconEngine : public QIconEngine {
public:
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int wanted = std::max(size.width(), size.height());
        int best = kSizes[std::size(kSizes) - 1];
        for (int s : kSizes) {
            if (s >= wanted) {
                best = s;
                break;
            }
        }
        const QPixmap picture = Picture(best);
        if (best == wanted || size.isEmpty()) return picture;
        return picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int s : kSizes) sizes.append(QSize(s, s));
        return sizes;
    }
    QIconEngine* clone() const override { return new WindowIconEngine(*this); }
    QString key() const override { return QStringLiteral("tovela-window"); }

private:
    static constexpr int kSizes[] = {16, 32, 48, 64, 128, 256};

    QPixmap Picture(int size)
    {
        if (size > 32) return QPixmap(QStringLiteral(":/icons/tovela-%1.png").arg(size));
        QPixmap& p = m_pictures[size];
        if (p.isNull()) p = QPixmap::fromImage(IconPicture(size));
        return p;
    }
    std::map<int, QPixmap> m_pictures;
};

}  // namespace

void RegisterResources()
{
    RegisterIconResource(IDR_MAINFRAME, QIcon(new WindowIconEngine));
    RegisterStringResource(IDS_ABOUTBOX, "Tovelaについて(&A)...");
}
