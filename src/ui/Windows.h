#pragma once

class QString;
class QWidget;

// The program's name, as its main window's caption shows it.
QString programName();

// Places a top-level window in the middle of the screen it is on.
void centreOnScreen(QWidget* window);
