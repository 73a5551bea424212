#include "TestMain.h"
#include "support/ProgramFixture.h"

#include "store/ErrorRecord.h"
#include "store/ResultsLog.h"
#include "ui/Dictation.h"
#include "ui/Error.h"
#include "ui/Hard.h"
#include "ui/Vic.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

using Files::cp1251;

namespace {

// A record line in the file's bytes.
QByteArray recordLine(const QString& when, const QString& learner, const QString& term,
                      const QString& typed)
{
    // Tabs separate the four fields, so none of them may contain one. The program's own files are
    // in this encoding, with CRLF line ends.
    return cp1251(when + '\t' + learner + '\t' + term + '\t' + typed) + "\r\n";
}

// The table's rows, a cell list each, joined by '|'.
QStringList tableRows(const QTreeWidget& table)
{
    QStringList rows;
    // isHidden() asks about the table's own state, while isVisible() is also false when a parent
    // window is not shown. A hidden table counts as having no rows, whatever items it still holds.
    if (table.isHidden())
        return rows;
    for (int i = 0; i < table.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = table.topLevelItem(i);
        QStringList cells;
        for (int column = 0; column < table.columnCount(); ++column)
            cells << item->text(column);
        rows << cells.join('|');
    }
    return rows;
}

} // namespace

// The record of wrong tries a dictation leaves, the window that shows a
// dictionary's hard words from it, and the dictation over just those words.
class HardWordsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFixture> fx;
    QStringList asked; // the term played for each question
    QString dictFile;
    QString record;

    // Answers each term wrong `wrongs[term]` times in a row at its first
    // asking, typing the term with "?" after it, then right; the name prompt
    // with `name`.
    void script(QMap<QString, QStringList> wrongs, const QString& name)
    {
        // The lambda keeps its own copy of the answers and uses them up, hence mutable. It has to
        // outlive this call, so nothing local is captured by reference.
        fx->script.answer = [this, wrongs, name](const ScriptedDialogs::Call& call) mutable
            -> std::optional<ScriptedDialogs::Reply> {
            if (call.text == "Ваше имя, филолог.")
                return ScriptedDialogs::Reply::ok(name);
            if (call.caption != "СЛОВАРЬ")
                return std::nullopt;
            // The dialog does not tell which term is asked, so it is taken from the sound played
            // last.
            const QString term = fx->lastPlayed();
            asked << term;
            // For a term without scripted answers, operator[] inserts an empty list, and the term
            // is answered right. With {"еж", "ёш"} for ёж the replies are еж, ёш, and from then on
            // ёж.
            QStringList& typed = wrongs[term];
            return ScriptedDialogs::Reply::ok(typed.isEmpty() ? term : typed.takeFirst());
        };
        // An error window is modal, so it has to be closed from here for the program to go on. Its
        // text is checked afterwards through the script.
        fx->script.modal["FormError"] = [](QDialog&) { FormError->ButtonError->click(); };
    }

    // Shows the window, does `inside` while it is up, and closes it unless
    // `inside` did.
    void showHardWords(std::function<void(THardForm&)> inside)
    {
        // The handler is registered under the window's name, which is what makes the cast valid.
        // The drill button closes the window itself, so the close button is clicked just when the
        // window is still up.
        fx->script.modal["HardForm"] = [inside](QDialog& window) {
            auto& form = static_cast<THardForm&>(window);
            inside(form);
            if (form.isVisible())
                form.CloseButton->click();
        };
        // The item's state is brought up to date when its menu is about to show, which does not
        // happen here, and trigger() does nothing on a disabled action.
        Form1->HardWords->setEnabled(true);
        Form1->HardWords->trigger();
    }

    QStringList recordLines() const
    {
        QStringList lines = LineFile::load(record);
        // "yyyy-MM-dd HH:mm" takes 16 characters and the tab after it one more, so the learner's
        // name starts at index 17.
        for (QString& line : lines)
            line = line.mid(17); // the time
        return lines;
    }

private slots:
    void init()
    {
        fx = std::make_unique<ProgramFixture>();
        asked.clear();
        dictFile = fx->makeDictionary("Звери", {"кот", "ёж", "йод", "щука"});
        record = ErrorRecord::pathFor(dictFile);
        fx->open(dictFile);
    }
    // Destroying the fixture here keeps two from existing at once: the assignment in init() would
    // build the new one before letting go of the old.
    void cleanup() { fx.reset(); }

    // Each wrong try is the term asked and what was typed, in order; right
    // answers, cancels and missing sounds leave none.
    void theRuleKeepsEveryWrongTry()
    {
        // Every question takes one answer off its term's list, and takeFirst() must not meet an
        // empty one. Each list therefore ends with the right answer twice: once to finish the
        // asking that went wrong, and once for the repeat later on.
        QMap<QString, QStringList> answers{{"кот", {"кт", "", "кот", "кот"}},
                                           {"ёж", {"ёш", "еж", "ёж", "ёж"}}};
        QString playing;
        // play passes the term on to ask through `playing`, as the question itself does not carry
        // it. Returning false for "нет" stands for a missing sound, so that term has no answers
        // prepared. The seed comes from the fixture's clock.
        const Dictation dictation({
            .play =
                [&](const QString& term) {
                    playing = term;
                    return term != "нет";
                },
            .ask = [&] { return answers[playing].takeFirst(); },
            .beep = [] {},
            .remind = [](const QString&) {},
            .seed = [&] { return fx->clock.seed(); },
        });
        QStringList working{"кот", "нет", "ёж"};
        const Dictation::Outcome outcome = dictation.run(working);
        QVERIFY(outcome.completed);
        QCOMPARE(outcome.errorsTotal, 3);
        QCOMPARE(outcome.wrongTries.size(), 3);
        // The tries are compared term by term because the order between terms is not part of the
        // rule. Within a term the order typed is: ёш before еж. The empty answer for кот must not
        // appear.
        for (const auto& [term, typed] :
             {std::pair<QString, QStringList>{"кот", {"кт"}}, {"ёж", {"ёш", "еж"}}}) {
            QStringList recorded;
            for (const ErrorRecord::WrongTry& wrongTry : outcome.wrongTries) {
                if (wrongTry.term == term)
                    recorded << wrongTry.typed;
            }
            QCOMPARE(recorded, typed);
        }
    }

    // A finished dictation leaves one line per wrong try, with the learner's
    // whole name, behind the results log's row.
    void aFinishedDictationIsRecorded()
    {
        script({{"ёж", {"еж", "ёш"}}, {"щука", {"щюка"}}}, "Анна Петрова-Водкина");
        Form1->StartSpeed->click();
        QCOMPARE(fx->script.texts("error"), QStringList{});
        QStringList lines = recordLines();
        // Both lists are sorted because the order in which the terms are asked is not fixed here.
        lines.sort();
        QStringList expected{"Анна Петрова-Водкина\tёж\tеж", "Анна Петрова-Водкина\tёж\tёш",
                             "Анна Петрова-Водкина\tщука\tщюка"};
        expected.sort();
        QCOMPARE(lines, expected);
        const QStringList rows = LineFile::load(fx->home + "/Top.top");
        QCOMPARE(rows.size(), 1);
        // The results log cuts the name to ten characters, "Анна Петро", while the record above
        // keeps it whole. The numbers are the 4 terms and the 3 wrong tries.
        QVERIFY(rows[0].contains("Анна Петро      4         3"));
        // The record is read back as the window shows it.
        QVERIFY(QDateTime::fromString(LineFile::load(record)[0].left(16), "yyyy-MM-dd HH:mm")
                    .isValid());
    }

    // A learner who types the name past midnight: the row and the record of
    // wrong tries both carry the moment the dictation ended, so the two never
    // disagree on the day, the year or a 29 February.
    void aDictationEndingAtMidnightDatesRowAndRecordAlike_data()
    {
        QTest::addColumn<QDateTime>("ended");
        QTest::addRow("the year's end") << QDateTime(QDate(2027, 12, 31), QTime(23, 59, 30));
        QTest::addRow("into 29 February") << QDateTime(QDate(2028, 2, 28), QTime(23, 59, 50));
        QTest::addRow("out of 29 February") << QDateTime(QDate(2028, 2, 29), QTime(23, 59, 50));
    }
    void aDictationEndingAtMidnightDatesRowAndRecordAlike()
    {
        QFETCH(QDateTime, ended);
        fx->clock.time = ended;
        script({{"кот", {"кт"}}}, "Иван");
        const auto answer = fx->script.answer;
        fx->script.answer = [this, answer](const ScriptedDialogs::Call& call) {
            if (call.text == "Ваше имя, филолог.")
                fx->clock.time = fx->clock.time.addSecs(40);
            return answer(call);
        };
        Form1->StartSpeed->click();
        QCOMPARE(fx->script.texts("error"), QStringList{});
        const QStringList rows = LineFile::load(fx->home + "/Top.top");
        QCOMPARE(rows.size(), 1);
        QVERIFY2(rows[0].startsWith(ResultsLog::rowDate(ended.date()) + " Иван"),
                 qPrintable(rows[0]));
        QCOMPARE(LineFile::load(record),
                 QStringList{ended.toString("yyyy-MM-dd HH:mm") + "\tИван\tкот\tкт"});
    }

    void noRecordWithoutWrongTriesOrWhenAbandoned_data()
    {
        QTest::addColumn<QStringList>("wrongOnCat");
        QTest::addRow("no wrong try") << QStringList{};
        // Here a wrong try has been made before "0" abandons the dictation, so the tries have to
        // be held back until the end and not written as they happen.
        QTest::addRow("abandoned") << QStringList{"кт", "0"};
    }
    void noRecordWithoutWrongTriesOrWhenAbandoned()
    {
        QFETCH(QStringList, wrongOnCat);
        script({{"кот", wrongOnCat}}, "Иван");
        Form1->StartSpeed->click();
        QVERIFY(!QFileInfo::exists(record));
    }

    // The learner's row is written first; a record that cannot be written is
    // then reported, and the result is still shown.
    void aRecordThatCannotBeWrittenIsReportedAfterTheRow()
    {
        // A folder in the record's place makes creating the file fail whatever the user's rights
        // are.
        QVERIFY(QDir().mkdir(record));
        script({{"йод", {"иод"}}}, "Иван");
        Form1->StartSpeed->click();
        QCOMPARE(fx->script.texts("error"), QStringList{"Cannot create file " + record + "."});
        QCOMPARE(LineFile::load(fx->home + "/Top.top").size(), 1);
        QVERIFY(fx->script.texts("modal").contains("VicForm"));
        QCOMPARE(VicForm->Label1->text(), "Слов - 4. Ошибок - 1");
        // The failed write must not keep the main form from getting its whole term list back.
        QCOMPARE(Form1->terms().size(), 4);
    }

    void theTableCountsAndFilters_data()
    {
        QTest::addColumn<QString>("learner");
        QTest::addColumn<int>("period");
        QTest::addColumn<QStringList>("rows");
        // A row is the term, its wrong tries, the number of learners who made them, and each
        // spelling with its count. ёж has 4 tries by 3 learners: еж from Иван and Мария, ёш from
        // Иван, ежь from Пётр. Terms with more tries come first.
        QTest::addRow("everyone, all time")
            << "Все ученики" << 0
            << QStringList{"ёж|4|3|еж (2), ежь (1), ёш (1)", "йод|2|1|иод (2)", "кот|1|1|кт (1)"};
        QTest::addRow("one learner")
            << "Иван" << 0 << QStringList{"ёж|2|1|еж (1), ёш (1)", "кот|1|1|кт (1)"};
        // Пётр's lines are 40 days old and drop out: йод disappears, and ёж goes from 4 tries by 3
        // learners to 3 by 2.
        QTest::addRow("last 30 days")
            << "Все ученики" << 1 << QStringList{"ёж|3|2|еж (2), ёш (1)", "кот|1|1|кт (1)"};
        QTest::addRow("a learner with none lately") << "Пётр" << 1 << QStringList{};
    }
    void theTableCountsAndFilters()
    {
        QFETCH(QString, learner);
        QFETCH(int, period);
        QFETCH(QStringList, rows);
        // The times are taken from the fixture's clock, so that 2 and 40 days fall on either side
        // of the 30-day limit whenever the test runs.
        const QString recent = fx->clock.now().addDays(-2).toString("yyyy-MM-dd HH:mm");
        const QString old = fx->clock.now().addDays(-40).toString("yyyy-MM-dd HH:mm");
        // Two lines must not reach the table: the garbled one, which has too few fields, and the
        // one for рыба, which is not in the dictionary.
        fx->writeFile(
            record,
            recordLine(old, "Пётр", "йод", "иод") + recordLine(old, "Пётр", "йод", "иод") +
                recordLine(old, "Пётр", "ёж", "ежь") + "мусор\tбез\r\n" +
                recordLine(recent, "Иван", "ёж", "еж") + recordLine(recent, "Иван", "ёж", "ёш") +
                recordLine(recent, "Иван", "кот", "кт") + recordLine(recent, "Мария", "ёж", "еж") +
                recordLine(recent, "Мария", "рыба", "рыбба"));
        const QByteArray before = fx->readFile(record);
        QStringList learners, shown;
        QString empty;
        bool drillEnabled = false;
        // Values are copied out while the window is up and compared after it has closed. A failing
        // QCOMPARE inside the lambda would return from the lambda alone, and the test would go on.
        showHardWords([&](THardForm& form) {
            for (int i = 0; i < form.LearnerBox->count(); ++i)
                learners << form.LearnerBox->itemText(i);
            form.LearnerBox->setCurrentText(learner);
            form.PeriodBox->setCurrentIndex(period);
            shown = tableRows(*form.HardTable);
            empty = form.EmptyLabel->isVisible() ? form.EmptyLabel->text() : QString();
            drillEnabled = form.DrillButton->isEnabled();
        });
        QCOMPARE(learners, (QStringList{"Все ученики", "Иван", "Мария", "Пётр"}));
        QCOMPARE(shown, rows);
        QCOMPARE(drillEnabled, !rows.isEmpty());
        QCOMPARE(empty,
                 rows.isEmpty() ? "За выбранный срок у выбранных учеников ошибок нет." : QString());
        QCOMPARE(fx->readFile(record), before); // the garbled line is kept
        QCOMPARE(fx->script.texts("modal").count("HardForm"), 1);
    }

    void aDictionaryWithoutRecordSaysSo()
    {
        QString empty;
        // The flags start as the opposite of what is expected, so the test cannot pass if the
        // window never appears.
        bool tableShown = true, drillEnabled = true;
        showHardWords([&](THardForm& form) {
            empty = form.EmptyLabel->text();
            tableShown = form.HardTable->isVisible();
            drillEnabled = form.DrillButton->isEnabled();
        });
        QCOMPARE(empty, "В этом словаре пока нет трудных слов: ошибок не записано.");
        QVERIFY(!tableShown);
        QVERIFY(!drillEnabled);
    }

    void aRecordThatCannotBeReadIsReported()
    {
        // A folder stands in the record's place again, this time to make reading fail. After the
        // error the window still opens, as if nothing had been recorded.
        QVERIFY(QDir().mkdir(record));
        QString empty;
        showHardWords([&](THardForm& form) { empty = form.EmptyLabel->text(); });
        QCOMPARE(fx->script.texts("error"), QStringList{"Cannot open file " + record + "."});
        QCOMPARE(empty, "В этом словаре пока нет трудных слов: ошибок не записано.");
    }

    // The drill asks the words the table shows, and only those, as any
    // dictation; afterwards the list is the whole dictionary again.
    void theDrillAsksOnlyTheShownWords_data()
    {
        QTest::addColumn<QString>("learner");
        QTest::addColumn<QStringList>("expected");
        QTest::addRow("everyone") << "Все ученики" << QStringList{"ёж", "йод"};
        QTest::addRow("one learner") << "Иван" << QStringList{"ёж"};
    }
    void theDrillAsksOnlyTheShownWords()
    {
        QFETCH(QString, learner);
        QFETCH(QStringList, expected);
        const QString when = fx->clock.now().toString("yyyy-MM-dd HH:mm");
        fx->writeFile(record, recordLine(when, "Иван", "ёж", "еж") +
                                  recordLine(when, "Пётр", "йод", "иод"));
        // ёж gets one wrong answer in the drill itself, to show that a drill is recorded like any
        // dictation. йод is answered right.
        script({{"ёж", {"ёжж"}}}, "Иван");
        showHardWords([&](THardForm& form) {
            form.LearnerBox->setCurrentText(learner);
            // The click closes the window and starts the dictation, which has finished by the time
            // showHardWords() returns.
            form.DrillButton->click();
        });
        QStringList distinct = asked;
        distinct.removeDuplicates();
        distinct.sort();
        expected.sort();
        QCOMPARE(distinct, expected);
        // Wrong and right at that asking, then asked again later and right.
        QCOMPARE(asked.count("ёж"), 3);
        QVERIFY(fx->script.texts("modal").contains("VicForm"));
        // The count of words is that of the drill, 2 or 1, and not the 4 of the dictionary.
        QCOMPARE(VicForm->Label1->text(), QString("Слов - %1. Ошибок - 1").arg(expected.size()));
        QCOMPARE(Form1->terms(), (QStringList{"кот", "ёж", "йод", "щука"}));
        // The drill adds its line behind those already in the record, under the name given at the
        // prompt and not the learner chosen in the filter.
        QCOMPARE(recordLines().last(), "Иван\tёж\tёжж");
    }

    void theItemNeedsAnOpenDictionary()
    {
        QMenu* test = Form1->menuBar()->findChild<QMenu*>("TestMenu");
        QVERIFY(test);
        QCOMPARE(test->actions().last(), Form1->HardWords);
        QCOMPARE(Form1->HardWords->text(), "Трудные слова");
        // No menu is really opened, so the signal that brings its items up to date is sent by
        // hand, here and again after the dictionary's state has changed.
        emit test->aboutToShow();
        QVERIFY(Form1->HardWords->isEnabled());
        Form1->N13Click();
        emit test->aboutToShow();
        QVERIFY(!Form1->HardWords->isEnabled());
        // Even when run from elsewhere, there is nothing to show without one.
        Form1->HardWordsClick();
        QVERIFY(!fx->script.texts("modal").contains("HardForm"));
    }
};

ORFELIK_TEST_MAIN(HardWordsTest)
#include "test_hardwords.moc"
