/*
 * Drives the result dialog, the results window and the reminder window through their real widgets,
 * with scripted answers in place of a user. A typical test writes a log file, puts answers and
 * per-window callbacks into ScriptedDialogs, runs Execute or Remind, then compares the recorded
 * calls, the widgets' state and the log's bytes. The callbacks run while a window is up, so values
 * needed after it closes are copied out into local variables. The log is reached by a relative
 * name, so the tests depend on init() making a fresh directory current. The last test swaps the
 * script for the real dialogs, with a timer closing the windows.
 */
#include "TestMain.h"
#include "support/ApplicationFont.h"
#include "support/CountingBeeper.h"
#include "support/Files.h"
#include "support/FixedClock.h"

#include "store/Failure.h"
#include "store/LineFile.h"
#include "store/ResultsLog.h"
#include "support/ScriptedDialogs.h"
#include "ui/Error.h"
#include "ui/Handler.h"
#include "ui/Top.h"
#include "ui/Vic.h"
#include "ui/WindowGeometry.h"

#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStringEncoder>
#include <QStringListModel>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using Files::cp1251;
using Files::readBytes;
using Files::writeBytes;

// Two CRLF-ended rows in Windows-1251. The second has none of the log's columns, so a test that
// finds these bytes or rows again also shows that old lines are carried over as they stand, not
// parsed and rebuilt.
const QByteArray oldRows = cp1251("01.01.2024 Старый          5         1         старый.ttt") +
                           "\r\n" + cp1251("второй ряд") + "\r\n";

} // namespace

// Qt Test runs the private slots in the order of their declaration on one object, so dir_ and
// clock_ are shared by the tests. A slot named with _data fills the table for the slot of the same
// name, which then runs once for each row.
class ResultWindowsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function, and again before each data row, so no row sees
    // a log written by the one before it.
    void init()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(QDir::setCurrent(dir_.path()));
        // Removing the whole directory also clears what is not a plain file, such as the directory
        // that resultsWindowClearFailureIsReported creates under the log's name.
        QDir(dir_.path()).removeRecursively();
        QVERIFY(QDir().mkpath(dir_.path()));
        // The directory was removed and made anew, so it has to be made current again; without
        // this the relative log name could resolve against the deleted one.
        QVERIFY(QDir::setCurrent(dir_.path()));
    }

    // --- The result dialog ---

    void resultAsksNameThenPutsRowOnTop()
    {
        // The log has to exist beforehand: the dialog adds to a log but does not create one, as
        // resultWithoutLogReportsAndShowsSummary checks.
        writeBytes(ResultsLog::fileName, oldRows);
        ScriptedDialogs script;
        script.inputs = {"Иван"};
        QString summary;
        // Runs in place of the user while the dialog is up. The summary is read here and the
        // window closed, which lets Execute return.
        script.modal["VicForm"] = [&](QDialog& window) {
            summary = window.findChild<QLabel*>("Label1")->text();
            window.close();
        };
        TVicForm form(script, clock_);
        form.WordCount = 12;
        form.ErrorsTotal = 3;
        // A full path goes in, while the row expected below holds the bare file name.
        form.DictFile = dir_.filePath("животные.ttt");
        form.Execute();

        // Exactly two calls, the name first and the summary second; an error box for the log would
        // make a third.
        QCOMPARE(script.calls.size(), 2u);
        QCOMPARE(script.calls[0].kind, "input");
        QCOMPARE(script.calls[0].caption, "");
        QCOMPARE(script.calls[0].text, "Ваше имя, филолог.");
        QCOMPARE(script.calls[0].value, "Полиглот");
        QCOMPARE(script.calls[1].kind, "modal");
        QCOMPARE(script.calls[1].caption, "Результат.");
        QCOMPARE(summary, "Слов - 12. Ошибок - 3");

        // The row's date comes from the clock handed to the form, not from the system, so the
        // expected text is the same on whatever day the test runs.
        const QString date = ResultsLog::rowDate(QDate(2024, 5, 12));
        // The name is padded to 10 characters and followed by 6 blanks, hence 6 + 6 after the four
        // letters of "Иван". The numbers fill 10 characters each, and the dictionary's name is cut
        // to 10: "животные.ttt" has 12 and becomes "животные.t".
        const QString row = date + " Иван" + QString(6 + 6, ' ') + "12        3         животные.t";
        // Comparing bytes rather than rows pins the encoding, the CRLF after the new row and the
        // untouched old rows below it.
        QCOMPARE(readBytes(ResultsLog::fileName), cp1251(row) + "\r\n" + oldRows);
    }

    // Qt Test runs a _data slot before init() is called for its rows, so the table must not count
    // on the fresh directory or on files in it.
    void resultNameField_data()
    {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QString>("name");
        QTest::addRow("typed") << std::optional<QString>("Иван") << "Иван      ";
        // Cancelling and clearing the field differ: a cancelled box, an empty optional, falls back
        // to the offered name "Полиглот", 8 letters and 2 blanks, while an empty answer is taken
        // as given and leaves 10 blanks.
        QTest::addRow("cancelled") << std::optional<QString>() << "Полиглот  ";
        QTest::addRow("empty") << std::optional<QString>("") << "          ";
        // Longer names are cut, not refused: of 15 letters the first 10 stay, so the columns after
        // the name keep their places.
        QTest::addRow("15 characters") << std::optional<QString>("Константинополь") << "Константин";
    }
    void resultNameField()
    {
        QFETCH(std::optional<QString>, answer);
        QFETCH(QString, name);
        // An empty log is enough for a row to be added; a missing one would give an error and no
        // row.
        writeBytes(ResultsLog::fileName, {});
        ScriptedDialogs script;
        script.inputs = {answer};
        TVicForm form(script, clock_);
        form.DictFile = "a.ttt";
        form.Execute();

        const QStringList rows = ResultsLog::load(ResultsLog::fileName);
        // One row from a log that was empty: neither the empty start nor the line end after the
        // new row counts as a row of its own.
        QCOMPARE(rows.size(), 1);
        const QString date = ResultsLog::rowDate(clock_.time.date());
        QCOMPARE(rows[0].left(date.size() + 1), date + ' ');
        // The name starts after the date and one blank and takes 10 characters. They are compared
        // with their padding, so a name of the wrong length fails here too.
        QCOMPARE(rows[0].mid(date.size() + 1, 10), name);
    }

    // The failure to write comes between the name and the summary and does not stop the dialog:
    // the user still sees the result. The log is not created as a side effect.
    void resultWithoutLogReportsAndShowsSummary()
    {
        ScriptedDialogs script;
        script.inputs = {"Иван"};
        QString summary;
        script.modal["VicForm"] = [&](QDialog& window) {
            summary = window.findChild<QLabel*>("Label1")->text();
            window.close();
        };
        TVicForm form(script, clock_);
        form.WordCount = 12;
        form.ErrorsTotal = 3;
        form.DictFile = "животные.ttt";
        form.Execute();

        QCOMPARE(script.calls.size(), 3u);
        QCOMPARE(script.calls[0].kind, "input");
        QCOMPARE(script.calls[1].kind, "error");
        QCOMPARE(script.calls[1].caption, errorTitle());
        QCOMPARE(script.calls[1].text, "Cannot open file Top.top.");
        QCOMPARE(script.calls[2].kind, "modal");
        QCOMPARE(summary, "Слов - 12. Ошибок - 3");
        QVERIFY(!QFileInfo::exists(ResultsLog::fileName));
    }

    // A log over the read bound says so, not that it cannot be opened; the
    // log stays as it was and the result stays on screen to be noted by hand.
    void resultOverATooLargeLogSaysSoAndShowsSummary()
    {
        {
            // resize() gives the file its length with no content to write, one byte over the
            // bound. The enclosing block closes the file before the form opens it.
            QFile log(ResultsLog::fileName);
            QVERIFY(log.open(QIODevice::WriteOnly));
            QVERIFY(log.resize(LineFile::maxFileBytes + 1));
        }
        ScriptedDialogs script;
        script.inputs = {"Иван"};
        QString summary;
        bool shown = false;
        script.modal["VicForm"] = [&](QDialog& window) {
            summary = window.findChild<QLabel*>("Label1")->text();
            // Read before close(), since the window is hidden afterwards; it shows that the
            // summary was really on screen and not merely set in a label.
            shown = window.isVisible();
            window.close();
        };
        TVicForm form(script, clock_);
        form.WordCount = 12;
        form.ErrorsTotal = 3;
        form.DictFile = "животные.ttt";
        form.Execute();

        QCOMPARE(script.texts("error"), QStringList{"File Top.top is too large."});
        QCOMPARE(script.calls.back().kind, "modal");
        QVERIFY(shown);
        QCOMPARE(summary, "Слов - 12. Ошибок - 3");
        // The length is unchanged, so the refused log was neither cut short nor given a new row.
        QCOMPARE(QFileInfo(ResultsLog::fileName).size(), LineFile::maxFileBytes + 1);

        // The results window says the same.
        script.calls.clear();
        // The calls were cleared just before, so the message compared below can come only from
        // this window and not from the dialog above.
        TTopForm top(script);
        top.Execute();
        QCOMPARE(script.texts("error"), QStringList{"File Top.top is too large."});
    }

    // Three ways to close the dialog: its own button, a close() as the window system would ask
    // for, and the Esc key. They may reach the form by different routes, yet the terms must be
    // restored exactly once by each.
    void resultCloseRestoresTerms_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addRow("button") << "button";
        QTest::addRow("window system") << "close";
        QTest::addRow("Esc") << "escape";
    }
    void resultCloseRestoresTerms()
    {
        QFETCH(QString, how);
        writeBytes(ResultsLog::fileName, {});
        ScriptedDialogs script;
        script.inputs = {std::nullopt};
        int restored = 0;
        bool visibleAfter = true;
        script.modal["VicForm"] = [&](QDialog& window) {
            // The terms are not restored before the dialog is closed. When this comparison fails
            // it returns from the lambda alone, and the test itself runs on to its later checks.
            QCOMPARE(restored, 0);
            if (how == "button")
                window.findChild<QPushButton*>("Button1")->click();
            else if (how == "close")
                window.close();
            else
                QTest::keyClick(&window, Qt::Key_Escape);
            // Taken inside the callback, so it shows what the button, close() or key did by
            // itself, before Execute goes on.
            visibleAfter = window.isVisible();
        };
        TVicForm form(script, clock_);
        form.RestoreTerms = [&] { ++restored; };
        form.Execute();

        QCOMPARE(restored, 1);
        QVERIFY(!visibleAfter);
        QCOMPARE(script.texts("error"), QStringList());
    }

    // An exception from RestoreTerms must neither keep the dialog open nor escape from Execute; it
    // ends as an error message after the close was asked for.
    void resultClosesEvenWhenRestoreFails()
    {
        writeBytes(ResultsLog::fileName, {});
        ScriptedDialogs script;
        script.inputs = {std::nullopt};
        bool visibleAfter = true;
        script.modal["VicForm"] = [&](QDialog& window) {
            window.findChild<QPushButton*>("Button1")->click();
            visibleAfter = window.isVisible();
        };
        TVicForm form(script, clock_);
        form.RestoreTerms = [] { throw Failure("Cannot open file животные.ttt"); };
        form.Execute();

        QVERIFY(!visibleAfter);
        // The message is the Failure's text with a full stop added: the text thrown above has
        // none.
        QCOMPARE(script.texts("error"), QStringList{"Cannot open file животные.ttt."});
    }

    void resultWindowLayout()
    {
        ScriptedDialogs script;
        TVicForm form(script, clock_);
        QCOMPARE(form.windowTitle(), "Результат.");
        QCOMPARE(form.pos(), QPoint(220, 130));
        // The form has not been shown yet, so this is the size it was built with. Once shown by
        // Execute the same 352 by 122 holds for the frame, as outerSizesOnShowing checks, and the
        // inside gets smaller.
        QCOMPARE(form.size(), QSize(352, 122));
        QVERIFY(!(form.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(form.windowFlags() & Qt::Tool);
        QCOMPARE(form.Label1->pos(), QPoint(60, 16));
        QVERIFY(form.Label1->font().bold());
        QCOMPARE(form.Button1->geometry(), QRect(120, 56, 75, 25));
        QCOMPARE(form.Button1->text(), "Хорошо");
    }

    // The result dialog's and the results window's sizes and places are outer
    // ones, frame included (the offscreen platform gives a 2-pixel frame); the
    // fixed windows have equal minimum and maximum sizes, so window managers
    // offer no maximize, and one maximized anyway shows normal again.
    void outerSizesOnShowing_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QRect>("outer");
        QTest::addColumn<bool>("fixed");
        QTest::addRow("result dialog") << "VicForm" << QRect(220, 130, 352, 122) << true;
        QTest::addRow("results window") << "TopForm" << QRect(309, 144, 400, 336) << false;
    }
    void outerSizesOnShowing()
    {
        QFETCH(QString, window);
        QFETCH(QRect, outer);
        QFETCH(bool, fixed);
        writeBytes(ResultsLog::fileName, oldRows);
        ScriptedDialogs script;
        QRect shown;
        Qt::WindowStates state;
        // Frame and state are read while the window is up, as the user would see it; the lambda
        // serves both runs below and overwrites the values of the first.
        script.modal[window] = [&](QDialog& dialog) {
            shown = dialog.frameGeometry();
            state = dialog.windowState();
            dialog.close();
        };
        TVicForm result(script, clock_);
        TTopForm top(script);
        // The cast gives both branches of the conditional one type; pointers to the two unrelated
        // form classes would not convert to each other.
        QWidget* form = window == "VicForm" ? static_cast<QWidget*>(&result) : &top;
        const auto execute = [&] { window == "VicForm" ? result.Execute() : top.Execute(); };
        execute();
        QCOMPARE(shown, outer);
        // Without a frame the inner and outer sizes would be equal, and the comparison above could
        // not tell whether the frame had been allowed for.
        QVERIFY(form->frameGeometry().width() > form->width()); // there is a frame
        QCOMPARE(form->minimumSize() == form->maximumSize(), fixed);
        // The results window can be resized, so coming back from maximized is asked of the fixed
        // dialog alone.
        if (!fixed)
            return;
        // Set between two runs: the second Execute has to drop the maximized state and bring back
        // the same outer rectangle before the window shows.
        form->setWindowState(Qt::WindowMaximized);
        execute();
        QCOMPARE(state, Qt::WindowNoState);
        QCOMPARE(shown, outer);
    }

    // --- The results window ---

    // The rows as stored, one for every line of the log, blank lines too.
    void resultsWindowShowsTheLog_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QStringList>("rows");
        QTest::addRow("as the program writes it")
            << oldRows
            << QStringList{"01.01.2024 Старый          5         1         старый.ttt",
                           "второй ряд"};
        // Two line ends in a row make a blank row, while the one at the very end closes "b" and
        // starts no row after it.
        QTest::addRow("LF only, blank line inside")
            << QByteArray("a\n\nb\n") << QStringList{"a", "", "b"};
        QTest::addRow("LF only, blank lines alone") << QByteArray("\n\n") << QStringList{"", ""};
        // CRLF counts as one line end and a lone CR as another. In these bytes "a" ends at LF, the
        // blank row at CRLF, "b" at the lone CR and "c" at LF, which makes four rows.
        QTest::addRow("lone CR between LFs")
            << QByteArray("a\n\r\nb\rc\n") << QStringList{"a", "", "b", "c"};
    }
    void resultsWindowShowsTheLog()
    {
        QFETCH(QByteArray, log);
        QFETCH(QStringList, rows);
        writeBytes(ResultsLog::fileName, log);
        ScriptedDialogs script;
        QStringList shown;
        script.modal["TopForm"] = [&](QDialog& window) {
            auto* model =
                qobject_cast<QStringListModel*>(window.findChild<QListView*>("ListTop")->model());
            // On failure this leaves the lambda with the list still empty. The comparison with the
            // rows after Execute then fails as well, as no table entry expects an empty list.
            QVERIFY(model);
            shown = model->stringList();
            window.close();
        };
        TTopForm form(script);
        form.Execute();
        QCOMPARE(shown, rows);
        QCOMPARE(script.calls.back().caption, "Результаты.");
        QCOMPARE(script.texts("error"), QStringList());
        // Showing the log leaves its bytes as they were.
        QCOMPARE(readBytes(ResultsLog::fileName), log);
    }

    void resultsWindowClearKeepsItOpen()
    {
        writeBytes(ResultsLog::fileName, oldRows);
        ScriptedDialogs script;
        bool open = false;
        // Starts at -1 so that the 0 expected later can come only from the callback having run.
        int rowsLeft = -1;
        script.modal["TopForm"] = [&](QDialog& window) {
            window.findChild<QPushButton*>("ClearButton")->click();
            // Taken between the two clicks: Clear must leave the window up, and the second button
            // is what closes it.
            open = window.isVisible();
            rowsLeft = window.findChild<QListView*>("ListTop")->model()->rowCount();
            window.findChild<QPushButton*>("Button")->click();
        };
        TTopForm form(script);
        form.Execute();
        QVERIFY(open);
        QCOMPARE(rowsLeft, 0);
        // The log is emptied, not deleted. That matters for the next result, since the result
        // dialog reports an error when the file is missing.
        QVERIFY(QFileInfo::exists(ResultsLog::fileName));
        QCOMPARE(QFileInfo(ResultsLog::fileName).size(), 0);
        QCOMPARE(script.confirms.size(), 0u);
        // Clear acts at once, with no question put to the user first.
        QCOMPARE(script.texts("confirm"), QStringList());
    }

    void resultsWindowWithoutLog()
    {
        // A missing log is reported and the earlier rows stay in the list.
        writeBytes(ResultsLog::fileName, oldRows);
        ScriptedDialogs script;
        TTopForm form(script);
        // The first run fills the list from the log; the same form is then used again after the
        // file is gone.
        form.Execute();
        QVERIFY(QFile::remove(ResultsLog::fileName));

        script.calls.clear();
        int rowsShown = -1;
        script.modal["TopForm"] = [&](QDialog& window) {
            // Counted before Clear is clicked, so it tells what the failed reading left in the
            // list: the 2 rows of the first run.
            rowsShown = form.ListTop->model()->rowCount();
            window.findChild<QPushButton*>("ClearButton")->click();
            window.close();
        };
        form.Execute();
        QCOMPARE(script.texts("error"), QStringList{"Cannot open file Top.top."});
        // The error comes before the window and not over it; with the calls cleared above, the
        // first entry belongs to the second run.
        QCOMPARE(script.calls.front().kind, "error");
        QCOMPARE(rowsShown, 2);
        // Clear creates an empty log where there was none, so results can be stored again.
        QVERIFY(QFileInfo::exists(ResultsLog::fileName));
        QCOMPARE(QFileInfo(ResultsLog::fileName).size(), 0);
    }

    void resultsWindowClearFailureIsReported()
    {
        // A directory under the log's name makes both operations fail: it can be neither read as a
        // file nor created as one. So one run gives both messages, the first on opening the window
        // and the second on Clear.
        QVERIFY(QDir().mkdir(ResultsLog::fileName));
        ScriptedDialogs script;
        bool open = false;
        script.modal["TopForm"] = [&](QDialog& window) {
            window.findChild<QPushButton*>("ClearButton")->click();
            // A failed Clear is reported and the window stays up.
            open = window.isVisible();
            window.close();
        };
        TTopForm form(script);
        form.Execute();
        QVERIFY(open);
        QCOMPARE(script.texts("error"),
                 (QStringList{"Cannot open file Top.top.", "Cannot create file Top.top."}));
    }

    // The sections' widths follow the rows' fields (resultsColumnsUnderHeader).
    void resultsHeader_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("text");
        // The leading blanks belong to the headings' text and are compared with it.
        QTest::addRow("date") << 0 << "  Дата";
        QTest::addRow("name") << 1 << "      Имя";
        QTest::addRow("words") << 2 << "    Слов";
        QTest::addRow("errors") << 3 << "  Ошибок";
        QTest::addRow("dictionary") << 4 << "  Словарь";
    }
    void resultsHeader()
    {
        QFETCH(int, section);
        QFETCH(QString, text);
        ScriptedDialogs script;
        TTopForm form(script);
        QCOMPARE(form.HeaderControl->count(), 5);
        QCOMPARE(form.HeaderControl->model()->headerData(section, Qt::Horizontal).toString(), text);
        // A section narrower than its size hint would cut its heading short.
        QVERIFY(form.HeaderControl->sectionSize(section) >=
                form.HeaderControl->sectionSizeHint(section));
    }

    void resultsWindowLayout()
    {
        ScriptedDialogs script;
        TTopForm form(script);
        // Shown directly and not through Execute, so the inside measures 400 by 336 here. Under
        // Execute those numbers are the outer ones, frame included.
        form.show();
        QCOMPARE(form.windowTitle(), "Результаты.");
        QCOMPARE(form.pos(), QPoint(309, 144));
        QCOMPARE(form.size(), QSize(400, 336));
        QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);
        QCOMPARE(form.HeaderControl->geometry(), QRect(0, 0, 400, 17));
        // The list starts right below the 17-pixel header and ends at 17 + 248 = 265, above the
        // buttons at 276.
        QCOMPARE(form.ListTop->geometry(), QRect(0, 17, 400, 248));
        QVERIFY(form.ListTop->uniformItemSizes());
        const QFontMetrics metrics(form.ListTop->font());
        // A wide and a narrow character with the same advance mean a fixed-pitch font. The log's
        // columns are made with blanks and line up only in such a font.
        QCOMPARE(metrics.horizontalAdvance("Ж"), metrics.horizontalAdvance("i"));
        QCOMPARE(metrics.horizontalAdvance("W"), metrics.horizontalAdvance("."));
        form.Rows->setStringList({"a", "b"});
        // Lets the pending layout and paint events run before the places of the new rows are read.
        QCoreApplication::processEvents();
        // The distance between two rows is 14 pixels or the font's height, whichever is more: a
        // font 12 high still gives 14, one 20 high gives 20, so larger letters do not overlap.
        QCOMPARE(form.ListTop->visualRect(form.Rows->index(1)).top() -
                     form.ListTop->visualRect(form.Rows->index(0)).top(),
                 std::max(14, metrics.height()));
        QCOMPARE(form.ListTop->palette().color(QPalette::Base),
                 form.palette().color(QPalette::Button));
        QCOMPARE(form.Button->geometry(), QRect(108, 276, 75, 25));
        QCOMPARE(form.ClearButton->geometry(), QRect(202, 276, 75, 25));
        QCOMPARE(form.ClearButton->text(), "Очистить");

        // Full width follows the window.
        form.resize(500, 336);
        QCOMPARE(form.ListTop->width(), 500);
        QCOMPARE(form.HeaderControl->width(), 500);
    }

    // The rows' fixed-pitch font follows the system font, a whole row fits
    // the list, and each field starts under its own heading.
    void resultsColumnsUnderHeader_data()
    {
        QTest::addColumn<int>("points");
        // Zero stands for the font left as it is; the check that the rows have grown is skipped
        // for it.
        QTest::addRow("default font") << 0;
        QTest::addRow("14 pt") << 14;
        QTest::addRow("20 pt") << 20;
    }
    void resultsColumnsUnderHeader()
    {
        QFETCH(int, points);
        // Comes before the form is built, since the form's list is expected to take its size from
        // the system font.
        ApplicationFont font(points);
        const QString row =
            ResultsLog::makeRow("01.01.2024", ResultsLog::DopProb("Иван"), 12, 3, "животные.ttt");
        // 10 for the date, 1 blank, 10 for the name, 6 blanks, then 10 each for words, errors and
        // dictionary. The offsets used below rest on this layout.
        QCOMPARE(row.size(), 57);
        ScriptedDialogs script;
        TTopForm form(script);
        form.Rows->setStringList({row});
        form.show();
        // The sections' and the item's places are read below, so the window must be on screen and
        // laid out first.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QFontInfo rows(form.ListTop->font());
        QVERIFY(rows.fixedPitch());
        QVERIFY(rows.pixelSize() >= 11);
        if (points > 0)
            QVERIFY(rows.pixelSize() > 11); // grown with the system font
        const QFontMetrics metrics(form.ListTop->font());
        const QRect item = form.ListTop->visualRect(form.Rows->index(0));
        // The whole row, trailing blanks of its fields included, has to be narrower than the
        // visible part of the list.
        QVERIFY(metrics.horizontalAdvance(row) < form.ListTop->viewport()->width());
        // Each value lies wholly under its heading: the date does not run on
        // under "Имя", nor the dictionary past the last heading.
        const int starts[] = {0, 11, 27, 37, 47}; // date, name, words, errors, dictionary
        // Lengths of the visible values, not of the padded fields: "Иван" takes characters 11 to
        // 14 of a field that runs to 20. Blanks may therefore run under the next heading, but
        // letters and digits may not.
        const int lengths[] = {10, 4, 2, 1, 10};  // 01.01.2024, Иван, 12, 3, животные.t
        // The item's text starts past the style's margin.
        const int text = form.ListTop->viewport()->x() + item.left() +
                         form.ListTop->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr,
                                                            form.ListTop) +
                         1;
        // Measures the text before the value and the text up to its end. With a pitch of 7 pixels
        // the name would run from 11 * 7 = 77 to 15 * 7 = 105 past the start of the text. Header
        // and list share the same left edge, so both sets of positions can be compared directly.
        for (int field = 0; field < 5; ++field) {
            const int x = text + metrics.horizontalAdvance(row.left(starts[field]));
            const int end =
                text + metrics.horizontalAdvance(row.left(starts[field] + lengths[field]));
            const int left = form.HeaderControl->sectionViewportPosition(field);
            const int right = left + form.HeaderControl->sectionSize(field);
            QVERIFY2(x >= left && end <= right,
                     qPrintable(QString("field %1 at %2..%3, heading %4..%5")
                                    .arg(field)
                                    .arg(x)
                                    .arg(end)
                                    .arg(left)
                                    .arg(right)));
        }
    }

    // --- The reminder window ---

    void reminderFitsTheTerm_data()
    {
        // The outer width is 12 pixels a letter but at least 95: 7 letters would give 84 and get
        // 95, 8 give 96. The button, 75 wide, starts at half the outer width less 38, rounded: 95
        // gives 9.5 and so 10, 108 gives 16, 300 gives 112.
        QTest::addColumn<int>("characters");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("buttonLeft");
        QTest::addRow("1 character") << 1 << 95 << 10;
        QTest::addRow("7 characters") << 7 << 95 << 10;
        QTest::addRow("8 characters") << 8 << 96 << 10;
        QTest::addRow("9 characters") << 9 << 108 << 16;
        QTest::addRow("10 characters") << 10 << 120 << 22;
        QTest::addRow("25 characters") << 25 << 300 << 112;
    }
    void reminderFitsTheTerm()
    {
        QFETCH(int, characters);
        QFETCH(int, width);
        QFETCH(int, buttonLeft);
        const QString term(characters, u'ж');
        ScriptedDialogs script;
        QString shown;
        bool focused = false;
        script.modal["FormError"] = [&](QDialog& window) {
            shown = window.findChild<QLabel*>("LabelError")->text();
            // The button has the focus as soon as the window shows, so the keyboard can dismiss it
            // without a Tab first.
            focused = window.focusWidget() == window.findChild<QPushButton*>("ButtonError");
            window.close();
        };
        TFormError form(script);
        form.Remind(term);
        QCOMPARE(shown, term);
        QVERIFY(focused);
        QCOMPARE(form.frameGeometry().width(), width);
        QCOMPARE(form.ButtonError->geometry(), QRect(buttonLeft, 40, 75, 25));
        // The label spans the inside of the window, which is narrower than the outer width the
        // rule sets; the word has to fit this smaller space.
        QCOMPARE(form.LabelError->geometry(), QRect(0, 0, form.width(), 24));
        // The whole word shows, however wide the font's letters are.
        QVERIFY(QFontMetrics(form.LabelError->font()).horizontalAdvance(term) <=
                form.LabelError->width());
        // The height is that of the inside, unlike the width, which is counted with the frame.
        QCOMPARE(form.height(), 78);
        QCOMPARE(script.calls.back().caption, "Запомни!!!");
    }

    // A term of a UTF-8 list may hold й and ё decomposed: the width counts
    // the letters, not the letters and their marks.
    void reminderCountsLettersNotTheirMarks()
    {
        // Ten letters written as 20 characters, each letter followed by a combining mark. Counting
        // characters would give 20 * 12 = 240 pixels; the rule wants 10 * 12 = 120.
        const QString term = QString("и\u0306").repeated(5) + QString("е\u0308").repeated(5);
        ScriptedDialogs script;
        TFormError form(script);
        form.Remind(term);
        QCOMPARE(form.frameGeometry().width(), 120);
        QCOMPARE(form.ButtonError->geometry(), QRect(22, 40, 75, 25));
        // The marks are left out of the count alone; the text shown is still the decomposed one.
        QCOMPARE(form.LabelError->text(), term);
    }

    // The reminder shows the term as it is spelt, tags and all: the learner
    // must see the very word.
    void reminderShowsMarkupAsTyped_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addRow("a break tag") << "<br>";
        QTest::addRow("bold tags") << "<b>кот</b>";
        QTest::addRow("an entity") << "&amp;";
    }
    void reminderShowsMarkupAsTyped()
    {
        QFETCH(QString, term);
        ScriptedDialogs script;
        int redPixels = 0;
        script.modal["FormError"] = [&](QDialog& window) {
            auto* label = window.findChild<QLabel*>("LabelError");
            // With plain text set, QLabel does not look for tags. Left to decide for itself, it
            // could take "<br>" for a line break and show nothing.
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QCOMPARE(label->text(), term);
            const QImage image = label->grab().toImage();
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // Counts the clearly red pixels, the colour of the term's letters. The limits
                    // pass over the background and the pale edges left by smoothing.
                    redPixels += c.red() > 160 && c.green() < 100 && c.blue() < 100;
                }
            }
            window.close();
        };
        TFormError form(script);
        form.Remind(term);
        // Checks the drawing itself: a label that treated the tag as markup could hold the right
        // text and still paint no letters.
        QVERIFY(redPixels > 20); // letters were drawn
    }

    // Fixed in size, so no maximize is offered; maximized all the same, it
    // comes back to the width of the rule before it shows.
    void reminderIsFixedAndNeverShowsMaximized()
    {
        ScriptedDialogs script;
        Qt::WindowStates state;
        int width = 0;
        script.modal["FormError"] = [&](QDialog& window) {
            state = window.windowState();
            width = window.frameGeometry().width();
            window.close();
        };
        TFormError form(script);
        // A short word first, which fixes the window at the least width of 95, so the next call
        // has to release that size and set another.
        form.Remind("кот");
        QCOMPARE(form.minimumSize(), form.maximumSize());
        form.setWindowState(Qt::WindowMaximized);
        // Ten letters, so 120 pixels and the button at 22, although the window was maximized and
        // last fixed at 95.
        form.Remind("переменная");
        QCOMPARE(state, Qt::WindowNoState);
        QCOMPARE(width, 120);
        QCOMPARE(form.ButtonError->x(), 22);
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QCOMPARE(form.height(), 78);
    }

    void reminderLooks()
    {
        ScriptedDialogs script;
        TFormError form(script);
        QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!(form.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(form.font().bold());
        // The form's own font is bold and would pass down to its children; the button has to be
        // set back to normal weight.
        QVERIFY(!form.ButtonError->font().bold());
        QVERIFY(form.LabelError->font().bold());
        QCOMPARE(form.LabelError->font().pixelSize(), 21);
        QCOMPARE(form.LabelError->palette().color(QPalette::WindowText), QColor(Qt::red));
        QCOMPARE(form.LabelError->alignment(), Qt::AlignHCenter | Qt::AlignTop);
    }

    // The word shows bold at 21 pixels in Liberation Sans, whose letters fit
    // the window's 12 pixels a letter; a word that does not fit shrinks, by as
    // little as it needs and never below the button's text, and one that does
    // not fit even then widens the window.
    void reminderWordSize_data()
    {
        QTest::addColumn<QString>("word");
        // The least size allowed, not the exact one: a word may show larger than listed, up to 21.
        QTest::addColumn<int>("least"); // pixel size; 0 for the button's text size
        QTest::addRow("кот") << "кот" << 21;
        QTest::addRow("собака") << "собака" << 21;
        QTest::addRow("учитель") << "учитель" << 21;
        QTest::addRow("шоколад") << "шоколад" << 21;
        QTest::addRow("здравствуйте") << "здравствуйте" << 20;
        QTest::addRow("праздник") << "праздник" << 19;
        QTest::addRow("карандаш") << "карандаш" << 19;
        QTest::addRow("одиннадцать") << "одиннадцать" << 19;
        QTest::addRow("прилагательное") << "прилагательное" << 20;
        QTest::addRow("переэкзаменовка") << "переэкзаменовка" << 20;
        // Wide letters repeated, the hard case for 12 pixels a letter: the first word must still
        // be 16 pixels or more, while the second may go down to the button's text size.
        QTest::addRow("ж ten times") << QString(10, u'ж') << 16;
        QTest::addRow("Ш ten times") << QString(10, u'Ш') << 0;
    }
    void reminderWordSize()
    {
        QFETCH(QString, word);
        QFETCH(int, least);
        ScriptedDialogs script;
        TFormError form(script);
        form.Remind(word);
        const QFont font = form.LabelError->font();
        const int buttonText = QFontInfo(form.ButtonError->font()).pixelSize();
        // QFontInfo tells which font is really in use, not the one asked for. With another family
        // put in its place the sizes in the table would mean nothing.
        QCOMPARE(QFontInfo(font).family(), "Liberation Sans");
        QVERIFY(font.bold());
        // std::max turns a listed 0 into the button's text size, and keeps that size as the floor
        // for the other words too.
        QVERIFY2(font.pixelSize() <= 21 && font.pixelSize() >= std::max(least, buttonText),
                 qPrintable(QString("%1 px in %2 of %3")
                                .arg(font.pixelSize())
                                .arg(form.LabelError->width())
                                .arg(form.frameGeometry().width())));
        QVERIFY(QFontMetrics(font).horizontalAdvance(word) <= form.LabelError->width());
        // A word between the two limits must be as large as the label allows, so one pixel more
        // has to be too wide. At 21 the size is capped, and at the button's size it is the window
        // that gives way, so neither is tested for this.
        if (font.pixelSize() < 21 && font.pixelSize() > buttonText) {
            QFont larger = font;
            larger.setPixelSize(font.pixelSize() + 1);
            QVERIFY(QFontMetrics(larger).horizontalAdvance(word) > form.LabelError->width());
        }
        // Wider than the rule of 12 pixels a letter and at least 95 means the window was stretched
        // for the word. That is allowed only once the letters are down to the button's size.
        if (form.frameGeometry().width() > std::max(95, 12 * int(word.size()))) {
            QCOMPARE(font.pixelSize(), buttonText); // widened only at the least size
            QCOMPARE(form.ButtonError->x(),
                     qRound(form.frameGeometry().width() * 0.5 - 38)); // still in the middle
        }
    }

    // The first reminder is centred across the screen. Later ones keep the left and top edges and
    // grow to the right, so the window does not jump from word to word.
    void reminderCentredOnceThenKeepsItsLeftEdge()
    {
        ScriptedDialogs script;
        TFormError form(script);
        form.Remind("кот");
        const QRect screen = form.screen()->availableGeometry();
        QCOMPARE(form.frameGeometry().center().x(), screen.center().x());
        const int left = form.x();
        const int top = form.y();
        form.Remind("переэкзаменовка");
        QCOMPARE(form.x(), left);
        QCOMPARE(form.y(), top);
        // 15 letters at 12 pixels. The width did change from the first word's 95, so the equal
        // left edge above is not just the result of an unchanged window.
        QCOMPARE(form.frameGeometry().width(), 180);
    }

    // --- Every window stays on the screen ---

    // A window placed where it would run past the screen's available area
    // moves in just enough; one larger than the area keeps its top left there.
    void windowsKeptInsideTheScreen_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("place");
        const QRect screen(0, 0, 1024, 768);
        QTest::addRow("inside") << QRect(299, 113, 344, 76) << screen << QPoint(299, 113);
        // The main window at twice the scale on a 1280x800 screen: 640x400.
        QTest::addRow("past the right edge")
            << QRect(299, 113, 344, 300) << QRect(0, 0, 640, 400) << QPoint(296, 100);
        // The area ends at 24 + 744 = 768 and the frame would end at 700 + 105 = 805, so it moves
        // up by 37 to 663; its left edge already fits and stays at 306.
        QTest::addRow("past the bottom, a panel on top")
            << QRect(306, 700, 308, 105) << QRect(0, 24, 1024, 744) << QPoint(306, 663);
        // Each direction is handled by itself: the left edge moves from -5 to the area's 10, while
        // the top stays at 30.
        QTest::addRow("left of the area")
            << QRect(-5, 30, 100, 50) << QRect(10, 0, 500, 500) << QPoint(10, 30);
        // 700 by 500 cannot fit into 640 by 400. Lining up the right and bottom edges would give
        // -60 and -100, so the area's top left has to win, which keeps the start of the window in
        // view.
        QTest::addRow("larger than the area")
            << QRect(100, 100, 700, 500) << QRect(0, 0, 640, 400) << QPoint(0, 0);
    }
    void windowsKeptInsideTheScreen()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, available);
        QFETCH(QPoint, place);
        QCOMPARE(keptInside(frame, available), place);
    }

    // --- The program's own dialogs show these windows with exec ---

    void windowsRunUnderExec()
    {
        writeBytes(ResultsLog::fileName, oldRows);
        QStringList shown;
        // exec blocks the test in an event loop of its own. A timer still fires inside that loop,
        // so it can close the window that the test's own code cannot reach.
        QTimer closer;
        // Closes whatever modal window is up, as the learner would.
        connect(&closer, &QTimer::timeout, [&] {
            if (QWidget* window = QApplication::activeModalWidget()) {
                // Recorded by object name where there is one and by class name otherwise, so that
                // an unnamed window shows up in the list too.
                shown << (window->objectName().isEmpty() ? window->metaObject()->className()
                                                         : window->objectName());
                window->close();
            }
        });
        // Repeats every 20 ms, so one timer serves the windows one after another; ticks with no
        // modal window up do nothing.
        closer.start(20);

        CountingBeeper refusals;
        QtDialogs dialogs(refusals);
        TTopForm top(dialogs);
        top.Execute();
        TFormError reminder(dialogs);
        reminder.Remind("кот");
        TVicForm result(dialogs, clock_);
        int restored = 0;
        result.RestoreTerms = [&] { ++restored; };
        result.DictFile = "a.ttt";
        result.Execute();

        // Four windows from three calls: the result dialog asks for the name in a box of its own
        // before it shows.
        QCOMPARE(shown, (QStringList{"TopForm", "FormError", "InputBox", "VicForm"}));
        QCOMPARE(restored, 1);
        QCOMPARE(ResultsLog::load(ResultsLog::fileName).size(), 3);
        // The timer closed the name box without an answer, which counts as cancelled, so the
        // offered name is stored. The new row comes first, above the two old ones.
        QVERIFY(ResultsLog::load(ResultsLog::fileName).first().contains("Полиглот"));
    }

private:
    // One temporary directory for the whole run, emptied by init() between tests and deleted when
    // the test object goes.
    QTemporaryDir dir_;
    FixedClock clock_;
};

// The class with Q_OBJECT is defined in a .cpp, so the code moc generates for it is included at
// the end, where the full definition has already been seen.
ORFELIK_TEST_MAIN(ResultWindowsTest)
#include "test_windows_results.moc"
