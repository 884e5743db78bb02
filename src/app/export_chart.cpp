/*
 * Encodes a chart bitmap as PNG bytes in memory: its pixels are read as RGB32 rows of width times
 * four bytes, converted to 8-bit RGB and saved.
 */
#include "app/export_chart.h"

#include <QBuffer>
#include <QImage>

std::string EncodePng(const Bitmap& bitmap)
{
    if (bitmap.Width() <= 0 || bitmap.Height() <= 0) return {};
    const QImage image(reinterpret_cast<const uchar*>(bitmap.Bits()), bitmap.Width(), bitmap.Height(),
                       static_cast<qsizetype>(bitmap.Width()) * 4, QImage::Format_RGB32);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.convertToFormat(QImage::Format_RGB888).save(&buffer, "PNG")) return {};
    return bytes.toStdString();
}
