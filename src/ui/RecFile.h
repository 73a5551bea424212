#pragma once

#include <QDialog>
#include <QPushButton>
#include <functional>

class Dialogs;
class AudioDevice;
class SoundPlayer;
class QLabel;
class QProgressBar;
class QTimer;
class QKeyEvent;
class QMouseEvent;

// The record button: hands its mouse and key events to the recorder window
// after its own handling. A key the window takes acts on the button as the
// space bar, so the button looks pressed while the key is held.
class TRecButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

    std::function<void(QMouseEvent*)> onMouseDown;
    std::function<void(QMouseEvent*)> onMouseUp;
    // Whether the window takes the key; one it does not keeps its usual meaning.
    std::function<bool(const QKeyEvent*)> takesKey;
    // Only for keys taken.
    std::function<void(QKeyEvent*)> onKeyDown;
    // For every key release.
    std::function<void(QKeyEvent*)> onKeyUp;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};

// The push-to-talk recorder that makes a term's sound file.
class TRecForm : public QDialog {
    Q_OBJECT
public:
    TRecForm(AudioDevice& audio, Dialogs& dialogs, QWidget* parent = nullptr);

    // Set by the caller before each showing.
    QString HomeDir;
    QString DictDir;
    QString TargetName; // term + ".wav"

    // Plays the template (FormShow), then shows the window modally until the
    // take is saved or the window system closes it.
    void Execute();

    QLabel* Label1;
    TRecButton* RecButton;
    QPushButton* OKButton;
    QPushButton* NoButton;
    // Says after a take that the microphone gave nothing; hidden otherwise.
    QLabel* SilenceLabel;
    // In the same place: after a take, what is wrong with it; otherwise that
    // the sound cannot be heard, when nothing plays for want of an output.
    QLabel* HintLabel;
    // The microphone's level while a take records; hidden otherwise.
    QProgressBar* LevelMeter;
    SoundPlayer* MP;

    void FormShow();
    void RecButtonMouseDown();
    void RecButtonMouseUp();
    void RecButtonKeyDown();
    void RecButtonKeyUp();
    void OKButtonClick();
    void NoButtonClick();
    // Shows the loudest of what the microphone gave since the last call; run
    // by a timer while a take records.
    void ShowLevel();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void fitTexts();
    // Closes the template, opens it afresh, plays it to its end and gets the
    // microphone ready for a take.
    void Reset();
    void startRecording();
    // Stops the take and plays the template with it from the start.
    void stopAndPlayBack();
    // The window's two states: ready for a take, when only the record button
    // works, or a take made, to be saved or not.
    void setTakeMade(bool made);
    // Plays from the position; at the end (as while recording) from the start.
    void playOn();
    // Whether TargetName may name a file in DictDir.
    bool targetIsPlain() const;
    // Ends the showing without saving; the way out while no template is open.
    void leave();

    void hideLevel();
    // The line under the buttons after a take, or after the template played.
    void showHint(bool afterTake);

    Dialogs& dialogs_;
    QTimer* levelTimer_;

    static bool isNavigationKey(const QKeyEvent* event);
    bool takesKey(const QKeyEvent* event) const;
};
