#pragma once

// Makes Qt's Wayland platform frame the program's windows with the program's
// own decoration (WaylandDecoration), unless the user chose a decoration
// (QT_WAYLAND_DECORATION), the Qt the program runs with is not the one it was
// built for, or the program was built without it. Must run before the
// application object is made.
void useProgramDecorationOnWayland();
