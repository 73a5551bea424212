#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

class QWidget;

// Outer sizes and places of top-level windows, the window manager's frame
// included, and the window states the program takes back.

// The frame the window manager puts (or will put) around window: what the
// window system reports once the window is mapped; before its first mapping,
// on X11, the manager is asked for it (_NET_REQUEST_FRAME_EXTENTS), so a
// window gets its outer size right when it first appears. No frame where
// nothing is known (no window manager, offscreen).
QMargins frameMargins(const QWidget* window);

// Calls refit once the window manager has put its frame around window, where
// the manager tells a frame only once a window shows (fluxbox 1.3.7 of
// Debian 12, which leaves the request for it unanswered), and again, for two
// seconds, whenever the frame it draws or the place it gives the window
// changes (that of Debian 13 answers the request with another frame than it
// draws): the outer size and place window was given for its first showing
// counted no frame or the wrong one, and refit sets them again, now that
// frameMargins knows it. Does nothing where the frame was known ahead and a
// first showing is over, or where there is none.
void refitOnceFramed(QWidget* window, std::function<void()> refit);

// The client size that gives window the outer size outer.
QSize clientSizeFor(const QWidget* window, QSize outer);

// The client size for a window drawn at the outer size drawn: each side
// still at its drawn length becomes an outer one (less the frame); a side its
// contents made longer keeps the length they need.
QSize clientSizeForDrawn(const QWidget* window, QSize drawn);

// Fixes window's size as clientSizeForDrawn gives it, for the frame the
// window manager gives a window of fixed size.
void fixDrawnSize(QWidget* window, QSize drawn);

// Fixes window's client size (equal minimum and maximum, which window
// managers take as "no resize, no maximize").
void fixClientSize(QWidget* window, QSize client);

// Lets window be resized again, by the program too.
void unfixSize(QWidget* window);

// Where a frame rectangle goes to lie inside available: moved in as little as
// it can; one larger than available keeps its top or left edge on available's.
QPoint keptInside(const QRect& frame, const QRect& available);

// Moves window's frame to topLeft, kept inside the available area of its screen.
void placeOnScreen(QWidget* window, QPoint topLeft);

// Moves window so that its frame's top left corner is at topLeft.
void moveOuter(QWidget* window, QPoint topLeft);

// Where the frame of the shown window has its top left corner on the screen,
// as the window system has it now (on X11 asked of the server, not taken from
// Qt's last notice of a move, which may be out of date).
QPoint outerPlace(const QWidget* window);

// Takes back a maximized or full-screen state the window manager gave window
// although the program never asks for one; the window gets its own size back.
// On X11 it waits a moment for the manager to have done so, so that the frame
// read afterwards is the normal one. True when there was such a state.
bool restoreNormalState(QWidget* window);

// Asks for the client height alone, leaving the place and the width to the
// window manager (which restores them after a maximized state, although Qt
// has not yet heard of them).
void setClientHeightOnly(QWidget* window, int height);
