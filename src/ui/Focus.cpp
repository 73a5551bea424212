/*
 * Draws the focus rectangle through the widget's own style, with the focus state flags forced on,
 * since initFrom copies only the state the widget really has.
 */
#include "ui/Focus.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QWidget>

void drawFocusMark(const QWidget& widget, QPainter& painter, const QRect& rect)
{
    QStyleOptionFocusRect option;
    option.initFrom(&widget);
    option.rect = rect;
    option.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
    option.backgroundColor = widget.palette().color(widget.backgroundRole());
    widget.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, &widget);
}
