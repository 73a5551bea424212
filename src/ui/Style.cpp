/*
 * Paints the two toolbar extension icons as vector paths and leaves other icons to the base style.
 */
#include "ui/Style.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QWidget>

namespace {

// Two chevrons pointing right (or down), in the text colour, at the 8×16 (or
// 16×8) logical size the style's own picture has, for the given pixel ratio.
QPixmap chevrons(bool horizontal, qreal ratio, const QColor& color)
{
    const QSize size = horizontal ? QSize(8, 16) : QSize(16, 8);
    QPixmap pixmap(size * ratio);
    // Set before the painter opens, so drawing stays in logical units: at ratio 2 the 8×16 picture
    // has 16×32 device pixels.
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The path points right; this maps (x, y) to (16 - y, x), so the tip (4, 8) lands on (8, 4),
    // pointing down.
    if (!horizontal) {
        painter.translate(16, 0);
        painter.rotate(90);
    }
    QPainterPath path;
    for (int x : {1, 4}) {
        path.moveTo(x, 5);
        path.lineTo(x + 3, 8);
        path.lineTo(x, 11);
    }
    painter.setPen(QPen(color, 1.2));
    painter.drawPath(path);
    return pixmap;
}

} // namespace

QIcon ProgramStyle::standardIcon(StandardPixmap icon, const QStyleOption* option,
                                 const QWidget* widget) const
{
    if (icon != SP_ToolBarHorizontalExtensionButton && icon != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(icon, option, widget);
    // Without a widget the colour comes from the style's standard palette.
    const QColor color =
        (widget ? widget->palette() : standardPalette()).color(QPalette::ButtonText);
    QIcon chevron;
    for (qreal ratio : {1.0, 2.0})
        chevron.addPixmap(chevrons(icon == SP_ToolBarHorizontalExtensionButton, ratio, color));
    return chevron;
}
