#include "ui/RecFile.h"

#include "media/SoundPlayer.h"
#include "store/Dictionary.h"
#include "store/Failure.h"
#include "store/Folders.h"
#include "ui/Dialogs.h"
#include "ui/Fit.h"
#include "ui/Handler.h"
#include "ui/WindowGeometry.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTimer>
#include <cmath>

namespace {

const QString readyCaption = QStringLiteral("Нажми и держи!");
const QString recordingCaption = QStringLiteral("Идет запись!");
const QString silenceText = QStringLiteral("Микрофон ничего не записал! Проверь его.");
const QString unheardText = QStringLiteral("Звук не слышен: нет устройства вывода.");

QString faultText(TakeFault fault)
{
    switch (fault) {
    case TakeFault::Clipped:
        return QStringLiteral("Слишком громко — запиши ещё раз.");
    case TakeFault::TooQuiet:
        return QStringLiteral("Очень тихо — говори ближе к микрофону.");
    case TakeFault::CutAtEnd:
        return QStringLiteral("Конец слова обрезан — отпускай кнопку позже.");
    case TakeFault::None:
        break;
    }
    return {};
}

// Enter or Return on a focused button clicks it. No button is ever the
// dialog's default, so Enter elsewhere does nothing.
class EnterButton : public QPushButton {
public:
    EnterButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
    {
        setAutoDefault(false);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

QKeyEvent asSpace(const QKeyEvent* event)
{
    return QKeyEvent(event->type(), Qt::Key_Space, Qt::NoModifier, " ", event->isAutoRepeat());
}

} // namespace

// --- TRecButton ---------------------------------------------------------------

// A double click reaches mousePressEvent through QWidget's default handler,
// so it counts as one more press.
void TRecButton::mousePressEvent(QMouseEvent* event)
{
    QPushButton::mousePressEvent(event);
    if (onMouseDown)
        onMouseDown(event);
}

void TRecButton::mouseReleaseEvent(QMouseEvent* event)
{
    QPushButton::mouseReleaseEvent(event);
    if (onMouseUp)
        onMouseUp(event);
}

void TRecButton::keyPressEvent(QKeyEvent* event)
{
    if (!takesKey || !takesKey(event)) {
        QPushButton::keyPressEvent(event);
        return;
    }
    QKeyEvent space = asSpace(event);
    QPushButton::keyPressEvent(&space);
    if (onKeyDown)
        onKeyDown(event);
}

void TRecButton::keyReleaseEvent(QKeyEvent* event)
{
    if (takesKey && takesKey(event)) {
        QKeyEvent space = asSpace(event);
        QPushButton::keyReleaseEvent(&space);
    } else {
        QPushButton::keyReleaseEvent(event);
    }
    if (onKeyUp)
        onKeyUp(event);
}

// --- TRecForm -----------------------------------------------------------------

TRecForm::TRecForm(AudioDevice& audio, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      Label1(new QLabel("Удерживая кнопку произнеси создаваемый термин.", this)),
      RecButton(new TRecButton(readyCaption, this)), OKButton(new EnterButton("Сохранить", this)),
      NoButton(new EnterButton("Не сохранять", this)), SilenceLabel(new QLabel(silenceText, this)),
      HintLabel(new QLabel(this)), LevelMeter(new QProgressBar(this)),
      MP(new SoundPlayer(audio, this)), dialogs_(dialogs), levelTimer_(new QTimer(this))
{
    setObjectName("RecForm");
    setWindowTitle("Запись");
    setFixedSize(308, 105);
    move(306, 275);

    Label1->setObjectName("Label1");
    Label1->move(18, 8);
    Label1->adjustSize();

    RecButton->setObjectName("RecButton");
    RecButton->setGeometry(52, 32, 185, 25);
    RecButton->setAutoDefault(false);
    RecButton->setAccessibleDescription(Label1->text());
    OKButton->setObjectName("OKButton");
    OKButton->setGeometry(52, 64, 81, 25);
    OKButton->setEnabled(false);
    NoButton->setObjectName("NoButton");
    NoButton->setGeometry(156, 64, 81, 25);
    NoButton->setEnabled(false);
    // Under the buttons, in the window's bottom margin.
    SilenceLabel->setObjectName("SilenceLabel");
    SilenceLabel->move(18, 89);
    SilenceLabel->adjustSize();
    SilenceLabel->hide();
    HintLabel->setObjectName("HintLabel");
    HintLabel->move(18, 89);
    HintLabel->hide();
    // A slim bar in the same margin, as wide as the record button.
    LevelMeter->setObjectName("LevelMeter");
    LevelMeter->setGeometry(52, 93, 185, 6);
    LevelMeter->setRange(0, 100);
    LevelMeter->setTextVisible(false);
    LevelMeter->setFocusPolicy(Qt::NoFocus);
    LevelMeter->hide();
    levelTimer_->setInterval(50);
    connect(levelTimer_, &QTimer::timeout, this, [this] { ShowLevel(); });
    MP->setObjectName("MP");
    fitTexts();

    RecButton->onMouseDown = [this](QMouseEvent*) {
        runHandler(dialogs_, [this] { RecButtonMouseDown(); });
    };
    RecButton->onMouseUp = [this](QMouseEvent* event) {
        // Qt sends a release to the widget that got the press, wherever it
        // happens. The left button holds the mouse on the button while it is
        // down; another one counts only when released over the button.
        if (event->button() == Qt::LeftButton ||
            RecButton->rect().contains(event->position().toPoint()))
            runHandler(dialogs_, [this] { RecButtonMouseUp(); });
    };
    RecButton->takesKey = [this](const QKeyEvent* event) { return takesKey(event); };
    RecButton->onKeyDown = [this](QKeyEvent*) {
        runHandler(dialogs_, [this] { RecButtonKeyDown(); });
    };
    RecButton->onKeyUp = [this](QKeyEvent* event) {
        // X11 sends a release and a press for every repeat of a held key.
        if (!event->isAutoRepeat() && RecButton->text() == recordingCaption)
            runHandler(dialogs_, [this] { RecButtonKeyUp(); });
    };
    connectHandler(OKButton, &QPushButton::clicked, this, dialogs_, [this] { OKButtonClick(); });
    connectHandler(NoButton, &QPushButton::clicked, this, dialogs_, [this] { NoButtonClick(); });

    RecButton->setFocus();
}

void TRecForm::fitTexts()
{
    // The layout was drawn for an 11-pixel font; with a larger system font the
    // texts would be cut, so the controls and the window grow to hold them.
    sizeToText(Label1);
    sizeToText(SilenceLabel);
    // Wide enough for the longest of its lines.
    int hintWidth = 0;
    for (TakeFault fault : {TakeFault::Clipped, TakeFault::TooQuiet, TakeFault::CutAtEnd}) {
        HintLabel->setText(faultText(fault));
        sizeToText(HintLabel);
        hintWidth = std::max(hintWidth, HintLabel->width());
    }
    HintLabel->setText(unheardText);
    sizeToText(HintLabel);
    HintLabel->resize(std::max(hintWidth, HintLabel->width()), HintLabel->height());
    growToTexts(RecButton, {readyCaption, recordingCaption});
    growToTexts(OKButton);
    growToTexts(NoButton);
    keepBelow(RecButton, Label1, 6);
    keepBelow(OKButton, RecButton, 7);
    NoButton->move(NoButton->x(), OKButton->y());
    keepRightOf(NoButton, OKButton, 23);
    // The message and the meter share the margin under the buttons, one at a time.
    keepBelow(SilenceLabel, OKButton, 0);
    keepBelow(HintLabel, OKButton, 0);
    keepBelow(LevelMeter, OKButton, 4);
    const QSize held = sizeToHold(*this, {308, 105}, 16);
    const QRect lines = SilenceLabel->geometry() | HintLabel->geometry();
    setFixedSize(std::max(held.width(), lines.right() + 18),
                 std::max(held.height(), lines.bottom() + 3));
}

void TRecForm::Execute()
{
    placeOnScreen(this, pos());
    // A missing template is reported, and the window is shown all the same.
    runHandler(dialogs_, [this] { FormShow(); });
    dialogs_.runModal(*this);
}

void TRecForm::FormShow()
{
    Reset();
}

void TRecForm::Reset()
{
    SilenceLabel->hide();
    HintLabel->hide();
    hideLevel();
    EnterFolder(HomeDir);
    MP->close();
    MP->setFileName(Dictionary::templateName);
    MP->open();
    MP->play(true);
    showHint(false);
    // The microphone is listening before the press, so that the take holds
    // the speech from the press on.
    MP->prepareRecording();
}

bool TRecForm::isNavigationKey(const QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        return false;
    }
}

bool TRecForm::takesKey(const QKeyEvent* event) const
{
    if (isNavigationKey(event))
        return false;
    // Without a template nothing can be recorded; Esc then goes to reject,
    // the way out of this borderless window.
    if (event->key() == Qt::Key_Escape && !MP->isOpen())
        return false;
    return true;
}

void TRecForm::startRecording()
{
    SilenceLabel->hide();
    HintLabel->hide();
    RecButton->setText(recordingCaption);
    MP->record();
    if (!levelTimer_->isActive()) {
        LevelMeter->setValue(0);
        LevelMeter->show();
        levelTimer_->start();
    }
}

void TRecForm::ShowLevel()
{
    if (!MP->isRecording())
        return;
    // 60 dB of range, the bar full at full scale; it falls back slowly, as
    // a level meter's does, so that a word stays in sight.
    const float peak = MP->takePeak();
    const double decibels = peak > 0 ? 20 * std::log10(peak) : -100;
    const int level = std::clamp(int(std::lround((decibels + 60) * 100 / 60)), 0, 100);
    LevelMeter->setValue(std::max(level, LevelMeter->value() - 5));
}

void TRecForm::showHint(bool afterTake)
{
    // The take can be saved whatever the line says; nothing in it is changed.
    QString text;
    if (afterTake && !MP->recordedNothing())
        text = faultText(MP->takeFault());
    if (text.isEmpty() && !SilenceLabel->isVisible() && MP->outputMissing())
        text = unheardText;
    HintLabel->setText(text);
    HintLabel->setVisible(!text.isEmpty());
}

void TRecForm::hideLevel()
{
    levelTimer_->stop();
    LevelMeter->hide();
}

void TRecForm::RecButtonMouseDown()
{
    startRecording();
}

void TRecForm::RecButtonKeyDown()
{
    startRecording();
}

void TRecForm::playOn()
{
    if (MP->position() == MP->length())
        MP->seekToStart();
    MP->play(false);
}

bool TRecForm::targetIsPlain() const
{
    return IsPlainFileName(TargetName);
}

void TRecForm::stopAndPlayBack()
{
    // The first play ends the recording; the second goes on from where the
    // first has got to, under the name the save will use.
    const bool wasRecording = MP->isRecording();
    hideLevel();
    playOn();
    if (wasRecording) {
        SilenceLabel->setVisible(MP->recordedNothing());
        showHint(true);
    }
    if (targetIsPlain())
        MP->setFileName(DictDir + '/' + TargetName);
    playOn();
    setTakeMade(true);
    RecButton->setText(readyCaption);
}

void TRecForm::setTakeMade(bool made)
{
    OKButton->setEnabled(made);
    NoButton->setEnabled(made);
    RecButton->setEnabled(!made);
}

void TRecForm::RecButtonMouseUp()
{
    stopAndPlayBack();
    // Qt has moved the focus on from the disabled button.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
}

void TRecForm::RecButtonKeyUp()
{
    stopAndPlayBack();
    OKButton->setFocus();
}

void TRecForm::OKButtonClick()
{
    // The term is typed by the user; one that cannot be a file name gets no
    // sound file rather than a path.
    if (targetIsPlain()) {
        MP->setFileName(DictDir + '/' + TargetName);
        // A failed save is reported, and the window closes all the same.
        runHandler(dialogs_, [this] {
            // A term named like the template, in a dictionary kept in HomeDir.
            if (SameEntry(MP->fileName(), HomeDir + '/' + Dictionary::templateName))
                throw Failure(QString("Cannot save sound file %1: It is the recording template")
                                  .arg(MP->fileName()));
            MP->save();
            RemoveOtherForms(MP->fileName());
        });
    }
    setTakeMade(false);
    RecButton->setFocus();
    // A showing that began with a take already made has had the microphone
    // ready all along.
    MP->endRecording();
    accept();
}

void TRecForm::NoButtonClick()
{
    Reset();
    setTakeMade(false);
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
}

void TRecForm::leave()
{
    // A take cut short by a close request is not kept, and the microphone
    // goes off with the window; the button is up again for the next showing.
    if (MP->isRecording()) {
        RecButton->setDown(false);
        RecButton->setText(readyCaption);
    }
    hideLevel();
    MP->endRecording();
    QDialog::done(Rejected);
}

void TRecForm::closeEvent(QCloseEvent* event)
{
    event->accept();
    leave();
}

void TRecForm::reject()
{
    // Esc closes nothing here but for the way out without a template.
    if (!MP->isOpen())
        leave();
}
