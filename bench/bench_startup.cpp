// Start-up as the user sees it: from exec until the main window is painted, and
// the peak resident memory a second later, beside two bare Qt windows started
// the same way in the same run: an empty one and one showing a label (which
// starts the font system). Each run is a new process of this program; figures
// are medians, and each ratio is the median of the rounds' own ratios. Run it
// on an X server (scripts/bench starts Xvfb); without a DISPLAY it falls back
// to Qt's offscreen platform.
#include "support/Measure.h"

#include "app/Application.h"
#include "app/DesktopServices.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Once the window's first paint is done says "painted" on standard output; a
// second later prints the peak resident set and quits. The filter sees the
// paint event before the window draws, and a label loads the fonts only as it
// draws its text: "painted" waits for the drawing to end.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    std::printf("painted\n");
                    std::fflush(stdout);
                    QTimer::singleShot(1000, [] {
                        std::printf("%.2f\n", statusMb("VmHWM:"));
                        std::fflush(stdout);
                        QCoreApplication::quit();
                    });
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool painted_ = false;
};

int child(int argc, char** argv, const QByteArray& mode)
{
    FirstPaint firstPaint;
    if (mode == "bare" || mode == "text") {
        QApplication app(argc, argv);
        QLabel window(mode == "text" ? "Орфелик" : "");
        window.resize(342, 76);
        window.installEventFilter(&firstPaint);
        window.show();
        return app.exec();
    }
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

Start startOnce(const QString& self, const QString& mode)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(self, {mode});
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
    if (argc > 1)
        return child(argc, argv, argv[1]);

    const QString self = QString::fromLocal8Bit(argv[0]);
    const int runs = 18;
    for (const char* mode : {"bare", "text", "orfelik"}) // warm the file cache
        startOnce(self, mode);
    // Interleaved, so that a slow moment of the machine hits all three alike.
    // A process started right after another has ended starts its toolkit some
    // 10 ms faster or slower depending on which one that was, so the order
    // changes every round: over each six rounds every kind of run follows
    // each of the other two kinds three times.
    std::vector<double> bareMs, textMs, programMs, bareMb, textMb, programMb;
    const std::tuple<const char*, std::vector<double>*, std::vector<double>*> modes[] = {
        {"bare", &bareMs, &bareMb},
        {"text", &textMs, &textMb},
        {"orfelik", &programMs, &programMb}};
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}};
    for (int i = 0; i < runs; ++i) {
        for (int mode : orders[i % 6]) {
            const auto& [name, ms, mb] = modes[mode];
            const Start start = startOnce(self, name);
            ms->push_back(start.ms);
            mb->push_back(start.mb);
        }
    }
    // Medians of the figures; the ratios are the medians of each round's own.
    reportHeader();
    for (auto [floorName, floorMs] : {std::pair{"a bare Qt window", &bareMs},
                                      std::pair{"a bare Qt window with a label", &textMs}})
        reportRatio("exec to the painted main window", median(programMs), "ms", floorName,
                    median(*floorMs), medianRatio(programMs, *floorMs));
    for (auto [floorName, floorMb] : {std::pair{"a bare Qt window", &bareMb},
                                      std::pair{"a bare Qt window with a label", &textMb}})
        reportRatio("peak memory 1 s after the first paint", median(programMb), "MB", floorName,
                    median(*floorMb), medianRatio(programMb, *floorMb));
    return 0;
}
