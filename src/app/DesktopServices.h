#pragma once

#include "app/Program.h"
#include "media/Beep.h"
#include "ui/Dialogs.h"

#include <QApplication>

// The program's services on a desktop: SDL's sound devices, Qt's dialogs and
// the sound theme's beep.
class DesktopServices {
public:
    QtDialogs dialogs;
    CanberraBeeper beeper{&QApplication::beep};

    Services services();
};
