#pragma once

#include <QDialog>

class AudioDevice;
// The push-to-talk recorder that makes a term's sound file.
class TRecForm : public QDialog {
    Q_OBJECT
public:
    explicit TRecForm(AudioDevice& audio, QWidget* parent = nullptr);

    // Set by the caller before each showing.
    QString HomeDir;
    QString DictDir;
    QString TargetName; // term + ".wav"

    // Plays the template (FormShow), then shows the window modally until the
    // take is saved or the window system closes it.
    void Execute();
};

extern TRecForm* RecForm;
