#include <QImage>
#include <QPixmap>

#include "res/resource.h"
#include "res/version.h"

const char* const kProductName = TOVELA_PRODUCT_NAME;
const char* const kProductVersion = TOVELA_VERSION;
const char* const kCopyright = "Version " TOVELA_VERSION " (C) 2026 Tovela";

namespace {

// Two decay curves under a dotted date marker, in four of the 16 colours.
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

} // namespace

QImage IconPicture(int size)
{
    const char* const* rows = size >= 32 ? kIcon32 : kIcon16;
    const int n = size >= 32 ? 32 : 16;
    QImage image(n, n, QImage::Format_RGB32);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) image.setPixel(x, y, PaletteColour(rows[y][x]));
    return image;
}

void RegisterResources()
{
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(IconPicture(32)));
    icon.addPixmap(QPixmap::fromImage(IconPicture(16)));
    // A dock shows the icon far larger than the template's two pictures.
    for (int size : {48, 64, 128, 256}) icon.addFile(QStringLiteral(":/icons/tovela-%1.png").arg(size), QSize(size, size));
    RegisterIconResource(IDR_MAINFRAME, icon);
    RegisterStringResource(IDS_ABOUTBOX, "Tovelaについて(&A)...");
}
