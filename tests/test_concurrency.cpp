#include "support/ProgramFixture.h"

#include "app/Application.h"
#include "store/ResultsLog.h"
#include "ui/Vic.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <cstdio>

// Two copies of the program sharing one home folder. The copies are this very
// test program started again with a driver's arguments: the whole program on
// scripted dialogs and instant sound, doing many commands in a row.
namespace Driver {

constexpr int terms = 3;
const QDate day(2024, 5, 12);

QStringList dictionaryTerms(const QString& tag)
{
    QStringList list;
    for (int i = 0; i < terms; ++i)
        list << QString("%1слово%2").arg(tag).arg(i);
    return list;
}

// What a copy that edits the dictionary `tag` leaves in it.
QStringList editedTerms(const QString& tag, int count)
{
    QStringList list = dictionaryTerms(tag);
    for (int i = 0; i < count; ++i) {
        list << QString("%1новое%2").arg(tag).arg(i);
        if (i % 2 == 1)
            list.removeFirst();
    }
    return list;
}

struct Copy {
    ScriptedDialogs::Installed script;
    CountingBeeper::Installed beeps;
    Program program{[] {
        auto device = std::make_unique<FakeAudioDevice>();
        device->setInstantPlayback(true);
        return device;
    }};
    // Says it is ready in the working folder, then waits for the others: all
    // copies begin their commands together.
    Copy(const QString& tag)
    {
        program.start();
        program.createWindows();
        ProgramFixture::writeFile(".ready-" + tag, {});
        QDeadlineTimer limit(60000);
        while (!QFileInfo::exists(".start") && !limit.hasExpired())
            QThread::msleep(2);
    }
    bool failed() const
    {
        for (const QString& error : script.texts("error"))
            std::fprintf(stderr, "error: %s\n", qPrintable(error));
        return !script.texts("error").isEmpty();
    }
};

// Finishes `count` tests on the dictionary `tag`, the learner named tag + i.
int dictations(const QString& tag, int count)
{
    Copy copy(tag);
    const QString dictFile = QDir::current().filePath(tag + '/' + tag + ".ttt");
    VicForm->Today = day;
    int round = 0;
    copy.script.answer =
        [&](const ScriptedDialogs::Call& call) -> std::optional<std::optional<QString>> {
        if (call.text == "Ваше имя, филолог.")
            return std::optional<QString>(tag + QString::number(round));
        return std::optional<QString>(QFileInfo(Form1->MediaPlayer->fileName()).completeBaseName());
    };
    for (round = 0; round < count; ++round) {
        // A finished test leaves the window collapsed: the learner opens the
        // dictionary again for the next one.
        copy.script.opens.push_back(dictFile);
        Form1->OpenSpeed->click();
        if (!Form1->StartSpeed->isEnabled())
            return 2;
        Form1->StartSpeed->click();
        if (copy.failed())
            return 1;
        // A moment between tests lets the other copy in: one waiting for the
        // log's lock sleeps 100 ms and more, longer than a run of tests here.
        QThread::msleep(3);
    }
    return 0;
}

// Makes the dictionary `tag` in the home folder, then adds `count` terms and
// deletes the first term after every second one.
int edits(const QString& tag, int count)
{
    Copy copy(tag);
    const QString home = QDir::currentPath();
    copy.script.inputs.push_back(tag);
    for (const QString& term : dictionaryTerms(tag))
        copy.script.inputs.push_back(term);
    copy.script.inputs.push_back(QString());
    Form1->GreateButton->click();
    for (int i = 0; i < count && !copy.failed(); ++i) {
        copy.script.inputs.push_back(QString("%1новое%2").arg(tag).arg(i));
        Form1->AddTerm->click();
        if (i % 2 == 1) {
            // The first term gets a sound, so selecting it plays rather than drops it.
            const QString first = Form1->terms().first();
            ProgramFixture::writeSound(home + '/' + tag + '/' + first + ".wav");
            Form1->ListBox1->setCurrentIndex(Form1->ListBox1->model()->index(0, 0));
            Form1->ListBox1Click();
            copy.script.confirms.push_back(true);
            Form1->EraseTerm->click();
        }
    }
    return copy.failed() ? 1 : 0;
}

} // namespace Driver

class ConcurrencyTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFixture> fx;

    // Runs one copy per tag at the same time, each in the home folder.
    void runCopies(const QString& mode, const QStringList& tags, int count)
    {
        std::vector<std::unique_ptr<QProcess>> copies;
        for (const QString& tag : tags) {
            auto copy = std::make_unique<QProcess>();
            copy->setWorkingDirectory(fx->home);
            copy->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            copy->start(QCoreApplication::applicationFilePath(),
                        {mode, tag, QString::number(count)});
            QVERIFY(copy->waitForStarted());
            copies.push_back(std::move(copy));
        }
        for (const QString& tag : tags)
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(fx->home + "/.ready-" + tag), 60000);
        ProgramFixture::writeFile(fx->home + "/.start", {});
        for (auto& copy : copies) {
            QVERIFY(copy->waitForFinished(240000));
            QCOMPARE(copy->exitStatus(), QProcess::NormalExit);
            QCOMPARE(copy->exitCode(), 0);
        }
    }

private slots:
    void init() { fx = std::make_unique<ProgramFixture>(); }
    void cleanup() { fx.reset(); }

    void twoCopiesLogEveryTest()
    {
        const QStringList tags{"А", "Б"};
        for (const QString& tag : tags) {
            QDir(fx->home).mkdir(tag);
            LineFile::save(fx->home + '/' + tag + '/' + tag + ".ttt", Driver::dictionaryTerms(tag));
            for (const QString& term : Driver::dictionaryTerms(tag))
                ProgramFixture::writeSound(fx->home + '/' + tag + '/' + term + ".wav", 200);
        }
        constexpr int count = 100;
        runCopies("--dictations", tags, count);

        const QByteArray bytes = ProgramFixture::readFile(fx->home + "/Top.top");
        const QStringList rows = LineFile::decode(bytes);
        QCOMPARE(rows.size(), 2 * count);
        // Every row whole, in the file's own layout.
        QCOMPARE(LineFile::encode(rows), bytes);
        const QString date = ResultsLog::rowDate(Driver::day);
        for (const QString& tag : tags) {
            QStringList mine;
            for (const QString& row : rows) {
                if (row.mid(date.size() + 1).startsWith(tag))
                    mine << row;
            }
            // Each copy's rows, newest first.
            QStringList expected;
            for (int i = count - 1; i >= 0; --i)
                expected << ResultsLog::makeRow(date, tag + QString::number(i), Driver::terms, 0,
                                                tag + ".ttt");
            QCOMPARE(mine, expected);
        }
        int turns = 0;
        for (qsizetype i = 1; i < rows.size(); ++i)
            turns += rows[i].mid(date.size() + 1, 1) != rows[i - 1].mid(date.size() + 1, 1);
        QVERIFY2(turns > 0, "the copies did not run at the same time");
        QVERIFY(!QFileInfo::exists(fx->home + "/Top.top.lock"));
    }

    void twoCopiesEditTheirOwnDictionaries()
    {
        const QStringList tags{"Звери", "Птицы"};
        constexpr int count = 60;
        const QByteArray log = ProgramFixture::readFile(fx->home + "/Top.top");
        runCopies("--edits", tags, count);
        for (const QString& tag : tags) {
            const QString folder = fx->home + '/' + tag;
            const QStringList expected = Driver::editedTerms(tag, count);
            QCOMPARE(LineFile::load(folder + '/' + tag + ".ttt"), expected);
            // Only the sounds of terms still there are left (this recorder-less
            // run gave sounds only to the terms it deleted).
            QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{tag + ".ttt"});
        }
        QCOMPARE(ProgramFixture::readFile(fx->home + "/Top.top"), log);
    }
};

int main(int argc, char** argv)
{
    Application app(argc, argv);
    if (argc == 4 && (QByteArray(argv[1]) == "--dictations" || QByteArray(argv[1]) == "--edits")) {
        const QString tag = QString::fromLocal8Bit(argv[2]);
        const int count = QByteArray(argv[3]).toInt();
        return QByteArray(argv[1]) == "--dictations" ? Driver::dictations(tag, count)
                                                     : Driver::edits(tag, count);
    }
    app.setAttribute(Qt::AA_Use96Dpi, true);
    ConcurrencyTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_concurrency.moc"
