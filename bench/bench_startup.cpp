// Cold start to the first painted main window, beside a bare Qt window. Each
// run is a new process of this program; the median of many runs is reported.
#include "support/Measure.h"

#include "app/Application.h"
#include "app/Program.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>

namespace {

// Quits once the window has been painted.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return false;
    }
};

int child(int argc, char** argv, const QByteArray& mode)
{
    FirstPaint firstPaint;
    if (mode == "bare" || mode == "text") {
        QApplication app(argc, argv);
        // Any text costs the font system's start-up, which a bare window skips.
        QLabel window(mode == "text" ? "Орфелик" : "");
        window.resize(342, 76);
        window.installEventFilter(&firstPaint);
        window.show();
        return app.exec();
    }
    Application app(argc, argv);
    Program program;
    program.start();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            window->installEventFilter(&firstPaint);
    }
    return app.exec();
}

double startMs(const QString& self, const QString& mode, int runs)
{
    return medianMs(runs, [&] {
        QProcess process;
        process.start(self, {mode});
        process.waitForFinished(30000);
    });
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1)
        return child(argc, argv, argv[1]);

    const QString self = QString::fromLocal8Bit(argv[0]);
    const int runs = 21;
    startMs(self, "bare", 3); // warm the file cache for both
    startMs(self, "orfelik", 3);
    const double bare = startMs(self, "bare", runs);
    const double text = startMs(self, "text", runs);
    const double program = startMs(self, "orfelik", runs);
    reportHeader();
    report("start to the first painted main window", program, "a bare Qt window", bare);
    report("start to the first painted main window", program, "a bare Qt window with a label",
           text);
    return 0;
}
