// Loading and showing big dictionaries, beside reading and decoding the file
// alone; deleting a term from them, beside writing the file alone.
#include "support/CountingBeeper.h"
#include "support/FakeAudioDevice.h"
#include "support/FixedClock.h"
#include "support/Measure.h"
#include "support/ScriptedDialogs.h"

#include "app/Application.h"
#include "store/LineFile.h"
#include "support/EscapedFailures.h"
#include "ui/Dict.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

QString writeDictionary(const QTemporaryDir& dir, int terms)
{
    QStringList lines;
    lines.reserve(terms);
    for (int i = 0; i < terms; ++i)
        lines << QString("слово%1").arg(i);
    const QString path = dir.filePath(QString("d%1.ttt").arg(terms));
    LineFile::save(path, lines);
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    EscapedFailures escaped;
    Application app(argc, argv, escaped);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    ScriptedDialogs script;
    CountingBeeper beeps;
    FixedClock clock;
    FakeAudioDevice audio;
    TForm1 form(audio, script, beeps, clock);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;

    reportHeader();
    for (int terms : {100000, 1000000}) {
        const QString path = writeDictionary(dir, terms);
        const int runs = terms > 100000 ? 5 : 15;
        const double floor = medianMs(runs, [&] { LineFile::load(path); });
        const double shown = medianMs(runs, [&] {
            script.opens.push_back(path);
            form.N11Click();
            form.repaint(); // paint the list now, not on the next turn of the loop
        });
        const QString what = QString("open and show %1 terms").arg(terms);
        report(qPrintable(what), shown, "read and decode the file", floor);

        // Each run deletes the last term; the list stays as long, give or take.
        const QStringList lines = LineFile::load(path);
        const double written = medianMs(runs, [&] { LineFile::save(path, lines); });
        const double deleted = medianMs(runs, [&] {
            form.ListBox1->setCurrentIndex(
                form.ListBox1->model()->index(form.ListBox1->model()->rowCount() - 1, 0));
            script.confirms.push_back(true);
            form.N101Click();
        });
        const QString edit = QString("delete a term from %1 terms").arg(terms);
        report(qPrintable(edit), deleted, "write the file", written);
    }
    return 0;
}
