#include "app/DesktopServices.h"

#include "media/SdlAudio.h"

#include <QApplication>
#include <chrono>

void ToolkitBeeper::beep()
{
    QApplication::beep();
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

quint32 SystemClock::seed()
{
    return quint32(std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

Services DesktopServices::services()
{
    return {
        .makeAudio = [] { return std::make_unique<SdlAudio>(); },
        .dialogs = dialogs,
        .beeper = beeper,
        .clock = clock,
    };
}
