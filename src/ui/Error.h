#pragma once

#include <QDialog>
#include <QPoint>
#include <optional>

class Dialogs;
class QLabel;
class QPushButton;

// The reminder window: shows the correct spelling of a word during a test.
class TFormError : public QDialog {
    Q_OBJECT
public:
    explicit TFormError(Dialogs& dialogs, QWidget* parent = nullptr);

    // Shows term modally, the window's width fitted to it.
    void Remind(const QString& term);

    QLabel* LabelError;
    QPushButton* ButtonError;

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Steps 2 to 4 of the width rule and the word's size, for the term shown.
    void fitWidth();
    // The outer width, frame included.
    int outerWidth() const;
    void setOuterWidth(int width);
    // Grows the button, the word and the window for a large system font.
    void fitTexts();
    int clientHeight() const;
    int buttonTextSize() const;
    // Puts the button in the middle of the width.
    void placeButton();
    // Centred at the first showing, where it was last at the later ones.
    void place();
    // Sizes the word so it fits the width.
    void fitWord();

    Dialogs& dialogs_;
    // Where the frame's top left corner was when the window was last hidden.
    std::optional<QPoint> lastPlace_;
};
