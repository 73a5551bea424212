#include "TestMain.h"
#include "support/ProgramFixture.h"

#include "app/DesktopServices.h"
#include "ui/Dictation.h"
#include "ui/Error.h"
#include "ui/Top.h"
#include "ui/Vic.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStringListModel>
#include <QToolButton>

using Answers = QStringList; // "=" is the right answer, "<cancel>" presses Cancel
// The answers to each term's askings, in order; an asking past them is answered right.
using AnswersByTerm = QMap<QString, Answers>;

// Whole dictations, scripted: the answers typed, what was asked, beeped and shown.
class DictationTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFixture> fx;
    QStringList reminders; // what the reminder window showed, in order
    QStringList asked;     // the term played for each input box
    std::function<void()> beforeAnswer;
    bool openWhileAsked = false;

    // Answers the dictation's input boxes from `answers`, the name prompt with "Иван".
    void script(AnswersByTerm answers)
    {
        fx->script.answer = [this, answers](const ScriptedDialogs::Call& call) mutable
            -> std::optional<ScriptedDialogs::Reply> {
            if (call.text == "Ваше имя, филолог.")
                return ScriptedDialogs::Reply::ok("Иван");
            if (call.caption != "СЛОВАРЬ" || call.text != "Введи,дружок,услышанное слово")
                return std::nullopt;
            if (beforeAnswer)
                beforeAnswer();
            // The word has been heard: no output is held while the learner answers.
            openWhileAsked = openWhileAsked || fx->audio().outputOpen();
            const QString term = fx->lastPlayed();
            asked << term;
            Answers& left = answers[term];
            const QString next = left.isEmpty() ? "=" : left.takeFirst();
            if (next == "<cancel>")
                return ScriptedDialogs::Reply::cancel();
            return ScriptedDialogs::Reply::ok(next == "=" ? term : next);
        };
        fx->script.modal["FormError"] = [this](QDialog&) {
            reminders << FormError->LabelError->text();
            FormError->ButtonError->click();
        };
    }

    QString firstResultRow() const
    {
        const QStringList rows = LineFile::load(fx->home + "/Top.top");
        return rows.isEmpty() ? QString() : rows.first();
    }

private slots:
    void init()
    {
        fx = std::make_unique<ProgramFixture>();
        reminders.clear();
        asked.clear();
        beforeAnswer = nullptr;
        openWhileAsked = false;
    }
    void cleanup() { fx.reset(); }

    void dictations_data()
    {
        QTest::addColumn<QStringList>("terms");
        QTest::addColumn<QStringList>("silent");
        QTest::addColumn<int>("selected"); // the term selected in the list before F2, or -1
        QTest::addColumn<AnswersByTerm>("answers");
        QTest::addColumn<int>("askings");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<QStringList>("reminders"); // the terms shown, sorted
        QTest::addColumn<int>("errors");            // -1: abandoned, no result

        const QString cat = "кошка";
        const QStringList none;
        const auto catAnswers = [&](const Answers& answers) {
            return AnswersByTerm{{cat, answers}};
        };
        QTest::addRow("right at once")
            << QStringList{cat} << none << -1 << catAnswers({"="}) << 1 << 0 << none << 0;
        QTest::addRow("wrong, wrong, right, right")
            << QStringList{cat} << none << -1 << catAnswers({"кот", "кот", "=", "="}) << 4 << 2
            << QStringList{cat} << 2;
        QTest::addRow("cancel replays without counting")
            << QStringList{cat} << none << -1 << catAnswers({"<cancel>", "<cancel>", "="}) << 3 << 0
            << none << 0;
        QTest::addRow("letter case counts")
            << QStringList{cat} << none << -1 << catAnswers({"Кошка", "=", "="}) << 3 << 1 << none
            << 1;
        QTest::addRow("a trailing blank counts")
            << QStringList{cat} << none << -1 << catAnswers({"кошка ", "=", "="}) << 3 << 1 << none
            << 1;
        QTest::addRow("0 abandons")
            << QStringList{cat} << none << -1 << catAnswers({"кот", "0"}) << 2 << 1 << none << -1;
        QTest::addRow("the word 0 is answered 0")
            << QStringList{"0"} << none << -1 << AnswersByTerm{{"0", {"0"}}} << 1 << 0 << none << 0;
        QTest::addRow("missing sound counts as answered")
            << QStringList{cat, "нет"} << QStringList{"нет"} << -1 << AnswersByTerm{} << 1 << 0
            << none << 0;
        QTest::addRow("300 wrong tries do not wrap")
            << QStringList{cat} << none << -1 << catAnswers(Answers(300, "кот") + Answers{"=", "="})
            << 302 << 300 << QStringList(299, cat) << 300;

        // Errors on more than one word: the total is kept across words, and
        // each word's own count starts again at each asking.
        QTest::addRow("two words, each missed once")
            << QStringList{cat, "собака"} << none << -1
            << AnswersByTerm{{cat, {"кот", "=", "="}}, {"собака", {"собачка", "=", "="}}} << 6 << 2
            << none << 2;
        QTest::addRow("three words, missed twice, once and never")
            << QStringList{cat, "собака", "мышь"} << none << -1
            << AnswersByTerm{{cat, {"кот", "кот", "=", "="}}, {"собака", {"пёс", "=", "="}}} << 8
            << 3 << QStringList{cat} << 3;
        QTest::addRow("three words, each missed twice")
            << QStringList{cat, "собака", "мышь"} << none << -1
            << AnswersByTerm{{cat, {"кот", "кот", "=", "="}},
                             {"собака", {"пёс", "пёс", "=", "="}},
                             {"мышь", {"мыш", "мыш", "=", "="}}}
            << 12 << 6 << QStringList{cat, "мышь", "собака"} << 6;
        QTest::addRow("a word missed at two of its askings")
            << QStringList{cat, "собака"} << none << -1
            << AnswersByTerm{{cat, {"кот", "=", "кот", "=", "="}}} << 6 << 2 << none << 2;
        QTest::addRow("two words missed, one of them silent")
            << QStringList{cat, "нет", "собака"} << QStringList{"нет"} << -1
            << AnswersByTerm{{cat, {"кот", "кот", "=", "="}}, {"собака", {"пёс", "=", "="}}} << 7
            << 3 << QStringList{cat} << 3;

        // A term selected in the list when the test starts: a missing sound
        // during the test takes nothing from the dictionary, neither the
        // selected term nor the one asked.
        QTest::addRow("selected term, another one silent")
            << QStringList{cat, "нет", "собака"} << QStringList{"нет"} << 0 << AnswersByTerm{} << 2
            << 0 << none << 0;
        QTest::addRow("selected term silent")
            << QStringList{cat, "нет", "собака"} << QStringList{"нет"} << 1 << AnswersByTerm{} << 2
            << 0 << none << 0;
        QTest::addRow("selected last term, errors on two words")
            << QStringList{"нет", cat, "собака"} << QStringList{"нет"} << 2
            << AnswersByTerm{{cat, {"кот", "=", "="}}, {"собака", {"пёс", "пёс", "=", "="}}} << 7
            << 3 << QStringList{"собака"} << 3;
        QTest::addRow("selected term, abandoned")
            << QStringList{cat, "нет"} << QStringList{"нет"} << 0 << AnswersByTerm{{cat, {"0"}}}
            << 1 << 0 << none << -1;
    }
    void dictations()
    {
        QFETCH(QStringList, terms);
        QFETCH(QStringList, silent);
        QFETCH(int, selected);
        QFETCH(AnswersByTerm, answers);
        QFETCH(int, askings);
        QFETCH(int, beeps);
        QFETCH(QStringList, reminders);
        QFETCH(int, errors);

        const QString dictFile = fx->makeDictionary("Слова", terms, silent);
        const QByteArray before = ProgramFixture::readFile(dictFile);
        fx->open(dictFile);
        if (selected >= 0) {
            Form1->ListBox1->selectionModel()->select(Form1->ListBox1->model()->index(selected, 0),
                                                      QItemSelectionModel::ClearAndSelect);
            QCOMPARE(Form1->selectedIndex(), selected);
        }
        script(answers);
        Form1->StartSpeed->click();

        QCOMPARE(fx->script.texts("error"), QStringList{});
        // "Хорошо" closed every reminder.
        QCOMPARE(fx->script.leftOpen, QStringList{});
        QCOMPARE(asked.size(), askings);
        QVERIFY(!openWhileAsked);
        QCOMPARE(fx->beeps.count, beeps);
        QStringList shown = this->reminders;
        shown.sort();
        QCOMPARE(shown, reminders);
        // Every warning is about the silent term, and a completed test asked it once.
        const QStringList warnings = fx->script.texts("warning");
        for (const QString& warning : warnings)
            QCOMPARE(warning, "Звуковой файл, соответствующий термину нет, не найден!");
        if (errors >= 0)
            QCOMPARE(warnings.size(), silent.size());
        // Whatever ended the test, the list is the dictionary again, with no
        // term selected, and the file is untouched.
        QCOMPARE(Form1->terms(), terms);
        QCOMPARE(Form1->selectedIndex(), -1);
        QCOMPARE(ProgramFixture::readFile(dictFile), before);
        if (errors < 0) {
            QVERIFY(!fx->script.texts("modal").contains("VicForm"));
            QVERIFY(Form1->expanded());
            QVERIFY(Form1->StartSpeed->isEnabled());
            QCOMPARE(ProgramFixture::readFile(fx->home + "/Top.top"), QByteArray());
        } else {
            QVERIFY(fx->script.texts("modal").contains("VicForm"));
            QCOMPARE(VicForm->Label1->text(),
                     QString("Слов - %1. Ошибок - %2").arg(terms.size()).arg(errors));
            QCOMPARE(firstResultRow().mid(11).simplified(),
                     QString("Иван %1 %2 Слова.ttt").arg(terms.size()).arg(errors));
            QVERIFY(!Form1->expanded());
        }
    }

    // The same table against the rule alone, with fakes for its four calls.
    void rule_data() { dictations_data(); }
    void rule()
    {
        QFETCH(QStringList, terms);
        QFETCH(QStringList, silent);
        QFETCH(AnswersByTerm, answers);
        QFETCH(int, askings);
        QFETCH(int, beeps);
        QFETCH(QStringList, reminders);
        QFETCH(int, errors);

        QString playing;
        QStringList asked, reminded, played;
        int beeped = 0;
        const Dictation dictation({
            .play =
                [&](const QString& term) {
                    playing = term;
                    played << term;
                    return !silent.contains(term);
                },
            .ask =
                [&] {
                    asked << playing;
                    Answers& left = answers[playing];
                    const QString next = left.isEmpty() ? "=" : left.takeFirst();
                    return next == "<cancel>" ? QString() : next == "=" ? playing : next;
                },
            .beep = [&] { ++beeped; },
            .remind = [&](const QString& term) { reminded << term; },
            .seed = [&] { return fx->clock.seed(); },
        });
        QStringList working = terms;
        const Dictation::Outcome outcome = dictation.run(working);

        QCOMPARE(asked.size(), askings);
        QCOMPARE(beeped, beeps);
        reminded.sort();
        QCOMPARE(reminded, reminders);
        QCOMPARE(outcome.completed, errors >= 0);
        if (outcome.completed) {
            QCOMPARE(outcome.errorsTotal, errors);
            QCOMPARE(working, QStringList{});
            // A silent term is played once and leaves the list as answered.
            for (const QString& term : std::as_const(silent))
                QCOMPARE(played.count(term), 1);
        } else {
            QCOMPARE(outcome.errorsTotal, beeps);
        }
    }

    // Every draw of a word takes a fresh seed from the program's clock; asking
    // the same word again draws nothing.
    void eachDrawTakesAFreshSeed_data()
    {
        QTest::addColumn<QStringList>("terms");
        QTest::addColumn<AnswersByTerm>("answers");
        QTest::addColumn<int>("draws");
        QTest::addRow("three right at once") << QStringList{"а", "б", "в"} << AnswersByTerm{} << 3;
        QTest::addRow("wrong, asked again and later")
            << QStringList{"а"} << AnswersByTerm{{"а", {"х", "=", "="}}} << 2;
        QTest::addRow("cancelled and asked again")
            << QStringList{"а"} << AnswersByTerm{{"а", {"<cancel>"}}} << 1;
    }
    void eachDrawTakesAFreshSeed()
    {
        QFETCH(QStringList, terms);
        QFETCH(AnswersByTerm, answers);
        QFETCH(int, draws);
        fx->open(fx->makeDictionary("Слова", terms));
        script(answers);
        Form1->StartSpeed->click();
        QCOMPARE(fx->clock.nextSeed, quint32(draws));
    }

    // On a device that takes a sound's length to play it, each word has been
    // heard to its end before its box, the beep, the reminder or the result
    // comes up.
    void eachWordEndsBeforeWhatFollowsIt()
    {
        fx->open(fx->makeDictionary("Слова", {"кошка", "собака", "нет"}, {"нет"}));
        fx->playInRealTime();
        QElapsedTimer sinceLastPlay;
        fx->audio().onPlay = [&] { sinceLastPlay.start(); };
        QStringList playingWhen;
        const auto notePlaying = [&](const QString& when) {
            // The sounds last 100 ms.
            if (!fx->audio().playbackFinished() || sinceLastPlay.elapsed() < 100)
                playingWhen << when;
        };
        script({{"кошка", {"кот", "кот", "=", "="}}});
        beforeAnswer = [&] { notePlaying("box"); };
        fx->script.modal["FormError"] = [&](QDialog&) {
            notePlaying("reminder");
            FormError->ButtonError->click();
        };
        fx->script.modal["VicForm"] = [&](QDialog& window) {
            notePlaying("result");
            window.close();
        };
        Form1->StartSpeed->click();
        QCOMPARE(asked.size(), 5);
        QCOMPARE(fx->script.texts("modal").count("VicForm"), 1);
        QCOMPARE(playingWhen, QStringList{});
        QCOMPARE(fx->script.texts("error"), QStringList{});
    }

    // Every term can come first and every term can come last, so the order
    // changes from test to test, with the seeds of the desktop's clock. With
    // four terms and a fair draw, the chance
    // that some term is never first in 100 tests is below 4 * (3/4)^100,
    // about 1e-12, and the same for last: the test fails by bad luck less
    // often than once in 1e9 runs.
    void everyTermCanComeFirstAndLast()
    {
        const QStringList terms{"кошка", "собака", "мышь", "ёж"};
        SystemClock clock;
        QSet<QString> first, last;
        for (int test = 0; test < 100; ++test) {
            QStringList order;
            const Dictation dictation({
                .play =
                    [&](const QString& term) {
                        order << term;
                        return true;
                    },
                .ask = [&] { return order.last(); },
                .beep = [] {},
                .remind = [](const QString&) {},
                .seed = [&] { return clock.seed(); },
            });
            QStringList working = terms;
            QVERIFY(dictation.run(working).completed);
            QCOMPARE(order.size(), terms.size());
            first << order.first();
            last << order.last();
        }
        QCOMPARE(first, QSet<QString>(terms.begin(), terms.end()));
        QCOMPARE(last, QSet<QString>(terms.begin(), terms.end()));
    }

    // Keys typed while a word plays, before its box is up, are the start of
    // the answer: the text keys in order, Backspace taking one back; Enter,
    // Esc and the main menu's keys neither answer nor act. Keys typed while the box is up or after
    // it are not handed to the next one.
    void typingWhileTheWordPlays()
    {
        fx->open(fx->makeDictionary("Слова", {"кошка", "собака"}));
        Form1->ListBox1->setFocus();
        const std::pair<Qt::Key, QString> keys[] = {
            {Qt::Key_unknown, "к"},   {Qt::Key_Return, "\r"}, {Qt::Key_unknown, "о"},
            {Qt::Key_Escape, "\x1b"}, {Qt::Key_F3, {}},       {Qt::Key_F2, {}},
            {Qt::Key_unknown, "т"},   {Qt::Key_unknown, "ы"}, {Qt::Key_Backspace, "\b"}};
        auto typeAhead = [&] {
            for (const auto& [key, text] : keys) {
                QCoreApplication::postEvent(
                    Form1->ListBox1, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
                QCoreApplication::postEvent(
                    Form1->ListBox1, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
            }
        };
        // The first word is asked with the keys on their way; it is answered
        // right, and so is the second, asked with nothing typed ahead.
        typeAhead();
        script({});
        Form1->N22Click();
        QCOMPARE(asked.size(), 2);
        QCOMPARE(fx->script.typedAhead, (QStringList{"кот", ""}));
        QVERIFY(Form1->isVisible());
        QCOMPARE(fx->script.texts("input").count("Введите термин:"), 0);
        QVERIFY(fx->script.texts("modal").contains("VicForm"));
    }

    void everyTermOfABigDictionaryIsDrawn()
    {
        QStringList terms;
        for (int i = 0; i < 1000; ++i)
            terms << QString("слово%1").arg(i);
        fx->open(fx->makeDictionary("Много", terms));
        script({});
        Form1->N22Click();
        QCOMPARE(asked.size(), 1000);
        QCOMPARE(QSet<QString>(asked.begin(), asked.end()).size(), 1000);
        // Terms past the 256th come up while the list is still long.
        const qsizetype late =
            std::find_if(asked.begin(), asked.end(),
                         [](const QString& t) { return t.mid(5).toInt() >= 900; }) -
            asked.begin();
        QVERIFY2(late < 500, qPrintable(QString("first term past 900 asked at %1").arg(late)));
        QCOMPARE(firstResultRow().mid(11).simplified(), QString("Иван 1000 0 Много.ttt"));
    }

    // Without an output the dictation says so at its first word only, and
    // asks and counts as usual; the next dictation says it again.
    void withoutAnOutputADictationSaysSoOnce()
    {
        fx->audio().setOutputMissing(true);
        fx->open(fx->makeDictionary("Слова", {"кошка", "мышь"}));
        const QStringList once{"Звук не слышен: нет устройства вывода."};
        script({{"кошка", {"кот"}}});
        Form1->N22Click();
        QCOMPARE(asked.size(), 4);
        QCOMPARE(fx->beeps.count, 1);
        QCOMPARE(fx->script.texts("warning"), once);
        QCOMPARE(fx->script.texts("error"), QStringList{});

        script({{"кошка", {"0"}}, {"мышь", {"0"}}});
        Form1->N22Click();
        QCOMPARE(fx->script.texts("warning"), once + once);
    }

    void anEmptyListGoesStraightToTheResult()
    {
        fx->open(fx->makeDictionary("Пусто", {}));
        script({});
        Form1->N22Click();
        QCOMPARE(asked.size(), 0);
        QCOMPARE(VicForm->Label1->text(), "Слов - 0. Ошибок - 0");
        QCOMPARE(firstResultRow().mid(11).simplified(), QString("Иван 0 0 Пусто.ttt"));
    }

    void startTestAfterATest()
    {
        fx->open(fx->makeDictionary("Слова", {"кошка"}));
        script({});
        // Begun expanded: the collapse re-enables Start test at once.
        QVERIFY(Form1->expanded());
        Form1->StartSpeed->click();
        QVERIFY(Form1->StartSpeed->isEnabled());
        // Begun collapsed: the window keeps its height and Start test stays off.
        Form1->StartSpeed->click();
        QCOMPARE(asked.size(), 2);
        QVERIFY(!Form1->StartSpeed->isEnabled());
        QVERIFY(!Form1->N22->isEnabled());
    }

    void resultsAreReadInTheHomeFolder()
    {
        const QString dictFile = fx->makeDictionary("Слова", {"кошка"});
        fx->open(dictFile);
        script({});
        Form1->N22Click();
        QStringList shown;
        fx->script.modal["TopForm"] = [&](QDialog&) {
            shown = TopForm->Rows->stringList();
            TopForm->close();
        };
        Form1->TopSpeedButton->click();
        QCOMPARE(shown, LineFile::load(fx->home + "/Top.top"));
        QCOMPARE(shown.size(), 1);
        // Afterwards the dictionary's folder is the working folder again.
        QCOMPARE(QDir::currentPath(), QFileInfo(dictFile).absolutePath());
    }

    void aDictionaryGoneDuringTheTestIsClosed()
    {
        const QString dictFile = fx->makeDictionary("Слова", {"кошка", "собака"});
        fx->open(dictFile);
        script({});
        beforeAnswer = [&] { QFile::remove(dictFile); };
        fx->script.modal["VicForm"] = [](QDialog&) { VicForm->Button1->click(); };
        Form1->N22Click();
        QCOMPARE(fx->script.texts("error"), QStringList{"Cannot open file " + dictFile + "."});
        // The result dialog closed, though its restore of the list failed.
        QCOMPARE(fx->script.texts("modal").count("VicForm"), 1);
        QCOMPARE(fx->script.leftOpen, QStringList{});
        QVERIFY(!VicForm->isVisible());
        QCOMPARE(Form1->DictFile, QString());
        QCOMPARE(Form1->terms(), QStringList{});
        QVERIFY(!Form1->expanded());
    }

    void aHomeFolderGoneAtTheEndRestoresTheList()
    {
        const QString dictFile = fx->makeDictionary("Слова", {"кошка", "собака"});
        fx->open(dictFile);
        script({});
        beforeAnswer = [&] { QDir(fx->home).removeRecursively(); };
        Form1->StartSpeed->click();
        QCOMPARE(fx->script.texts("error"), QStringList{"File not found."});
        QVERIFY(!fx->script.texts("modal").contains("VicForm"));
        QCOMPARE(Form1->terms(), (QStringList{"кошка", "собака"}));
        // A later edit writes the whole dictionary, not the emptied test list.
        Form1->SaveTerms(Form1->DictFile);
        QCOMPARE(LineFile::load(dictFile), (QStringList{"кошка", "собака"}));
    }
};

ORFELIK_TEST_MAIN(DictationTest)
#include "test_dictation.moc"
