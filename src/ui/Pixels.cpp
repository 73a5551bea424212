/*
 * Wraps the raw pixel bytes of a resource as an image and makes a pixmap from it.
 */
#include "ui/Pixels.h"

#include <QImage>
#include <QResource>

QPixmap rawPixmap(const QString& resource, int size)
{
    const QByteArray pixels = QResource(resource).uncompressedData();
    if (pixels.size() != qsizetype(size) * size * 4)
        return {};
    // The image only borrows the bytes, so pixels must outlive it.
    return QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(pixels.constData()), size, size,
                                     size * 4, QImage::Format_RGBA8888));
}
