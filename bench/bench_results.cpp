// Opening the results window on a 1,000,000-row log and prepending one row to
// it, against the floor of copying and reading the file.
#include "app/Application.h"
#include "store/LineFile.h"
#include "store/ResultsLog.h"
#include "support/EscapedFailures.h"
#include "support/Measure.h"
#include "ui/Dialogs.h"
#include "ui/Top.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int rowCount = 1'000'000;
constexpr int runs = 5;

// Shows a window, waits for the first paint of its list, then closes it.
class PaintOnceDialogs : public Dialogs {
public:
    QString inputBox(const QString&, const QString&, const QString& value) override
    {
        return value;
    }
    QString inputBoxTypedAhead(const QString&, const QString&, const QString& value,
                               TypeAhead&) override
    {
        return value;
    }
    void warning(const QString&) override {}
    bool confirm(const QString&) override { return false; }
    void error(const QString&, const QString& text) override
    {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
    }
    std::optional<QString> openDictionary(const QString&) override { return std::nullopt; }
    bool waitFor(const QString&, const std::function<bool()>&) override { return false; }
    void runModal(QDialog& window) override
    {
        QWidget* viewport = window.findChild<QListView*>("ListTop")->viewport();
        PaintWatch watch;
        viewport->installEventFilter(&watch);
        window.show();
        while (!watch.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        viewport->removeEventFilter(&watch);
        window.close();
    }

private:
    struct PaintWatch : QObject {
        bool painted = false;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                painted = true;
            return false;
        }
    };
};

template <typename F> double timeMs(F&& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    EscapedFailures escaped;
    Application app(argc, argv, escaped);
    PaintOnceDialogs script;

    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    QStringList rows;
    rows.reserve(rowCount);
    for (int i = 0; i < rowCount; ++i)
        rows << ResultsLog::makeRow("12.05.2024", QString("Ученик%1").arg(i % 997), i % 100, i % 7,
                                    "животные.ttt");
    LineFile::save(ResultsLog::fileName, rows);
    rows.clear();
    const qint64 bytes = QFileInfo(ResultsLog::fileName).size();

    std::vector<double> copy, read, decode, open, prepend;
    for (int run = 0; run < runs; ++run) {
        QFile::remove("copy.top");
        copy.push_back(timeMs([] { QFile::copy(ResultsLog::fileName, "copy.top"); }));
        read.push_back(timeMs([] {
            QFile file(ResultsLog::fileName);
            file.open(QIODevice::ReadOnly);
            volatile qsizetype size = file.readAll().size();
            (void)size;
        }));
        decode.push_back(timeMs([] {
            volatile qsizetype size = ResultsLog::load(ResultsLog::fileName).size();
            (void)size;
        }));
        open.push_back(timeMs([&script] {
            TTopForm form(script);
            form.Execute();
        }));
        prepend.push_back(timeMs([] {
            ResultsLog::prepend(ResultsLog::fileName,
                                ResultsLog::makeRow("13.05.2024", "Иван", 12, 3, "животные.ttt"));
        }));
    }

    std::printf("results log: %d rows, %.1f MB; median of %d runs\n", rowCount, bytes / 1e6, runs);
    std::printf("%-28s %10s\n", "operation", "ms");
    std::printf("%-28s %10.1f\n", "copy the file (floor)", median(copy));
    std::printf("%-28s %10.1f\n", "read the file (floor)", median(read));
    std::printf("%-28s %10.1f\n", "read and decode (floor)", median(decode));
    std::printf("%-28s %10.1f   target < 1000\n", "open the results window", median(open));
    std::printf("%-28s %10.1f   target < %.1f (2x copy)\n", "prepend one row", median(prepend),
                2 * median(copy));
    return 0;
}
