#include "ui/Error.h"

#include "store/LineFile.h"
#include "ui/Dialogs.h"
#include "ui/Fit.h"
#include "ui/WindowGeometry.h"
#include "ui/Windows.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <cmath>

namespace {
constexpr int drawnClientHeight = 78;
constexpr int drawnLabelHeight = 24;
constexpr int wordPixelSize = 21;

// Liberation Sans has the letter widths of the font the width rule was made
// for (12 pixels a letter), so a typical word shows at its full size.
QFont wordFont(int pixelSize)
{
    QFont font("Liberation Sans");
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

TFormError::TFormError(Dialogs& dialogs, QWidget* parent)
    : QDialog(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      LabelError(new QLabel(this)), ButtonError(new QPushButton("Хорошо", this)), dialogs_(dialogs)
{
    setObjectName("FormError");
    setWindowTitle("Запомни!!!");
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    resize(95, drawnClientHeight);

    LabelError->setObjectName("LabelError");
    LabelError->setTextFormat(Qt::PlainText); // the term as it is spelt, never markup
    LabelError->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    LabelError->setFont(wordFont(wordPixelSize));
    QPalette red = LabelError->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    LabelError->setPalette(red);

    ButtonError->setObjectName("ButtonError");
    QFont regular = bold;
    regular.setBold(false);
    ButtonError->setFont(regular);
    ButtonError->setGeometry(10, 40, 75, 25);
    ButtonError->setDefault(true);
    fitTexts();
    connect(ButtonError, &QPushButton::clicked, this, &QWidget::close);
}

void TFormError::Remind(const QString& term)
{
    restoreNormalState(this);
    LabelError->setText(term);
    fitWidth();
    dialogs_.runModal(*this);
}

void TFormError::fitWidth()
{
    // Twelve pixels a letter: й and ё of a UTF-8 list may come decomposed.
    setOuterWidth(12 * static_cast<int>(LineFile::composed(LabelError->text()).size()));
    const int least = ButtonError->width() + 10;
    if (outerWidth() < least)
        setOuterWidth(ButtonError->width() + 20);
    placeButton();
    fitWord();
}

void TFormError::placeButton()
{
    // Halves go to the even neighbour, as the default rounding mode does.
    const int half = (ButtonError->width() + 1) / 2; // 38 for the 75-pixel button
    const int left = static_cast<int>(std::nearbyint(outerWidth() * 0.5 - half));
    ButtonError->move(left, ButtonError->y());
}

int TFormError::buttonTextSize() const
{
    return QFontInfo(ButtonError->font()).pixelSize();
}

void TFormError::fitTexts()
{
    // A system font larger than the word's 21 pixels makes the button and
    // the word larger, and the window taller to hold them.
    growToTexts(ButtonError);
    // Measured as the label measures its text.
    const QFontMetrics word(wordFont(std::max(wordPixelSize, buttonTextSize())));
    const int labelHeight =
        std::max(drawnLabelHeight,
                 word.boundingRect(QRect(), Qt::AlignHCenter | Qt::AlignTop, "Жу").height());
    LabelError->resize(width(), labelHeight);
    keepBelow(ButtonError, LabelError, 4);
    resize(width(), clientHeight());
}

int TFormError::clientHeight() const
{
    return std::max(drawnClientHeight, ButtonError->geometry().bottom() + 1 + 13);
}

void TFormError::fitWord()
{
    // The width allows 12 pixels a letter; a word of wider letters shrinks so
    // the learner sees all of it, but never below the button's text. One that
    // does not fit even then widens the window.
    const QString& word = LabelError->text();
    const int least = buttonTextSize();
    QFont font = wordFont(std::max(wordPixelSize, least));
    while (font.pixelSize() > least && QFontMetrics(font).horizontalAdvance(word) > width())
        font.setPixelSize(font.pixelSize() - 1);
    LabelError->setFont(font);
    const int need = QFontMetrics(font).horizontalAdvance(word);
    if (need > width()) {
        setOuterWidth(need + outerWidth() - width());
        placeButton();
    }
}

int TFormError::outerWidth() const
{
    const QMargins frame = frameMargins(this);
    return frame.left() + width() + frame.right();
}

// The size is fixed, so the window manager offers neither resizing nor
// maximizing; only the program changes the width.
void TFormError::setOuterWidth(int width)
{
    fixClientSize(this, {clientSizeFor(this, {width, 0}).width(), clientHeight()});
}

void TFormError::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    place();
    refitOnceFramed(this, [this] {
        fitWidth();
        place();
    });
    ButtonError->setFocus();
}

void TFormError::place()
{
    // Qt makes the window anew at each showing after a close, at the place it
    // last heard of; a notice read while the window manager was still framing
    // the window can leave that at the corner of the screen. So the window
    // goes back to where the window system had it, its left edge and top kept
    // as its width changes, and inside the screen.
    if (lastPlace_)
        placeOnScreen(this, *lastPlace_);
    else
        centreOnScreen(this);
}

void TFormError::setVisible(bool visible)
{
    if (!visible && isVisible())
        lastPlace_ = outerPlace(this);
    QDialog::setVisible(visible);
}

void TFormError::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    LabelError->setGeometry(0, 0, width(), LabelError->height());
}
