#pragma once

#include "app/Program.h"
#include "media/Beep.h"
#include "media/SdlAudio.h"
#include "ui/Clock.h"
#include "ui/Dialogs.h"

#include <QApplication>

// The window system's bell: what the input box sounds when it refuses a key.
class ToolkitBeeper : public Beeper {
public:
    void beep() override;
};

// The system's clock; each seed is its time in its finest unit.
class SystemClock : public Clock {
public:
    QDateTime now() const override;
    quint32 seed() override;
};

// The program's services on a desktop: SDL's sound devices, Qt's dialogs,
// the sound theme's beep and the system's clock.
class DesktopServices {
public:
    ToolkitBeeper bell;
    QtDialogs dialogs{bell};
    CanberraBeeper beeper{&QApplication::beep};
    SystemClock clock;
    SdlAudioSystem sdl;

    Services services();
};
