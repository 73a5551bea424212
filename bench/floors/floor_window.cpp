// The floors of bench_startup, each a program of its own that links Qt
// Widgets and nothing else: a main window, empty (floor_window) or showing a
// label (floor_label, which starts the font system), started and measured the
// way bench_startup measures the program.
#include "support/FirstPaint.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    FirstPaint firstPaint;
    QMainWindow window;
#ifdef FLOOR_LABEL
    window.setCentralWidget(new QLabel("Орфелик"));
#endif
    window.resize(342, 76);
    window.installEventFilter(&firstPaint);
    window.show();
    return app.exec();
}
