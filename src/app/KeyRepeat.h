#pragma once

// On X11 a held key repeats as a release and a press each time, and Qt tells
// such a release from a real one only when the press has already arrived: on
// a busy machine a held key then seems let go. This asks the X server to send
// repeats as presses alone, so that a release always means the key is up.
// Elsewhere (Wayland, offscreen) repeats are flagged reliably and this does
// nothing.
void makeKeyRepeatsDetectable();
