#pragma once

#include <QSize>
#include <QStringList>

class QLabel;
class QPushButton;
class QWidget;

// The windows were drawn for an 11-pixel font. With a larger system font their
// texts need more room: these grow a control or a window to give it, and never
// make one smaller than it was drawn.

// The size button needs to show text whole, the style's margins included.
QSize sizeForText(const QPushButton& button, const QString& text);
// Grows button so that each of texts (its own text when none) shows whole.
void growToTexts(QPushButton* button, const QStringList& texts = {});
// Sizes a one-line label to its text; grows a word-wrapped one in height.
void sizeToText(QLabel* label);
// Moves control down, if need be, so it starts gap pixels below above.
void keepBelow(QWidget* control, const QWidget* above, int gap);
// Moves control right, if need be, so it starts gap pixels after left.
void keepRightOf(QWidget* control, const QWidget* left, int gap);
// The least client size, not below drawn, that holds every child of window
// with margin pixels to its right and below it.
QSize sizeToHold(const QWidget& window, QSize drawn, int margin);
