/*
 * Bundles references to its own members and a device maker that captures this, so the
 * DesktopServices object must outlive the Services it returns.
 */
#include "app/DesktopServices.h"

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
    // Narrowing keeps the low 32 bits, which change fastest.
    return quint32(std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

Services DesktopServices::services()
{
    return {
        .makeAudio = [this] { return std::make_unique<SdlAudio>(sdl); },
        .dialogs = dialogs,
        .beeper = beeper,
        .clock = clock,
    };
}
