#pragma once

#include "app/Program.h"
#include "media/Beep.h"
#include "ui/Dialogs.h"

#include <QApplication>

// The window system's bell: what the input box sounds when it refuses a key.
class ToolkitBeeper : public Beeper {
public:
    void beep() override;
};

// The program's services on a desktop: SDL's sound devices, Qt's dialogs and
// the sound theme's beep.
class DesktopServices {
public:
    ToolkitBeeper bell;
    QtDialogs dialogs{bell};
    CanberraBeeper beeper{&QApplication::beep};

    Services services();
};
