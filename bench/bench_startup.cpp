// Start-up as the user sees it: from exec until the main window is painted, and
// the peak resident memory a second later, beside two floors started the same
// way in the same run: a main window, empty, and one showing a label (which
// starts the font system). The floors are programs of their own that link Qt
// Widgets alone (floor_window and floor_label, beside this one), so they pay
// for none of the libraries the program links. Each run is a new process;
// figures are medians, and each ratio is the median of the rounds' own ratios.
// Run it on an X server (scripts/bench starts Xvfb); without a DISPLAY it
// falls back to Qt's offscreen platform.
#include "support/FirstPaint.h"
#include "support/Measure.h"

#include "app/Application.h"
#include "app/DesktopServices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QWidget>
#include <cstdio>
#include <tuple>
#include <utility>
#include <vector>

namespace {

int child(int argc, char** argv)
{
    FirstPaint firstPaint;
    DesktopServices desktop;
    const Services services = desktop.services();
    Application app(argc, argv, services.dialogs);
    Program program(services);
    program.start();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            window->installEventFilter(&firstPaint);
    }
    return app.exec();
}

struct Start {
    double ms = 0; // exec to the first paint
    double mb = 0; // peak resident set a second later
};

// Runs program (with args) once.
Start startOnce(const QString& program, const QStringList& args)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(program, args);
    while (!process.canReadLine() && process.waitForReadyRead(30000)) {
    }
    const double ms = timer.nsecsElapsed() / 1e6;
    process.waitForFinished(30000);
    // "painted", then the peak resident set.
    return {ms, process.readAllStandardOutput().split('\n').value(1).toDouble()};
}

// The median over the rounds of each round's figure over its floor: a slow
// moment of the machine, which slows the runs of one round alike, cancels out
// of the ratio.
double medianRatio(const std::vector<double>& figures, const std::vector<double>& floors)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < figures.size() && i < floors.size(); ++i) {
        if (floors[i] > 0)
            ratios.push_back(figures[i] / floors[i]);
    }
    return median(std::move(ratios));
}

void reportRatio(const char* what, double figure, const char* unit, const char* floorName,
                 double floor, double ratio)
{
    std::printf("| %-44s | %9.2f %s | %-36s | %9.2f %s | %5.2fx |\n", what, figure, unit, floorName,
                floor, unit, ratio);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && QByteArray(argv[1]) == "orfelik")
        return child(argc, argv);

    const QString self = QString::fromLocal8Bit(argv[0]);
    const QString folder = QFileInfo(self).absolutePath();
    const std::pair<QString, QStringList> programs[] = {
        {folder + "/floor_window", {}}, {folder + "/floor_label", {}}, {self, {"orfelik"}}};
    const int runs = 18;
    for (const auto& [program, args] : programs) // warm the file cache
        startOnce(program, args);
    // Interleaved, so that a slow moment of the machine hits all three alike.
    // A process started right after another has ended starts its toolkit some
    // 10 ms faster or slower depending on which one that was, so the order
    // changes every round: over each six rounds every kind of run follows
    // each of the other two kinds three times.
    std::vector<double> bareMs, textMs, programMs, bareMb, textMb, programMb;
    const std::tuple<std::vector<double>*, std::vector<double>*> figures[] = {
        {&bareMs, &bareMb}, {&textMs, &textMb}, {&programMs, &programMb}};
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}};
    for (int i = 0; i < runs; ++i) {
        for (int kind : orders[i % 6]) {
            const auto& [ms, mb] = figures[kind];
            const Start start = startOnce(programs[kind].first, programs[kind].second);
            ms->push_back(start.ms);
            mb->push_back(start.mb);
        }
    }
    // Medians of the figures; the ratios are the medians of each round's own.
    reportHeader();
    for (auto [floorName, floorMs] : {std::pair{"a main window, Qt Widgets alone", &bareMs},
                                      std::pair{"the same with a label", &textMs}})
        reportRatio("exec to the painted main window", median(programMs), "ms", floorName,
                    median(*floorMs), medianRatio(programMs, *floorMs));
    for (auto [floorName, floorMb] : {std::pair{"a main window, Qt Widgets alone", &bareMb},
                                      std::pair{"the same with a label", &textMb}})
        reportRatio("peak memory 1 s after the first paint", median(programMb), "MB", floorName,
                    median(*floorMb), medianRatio(programMb, *floorMb));
    return 0;
}
