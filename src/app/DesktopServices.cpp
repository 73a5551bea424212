#include "app/DesktopServices.h"

#include "media/SdlAudio.h"

#include <QApplication>

void ToolkitBeeper::beep()
{
    QApplication::beep();
}

Services DesktopServices::services()
{
    return {
        .makeAudio = [] { return std::make_unique<SdlAudio>(); },
        .dialogs = dialogs,
        .beeper = beeper,
    };
}
