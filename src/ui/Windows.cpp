#include "ui/Windows.h"

#include "ui/WindowGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QString programName()
{
    return QStringLiteral("Орфелик");
}

void centreOnScreen(QWidget* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame is the window manager's, asked for before the window is shown.
    QRect frame(QPoint(), window->size().grownBy(frameMargins(window)));
    frame.moveCenter(screen->availableGeometry().center());
    moveOuter(window, keptInside(frame, screen->availableGeometry()));
}
