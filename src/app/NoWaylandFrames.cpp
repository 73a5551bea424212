#include "app/WaylandFrames.h"

// Built with a Qt whose private decoration interface the program does not
// know: Qt's own frames stay.
void useProgramDecorationOnWayland() {}
