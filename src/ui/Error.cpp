#include "ui/Error.h"

#include "ui/Dialogs.h"
#include "ui/WindowGeometry.h"
#include "ui/Windows.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <cmath>

TFormError* FormError = nullptr;

namespace {
constexpr int clientHeight = 78;
constexpr int labelHeight = 24;
constexpr int wordPixelSize = 21;
} // namespace

TFormError::TFormError(QWidget* parent)
    : QDialog(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      LabelError(new QLabel(this)), ButtonError(new QPushButton("Хорошо", this))
{
    setObjectName("FormError");
    setWindowTitle("Запомни!!!");
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    resize(95, clientHeight);

    LabelError->setObjectName("LabelError");
    LabelError->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont large = bold;
    large.setPixelSize(wordPixelSize);
    LabelError->setFont(large);
    QPalette red = LabelError->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    LabelError->setPalette(red);

    ButtonError->setObjectName("ButtonError");
    QFont regular = bold;
    regular.setBold(false);
    ButtonError->setFont(regular);
    ButtonError->setGeometry(10, 40, 75, 25);
    ButtonError->setDefault(true);
    connect(ButtonError, &QPushButton::clicked, this, &QWidget::close);
}

void TFormError::Remind(const QString& term)
{
    restoreNormalState(this);
    LabelError->setText(term);
    setOuterWidth(12 * static_cast<int>(term.size()));
    const int least = ButtonError->width() + 10;
    if (outerWidth() < least)
        setOuterWidth(ButtonError->width() + 20);
    // Halves go to the even neighbour, as the default rounding mode does.
    const int left = static_cast<int>(std::nearbyint(outerWidth() * 0.5 - 38));
    ButtonError->move(left, ButtonError->y());
    fitWord();
    dialogs().runModal(*this);
}

void TFormError::fitWord()
{
    // The width allows 12 pixels a letter; wider letters would cut the very
    // word the learner should see, so the letters shrink instead.
    QFont font = LabelError->font();
    font.setPixelSize(wordPixelSize);
    while (font.pixelSize() > 8 &&
           QFontMetrics(font).horizontalAdvance(LabelError->text()) > width())
        font.setPixelSize(font.pixelSize() - 1);
    LabelError->setFont(font);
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
    fixClientSize(this, {clientSizeFor(this, {width, 0}).width(), clientHeight});
}

void TFormError::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred once; later the window keeps its left edge as its width changes.
    if (!placed_) {
        centreOnScreen(this);
        placed_ = true;
    }
    ButtonError->setFocus();
}

void TFormError::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    LabelError->setGeometry(0, 0, width(), labelHeight);
}
