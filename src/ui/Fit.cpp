/*
 * Measures text with a control's own style and font, then resizes or moves widgets to make room.
 * The order of calls matters: a control must have its final size before a neighbour is pushed
 * clear of it, and the window is measured last, because each step reads the geometry the previous
 * one left.
 */
#include "ui/Fit.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

QSize sizeForText(const QPushButton& button, const QString& text)
{
    // The margins the style gives a button's text in its size hint, without
    // the least width it also asks there for every button with a text.
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = text;
    const QStyle* style = button.style();
    int margin = style->pixelMetric(QStyle::PM_ButtonMargin, &option, &button) +
                 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &button);
    // An auto-default button can become the default when focused, so room for that indicator is
    // reserved beforehand.
    if (button.isDefault() || button.autoDefault())
        margin += 2 * style->pixelMetric(QStyle::PM_ButtonDefaultIndicator, &option, &button);
    return button.fontMetrics().size(Qt::TextShowMnemonic, text) + QSize(margin, margin);
}

void growToTexts(QPushButton* button, const QStringList& texts)
{
    QSize size = button->size();
    for (const QString& text : texts.isEmpty() ? QStringList{button->text()} : texts)
        size = size.expandedTo(sizeForText(*button, text));
    button->resize(size);
}

void sizeToText(QLabel* label)
{
    if (label->wordWrap())
        label->resize(label->width(),
                      std::max(label->height(), label->heightForWidth(label->width())));
    else
        label->adjustSize();
}

void keepBelow(QWidget* control, const QWidget* above, int gap)
{
    // QRect::bottom() is the last row inside, hence the 1: a widget at y 40, 25 high, has bottom
    // 64, and a gap of 4 gives 69.
    const int top = above->geometry().bottom() + 1 + gap;
    if (control->y() < top)
        control->move(control->x(), top);
}

void keepRightOf(QWidget* control, const QWidget* left, int gap)
{
    const int start = left->geometry().right() + 1 + gap;
    if (control->x() < start)
        control->move(start, control->y());
}

QSize sizeToHold(const QWidget& window, QSize drawn, int margin)
{
    QSize size = drawn;
    for (const QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // isVisibleTo ignores whether the window itself is shown, so this also works before the
        // first show.
        if (child->isWindow() || !child->isVisibleTo(&window))
            continue;
        const QRect area = child->geometry();
        size = size.expandedTo(QSize(area.right() + 1 + margin, area.bottom() + 1 + margin));
    }
    return size;
}
