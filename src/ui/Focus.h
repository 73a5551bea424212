#pragma once

class QPainter;
class QRect;
class QWidget;

// Draws the style's keyboard focus mark on rect of widget. Flat controls
// (the toolbar's glyph buttons, a list without a current item) draw none of
// their own, and styles show it only after a Tab; these show it whenever the
// control has the focus, so a keyboard user sees where a key goes.
void drawFocusMark(const QWidget& widget, QPainter& painter, const QRect& rect);
