/*
 * Lays out, hit-tests and paints a window's frame. The constructor settles which buttons exist;
 * after that, rectangles are computed afresh from the outer size passed in, so a resize leaves
 * nothing to update. Painting and hit testing share buttonRect, which keeps what is drawn and what
 * reacts to the pointer in step.
 */
#include "app/TitleBar.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

// An active window's frame stands out from the inactive ones behind it.
QColor frameColor(bool active)
{
    return active ? QColor(0x3b, 0x5f, 0x8f) : QColor(0xc4, 0xc4, 0xc4);
}
QColor inkColor(bool active)
{
    return active ? QColor(Qt::white) : QColor(0x50, 0x50, 0x50);
}

void paintGlyph(QPainter& painter, TitleBar::Button button, QRect rect)
{
    const QRect glyph = rect.adjusted(6, 6, -6, -6);
    switch (button) {
    case TitleBar::Button::Minimize:
        painter.drawLine(glyph.bottomLeft(), glyph.bottomRight());
        break;
    case TitleBar::Button::Maximize:
        painter.drawRect(glyph);
        break;
    case TitleBar::Button::Close:
        painter.drawLine(glyph.topLeft(), glyph.bottomRight());
        painter.drawLine(glyph.topRight(), glyph.bottomLeft());
        break;
    }
}

} // namespace

TitleBar::TitleBar(Qt::WindowFlags flags, bool resizable) : resizable_(resizable)
{
    // Buttons stand from left to right in the order appended here; titleRect relies on the first
    // being the leftmost.
    if (flags & Qt::WindowMinimizeButtonHint)
        buttons_.append(Button::Minimize);
    if (flags & Qt::WindowMaximizeButtonHint)
        buttons_.append(Button::Maximize);
    if (flags & Qt::WindowCloseButtonHint)
        buttons_.append(Button::Close);
}

QRect TitleBar::buttonRect(Button button, QSize outer) const
{
    const qsizetype index = buttons_.indexOf(button);
    if (index < 0)
        return {};
    // The last button sits at the right border, the others left of it.
    const qsizetype fromRight = buttons_.size() - 1 - index;
    // With all three buttons, Minimize has index 0 and fromRight 2, so it lies two button-and-gap
    // steps left of Close.
    const int right =
        outer.width() - border - buttonGap - int(fromRight) * (buttonSize + buttonGap);
    return {right - buttonSize, (height - buttonSize) / 2, buttonSize, buttonSize};
}

QRect TitleBar::titleRect(QSize outer) const
{
    const int left = border + 2 * buttonGap;
    const int right = buttons_.isEmpty() ? outer.width() - border - 2 * buttonGap
                                         : buttonRect(buttons_.first(), outer).left() - buttonGap;
    // A window too narrow for its buttons gets a title of zero width, not a negative one.
    return {left, 0, qMax(0, right - left), height};
}

TitleBar::Spot TitleBar::spotAt(QPointF point, QSize outer) const
{
    Spot spot;
    const bool inside =
        point.x() >= 0 && point.y() >= 0 && point.x() < outer.width() && point.y() < outer.height();
    if (!inside)
        return spot;
    // Buttons are tried before edges, so one that reaches into the border strip still takes the
    // click.
    for (const Button button : buttons_) {
        if (QRectF(buttonRect(button, outer)).contains(point)) {
            spot.button = button;
            return spot;
        }
    }
    // Two edges can be set together: a point in the top left corner yields Left and Top. Edges win
    // over the title, so the title's outermost strip resizes.
    if (resizable_) {
        if (point.x() < border)
            spot.edges |= Qt::LeftEdge;
        if (point.x() >= outer.width() - border)
            spot.edges |= Qt::RightEdge;
        if (point.y() < border)
            spot.edges |= Qt::TopEdge;
        if (point.y() >= outer.height() - border)
            spot.edges |= Qt::BottomEdge;
        if (spot.edges)
            return spot;
    }
    spot.title = point.y() < height;
    return spot;
}

void TitleBar::paint(QPainter& painter, QSize outer, const QString& title, bool active,
                     std::optional<Button> pressed) const
{
    painter.save();
    painter.fillRect(QRect(QPoint(), outer), frameColor(active));
    painter.setPen(inkColor(active));
    const QRect text = titleRect(outer);
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(title, Qt::ElideRight, text.width()));
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const Button button : buttons_) {
        const QRect rect = buttonRect(button, outer);
        // An empty optional equals no button, so nothing is darkened then.
        if (pressed == button)
            painter.fillRect(rect, frameColor(active).darker(130));
        // A one-pixel pen outlines a rectangle one pixel beyond its right and bottom, hence the
        // shrinking.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
        paintGlyph(painter, button, rect);
    }
    painter.restore();
}
