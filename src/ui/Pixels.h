#pragma once

#include <QPixmap>
#include <QString>

// A square picture of size × size pixels from a resource of raw 8-bit RGBA
// (straight alpha, rows top down), as scripts/icons writes them; a null pixmap
// when the resource is missing or not that size. Qt's image reader would load
// every image-format plugin there is before it decoded a PNG: the program's
// own pictures at start-up need no decoder at all.
QPixmap rawPixmap(const QString& resource, int size);
