#pragma once

class QString;
class QWidget;

// The program's name, as its main window's caption shows it.
QString programName();

// Places a top-level window in the middle of the screen it is on.
void centreOnScreen(QWidget* window);

// Makes a modal window transient for the program's main window (its one
// QMainWindow), before it shows. Window managers then keep it above the main
// window, and those that offer to minimize it anyway (openbox) minimize the
// main window with it and bring both back together, so that a modal window
// is never left out of sight with the main window waiting for it.
void keepWithMainWindow(QWidget* window);
