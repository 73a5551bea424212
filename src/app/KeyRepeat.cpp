#include "app/KeyRepeat.h"

#include <QGuiApplication>

// After Qt: Xlib's macros (Bool, None, KeyPress) would clash with Qt's names.
#include <X11/XKBlib.h>

void makeKeyRepeatsDetectable()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display())
        return;
    // The setting belongs to this client's connection, the one Qt reads.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(x11->display(), True, &supported);
}
