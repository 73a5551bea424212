/*
 * Centres a window by its outer size, frame included, and ties a modal window to the main one
 * through their native handles.
 */
#include "ui/Windows.h"

#include "ui/WindowGeometry.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>
#include <QWindow>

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
    // A frame larger than the available area, once centred, starts outside it; keptInside brings
    // its top left corner back in.
    moveOuter(window, keptInside(frame, screen->availableGeometry()));
}

void keepWithMainWindow(QWidget* window)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top == window || !qobject_cast<QMainWindow*>(top))
            continue;
        // winId creates the native window; until then windowHandle can be null.
        window->winId();
        top->winId();
        window->windowHandle()->setTransientParent(top->windowHandle());
        return;
    }
}
