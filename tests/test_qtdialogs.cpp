/*
 * Shows the program's real dialogs, works them with keys, clicks and closes, and compares what the
 * user sees with what the caller gets back. A dialog call blocks in an event loop of its own, so a
 * test first queues its work on a timer, mostly through whenShown, and then makes the call; the
 * timer fires inside that loop. Tests that need the main window build a ProgramFixture and point
 * its dialogs at real ones for a while, and a scope guard points them back before the fixture
 * goes.
 */
#include "TestMain.h"
#include "support/ApplicationFont.h"
#include "support/ProgramFixture.h"

#include "ui/Dialogs.h"
#include "ui/Error.h"
#include "ui/Handler.h"
#include "ui/InputBox.h"
#include "ui/RecFile.h"
#include "ui/Top.h"
#include "ui/TypeAhead.h"
#include "ui/Vic.h"

#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QWindow>

namespace {

// The real dialogs, minding that none opens over another: a command that a key
// starts while a modal window is up is noted and abandoned at its first pause.
class NestingDialogs : public QtDialogs {
public:
    using QtDialogs::QtDialogs;
    QStringList nested; // what was asked for while a modal window was up

    QString inputBox(const QString& caption, const QString& prompt, const QString& value) override
    {
        // The first argument is the note left in nested, the second sets the type T that outermost
        // returns. A nested input box does not hand the value back: outermost throws for it.
        return outermost("input " + prompt, value,
                         [&] { return QtDialogs::inputBox(caption, prompt, value); });
    }
    void warning(const QString& text) override
    {
        // outermost keeps what show returns, which a void call does not have, so the lambda
        // returns a 0 that nobody reads. error and runModal do the same.
        outermost("warning", 0, [&] {
            QtDialogs::warning(text);
            return 0;
        });
    }
    bool confirm(const QString& text) override
    {
        return outermost("confirm " + text, false, [&] { return QtDialogs::confirm(text); });
    }
    void error(const QString& title, const QString& text) override
    {
        outermost("error " + text, 0, [&] {
            QtDialogs::error(title, text);
            return 0;
        });
    }
    std::optional<QString> openDictionary(const QString& initialPath) override
    {
        // The empty optional is spelled with its type, since T is deduced from it and std::nullopt
        // would make T the wrong type.
        return outermost("open", std::optional<QString>(),
                         [&] { return QtDialogs::openDictionary(initialPath); });
    }
    void runModal(QDialog& window) override
    {
        // The window's object name serves as the note, so a failing comparison of nested tells
        // which form was asked for.
        outermost(window.objectName(), 0, [&] {
            QtDialogs::runModal(window);
            return 0;
        });
    }

private:
    // Runs show and passes its result on when no other dialog call is in progress. Otherwise the
    // request is noted and show is not run: an error returns nothing, any other kind throws, which
    // unwinds the command that asked. With a warning up, depth_ is 1, so a key that asks for an
    // input box leaves "input ..." in nested and gets an exception. An error must not throw, or a
    // handler that reports the first exception through error would raise a second one.
    template <typename T, typename Show> T outermost(const QString& what, T nothing, Show show)
    {
        if (depth_ > 0) {
            nested << what;
            if (!what.startsWith("error"))
                throw std::runtime_error("a modal window over a modal window");
            return nothing;
        }
        ++depth_;
        const T result = show();
        --depth_;
        return result;
    }
    int depth_ = 0;
};

} // namespace

// The dialogs the program really shows, driven by keys while they run.
class QtDialogsTest : public QObject {
    Q_OBJECT

    CountingBeeper refusals;
    // Built with the beeper above, so refusals has to stay declared before it: members are
    // constructed in the order of their declaration.
    QtDialogs dialogs{refusals};

    // Runs check on the modal window once it is up, then act, which must
    // close it: a window that act left up fails the test.
    template <typename Window>
    void whenShown(std::function<void(Window*)> check, std::function<void(Window*)> act)
    {
        // Queued before the caller opens its dialog, the timer fires once the dialog's event loop
        // turns. By then whenShown has returned, so check and act are captured by value. What
        // those functions themselves capture by reference has to live until the dialog call
        // returns, as locals of the test do.
        QTimer::singleShot(0, [=] {
            // The cast gives null for a modal window of another class as well as for none, so a
            // test that meets the wrong kind of dialog fails here.
            auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
            QVERIFY(window);
            if (check)
                check(window);
            act(window);
            // Only the pointer is compared: another modal window on top, or none at all, both
            // count as this one being gone.
            const bool stillUp = QApplication::activeModalWidget() == window;
            // Closed all the same, so a failure leaves no window up to hang the test.
            if (stillUp)
                window->close();
            QVERIFY2(!stillUp, qPrintable(window->windowTitle() + " is still up"));
        });
    }

    // Types text the way a keyboard does, letter by letter (QTest knows ASCII only).
    static void type(QWidget* widget, const QString& text)
    {
        // Key code 0 leaves the text to carry the letter, so Cyrillic needs no keyboard layout.
        // Each event carries one QChar, which suits the letters typed here; a character outside
        // the basic plane, such as an emoji, would be split into two halves.
        for (const QChar letter : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
            QApplication::sendEvent(widget, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(letter));
            QApplication::sendEvent(widget, &release);
        }
    }

    // One key whose text may be more than one character.
    static void pressKey(QWidget* widget, const QString& text)
    {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text);
        QApplication::sendEvent(widget, &release);
    }

    // Opens the window that a row of mainMenuKeysWaitForModalWindows_data names and returns when
    // it has closed, so the work on the window must be queued beforehand. The names here and in
    // that table have to agree: an unknown one fails the test.
    static void showWindow(Dialogs& real, const QString& window, const QString& folder)
    {
        // Execute takes no arguments, so the recorder gets its folders and its target file through
        // these fields before it is called.
        RecForm->HomeDir = Form1->HomeDir;
        RecForm->DictDir = folder;
        RecForm->TargetName = "кошка.wav";
        if (window == "open dialog")
            real.openDictionary(folder + "/Звери.ttt");
        else if (window == "input box")
            real.inputBox("СЛОВАРЬ", "Введи,дружок,услышанное слово", "");
        else if (window == "warning")
            real.warning("Словарь с этим именем уже существует!");
        else if (window == "confirm")
            real.confirm("Действительно удалить термин?");
        else if (window == "error")
            real.error("Orfelik", "File not found.");
        else if (window == "recorder")
            RecForm->Execute();
        else if (window == "reminder")
            real.runModal(*FormError);
        else if (window == "result")
            real.runModal(*VicForm);
        else if (window == "results")
            real.runModal(*TopForm);
        else
            QFAIL(qPrintable("no window " + window));
    }

    // Opens a popup of the modal window as a user would.
    static void openPopup(QWidget* modal, const QString& popup)
    {
        // Sends the event that the keyboard's menu key causes. The menu opens at a global
        // position, so the widget's centre is given in both coordinate systems.
        auto contextMenu = [](QWidget* widget) {
            QVERIFY(widget);
            const QPoint centre = widget->rect().center();
            QContextMenuEvent event(QContextMenuEvent::Keyboard, centre,
                                    widget->mapToGlobal(centre));
            QApplication::sendEvent(widget, &event);
        };
        if (popup == "completion list") {
            auto* name = modal->findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(name);
            // The folder's files are read in the background; the list shows
            // once they are known.
            auto* files = modal->findChild<QAbstractItemView*>("listView");
            QVERIFY(files);
            // The test's folder holds Звери.ttt and котёнок.ttt, so a single row means that the
            // listing is not finished. Typing before both are known could leave "кот" with nothing
            // to complete, and no list would open.
            QTRY_VERIFY(files->model()->rowCount(files->rootIndex()) > 1);
            name->setFocus();
            name->clear();
            type(name, "кот");
        } else if (popup == "file types" || popup == "look in") {
            auto* combo = modal->findChild<QComboBox*>(popup == "file types" ? "fileTypeCombo"
                                                                             : "lookInCombo");
            QVERIFY(combo);
            combo->showPopup();
        } else if (popup == "name menu") {
            contextMenu(modal->findChild<QLineEdit*>("fileNameEdit"));
        } else if (popup == "file list menu") {
            auto* list = modal->findChild<QAbstractItemView*>("listView");
            QVERIFY(list);
            // An item view takes its context menu events through its viewport, not through the
            // view widget itself.
            contextMenu(list->viewport());
        } else if (popup == "edit menu") {
            contextMenu(modal->findChild<QLineEdit*>("Edit"));
        }
    }

private slots:
    void inputBoxStartsWithTheDefaultSelected()
    {
        whenShown<InputBox>(
            [](InputBox* box) {
                QCOMPARE(box->windowTitle(), "СЛОВАРЬ");
                QCOMPARE(box->findChild<QLabel*>("Prompt")->text(), "Введи слово");
                QCOMPARE(box->edit()->text(), "Полиглот");
                QCOMPARE(box->edit()->selectedText(), "Полиглот");
                // The same limit shows in inputBoxKeepsToWhatTheFilesCanStore, where 300 typed
                // letters come back as 255.
                QCOMPARE(box->edit()->maxLength(), 255);
                QCOMPARE(box->focusWidget(), box->edit());
            },
            [](InputBox* box) {
                // Nothing is cleared first: the default is selected, so the first letter replaces
                // it. Without the selection the result would be "Полиглоткот".
                type(box->edit(), "кот");
                QTest::keyClick(box->edit(), Qt::Key_Return);
            });
        QCOMPARE(dialogs.inputBox("СЛОВАРЬ", "Введи слово", "Полиглот"), "кот");
    }

    // What was typed ahead at the main window goes into the box once it is
    // up, over the selected default and before what is typed there; Enter and
    // Esc typed ahead neither answer nor close anything.
    void inputBoxTakesWhatWasTypedAhead()
    {
        ProgramFixture fx;
        QtDialogs real(refusals);
        // The guard below is declared after real and fx and so runs before either is destroyed,
        // also when a check returns early. The fixture's dialogs therefore do not keep a pointer
        // to a dialog object that is gone.
        fx.dialogs.target = &real;
        auto restore = qScopeGuard([&] { fx.dialogs.target = &fx.script; });
        TypeAhead typed;
        // Typed at the main window, as the window system hands keys on.
        const std::pair<Qt::Key, const char*> keys[] = {{Qt::Key_K, "к"}, {Qt::Key_Return, "\r"},
                                                        {Qt::Key_O, "о"}, {Qt::Key_Escape, "\x1b"},
                                                        {Qt::Key_F2, ""}, {Qt::Key_T, "т"}};
        // The keys go to the window's handle rather than to a widget, so they take the route on
        // which Esc, F2 and Enter could act as commands. The letters need their text spelled out,
        // since the key codes are those of a Latin keyboard.
        for (const auto& [code, text] : keys)
            QTest::sendKeyEvent(QTest::Click, Form1->windowHandle(), code, QString::fromUtf8(text),
                                Qt::NoModifier);
        QVERIFY(Form1->isVisible());
        // Six keys were typed and three are kept: к, о and т. Enter and Esc carry control
        // characters and F2 has no text, so none of them adds anything.
        QCOMPARE(typed.text(), "кот");
        // The box takes the keys still on their way before it shows.
        QTimer poll;
        // A single zero timer could fire before the box is up, while the last keys are still being
        // taken. So the timer repeats every 10 ms and does nothing until an input box is the modal
        // window.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<InputBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Stopped before anything else, because QTRY_COMPARE below runs the event loop, where
            // the timer would enter this function a second time.
            poll.stop();
            // A failed check returns from this function alone and would leave the box waiting for
            // a user. The guard closes it, so inputBoxTypedAhead returns and the test can report.
            auto closeBox = qScopeGuard([box] {
                if (box->isVisible())
                    box->close();
            });
            // Waits for the text typed ahead before typing more, which fixes the order: "кот" and
            // then "ик" make "котик".
            QTRY_COMPARE(box->edit()->text(), "кот");
            type(box->edit(), "ик");
            QTest::keyClick(box->edit(), Qt::Key_Return);
        });
        // Started before the call below, which does not return until the box has closed.
        poll.start(10);
        QCOMPARE(dialogs.inputBoxTypedAhead("СЛОВАРЬ", "Введи слово", "Полиглот", typed), "котик");
        QVERIFY(Form1->isVisible());
    }

    void inputBoxCancelReturnsTheDefault()
    {
        whenShown<InputBox>({}, [](InputBox* box) {
            // The typed text replaces the selected default, so the result shows that Esc drops the
            // edit and does not just leave an untouched box.
            type(box->edit(), "другое");
            QTest::keyClick(box->edit(), Qt::Key_Escape);
        });
        QCOMPARE(dialogs.inputBox("", "Ваше имя", "Полиглот"), "Полиглот");

        // Closing the window by its frame counts as a cancel as well, with nothing typed this
        // time.
        whenShown<InputBox>({}, [](InputBox* box) { box->close(); });
        QCOMPARE(dialogs.inputBox("", "Ваше имя", "Полиглот"), "Полиглот");
    }

    void inputBoxKeepsToWhatTheFilesCanStore()
    {
        whenShown<InputBox>({}, [](InputBox* box) {
            box->edit()->clear();
            // The first 255 letters stay and the other 45 are dropped. Each я is one byte in
            // Windows-1251, while 汉 has no code there at all.
            type(box->edit(), QString(300, u'я'));
            type(box->edit(), "汉");
            box->edit()->insert("Ёж 🐈"); // a paste the files cannot store is refused whole
            QTest::keyClick(box->edit(), Qt::Key_Return);
        });
        QCOMPARE(dialogs.inputBox("", "", ""), QString(255, u'я'));
    }

    // Some input methods send й and ё as the base letter followed by its
    // combining mark, one key each or both in one: the box holds the letter,
    // and typing goes on after it.
    void inputBoxComposesWhatIsTyped_data()
    {
        // Each row is played key by key into a box that starts with value. result is what Enter
        // returns, and refused tells whether a tool tip was seen on the way.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("keys"); // "<Home>", "<Right>" or a key's text
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("refused");
        // Four keys make three letters: the breve joins the и before it into й, and о and д
        // follow.
        QTest::addRow("и, then the breve")
            << "" << QStringList{"и", "\u0306", "о", "д"} << "йод" << false;
        QTest::addRow("е, then the diaeresis")
            << "" << QStringList{"е", "\u0308", "ж"} << "ёж" << false;
        QTest::addRow("a capital, both in one key")
            << "" << QStringList{"Е\u0308", "ж"} << "Ёж" << false;
        // Home and Right put the cursor behind the и of "иод". The breve turns that letter into й,
        // and the x must land right behind it, giving "йxод": joining the two must not move the
        // cursor to the end of the word.
        QTest::addRow("the breve inside a word")
            << "иод" << QStringList{"<Home>", "<Right>", "\u0306", "x"} << "йxод" << false;
        // With no letter in front, the mark has nothing to join and is refused. The о after it is
        // still taken, so a refusal does not block the box.
        QTest::addRow("the breve alone") << "" << QStringList{"\u0306", "о"} << "о" << true;
        // Windows-1251 has no о with an acute accent, so the mark is refused while the о already
        // in the box stays.
        QTest::addRow("a stress mark") << "" << QStringList{"о", "\u0301"} << "о" << true;
    }
    void inputBoxComposesWhatIsTyped()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, keys);
        QFETCH(QString, result);
        QFETCH(bool, refused);
        // Tool tips are shared by the whole application, so one left from an earlier row would be
        // taken for a sign of this one.
        QToolTip::hideText();
        bool signShown = false;
        // Capturing by reference is sound here because inputBox below does not return before this
        // function has run, so keys and signShown are still there.
        whenShown<InputBox>({}, [&](InputBox* box) {
            for (const QString& key : keys) {
                if (key == "<Home>")
                    QTest::keyClick(box->edit(), Qt::Key_Home);
                else if (key == "<Right>")
                    QTest::keyClick(box->edit(), Qt::Key_Right);
                else
                    pressKey(box->edit(), key);
                // Looked at after every key and remembered, since a sign shown for one key may be
                // gone by the next. In the row with the breve alone it belongs to the first key,
                // and an accepted letter follows.
                signShown = signShown || QToolTip::isVisible();
            }
            QTest::keyClick(box->edit(), Qt::Key_Return);
        });
        QCOMPARE(dialogs.inputBox("", "Введите термин:", value), result);
        QCOMPARE(signShown, refused);
        QToolTip::hideText();
    }

    // What a paste through the clipboard leaves in the box. A line copied with
    // its line break keeps the line; a break or a NUL anywhere else, or a
    // character that Windows-1251 lacks, refuses the whole paste, and the box
    // says so. No box ever returns CR, LF or NUL.
    void inputBoxTakesOneLinePasted_data()
    {
        // The default matters when the paste is refused: it stays as it was, and Enter returns it.
        // When the paste is taken without Home, it replaces the default, which is selected.
        QTest::addColumn<QString>("value"); // the default, fully selected
        QTest::addColumn<QString>("how");   // "Ctrl+V", "Shift+Insert", "menu", "Home, Ctrl+V"
        QTest::addColumn<QString>("paste");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("sign"); // the tool tip shown, empty for none
        // The two signs tell the reasons apart: this one stands for a break or a NUL in the wrong
        // place, the next for characters that Windows-1251 lacks.
        const QString oneLine = "Можно ввести только одну строку.";
        const QString noSuchLetters = "Такие знаки ввести нельзя.";
        QTest::addRow("a line") << ""
                                << "Ctrl+V"
                                << "собака"
                                << "собака"
                                << "";
        QTest::addRow("a line with its LF") << ""
                                            << "Ctrl+V"
                                            << "собака\n"
                                            << "собака"
                                            << "";
        // CR LF counts as one line end, so both characters go, and "Иван" replaces the selected
        // "Полиглот".
        QTest::addRow("a line with its CR LF") << "Полиглот"
                                               << "Ctrl+V"
                                               << "Иван\r\n"
                                               << "Иван"
                                               << "";
        QTest::addRow("a line with its CR") << ""
                                            << "Shift+Insert"
                                            << "собака\r"
                                            << "собака"
                                            << "";
        QTest::addRow("from the menu, with its LF") << ""
                                                    << "menu"
                                                    << "собака\n"
                                                    << "собака"
                                                    << "";
        // Home drops the selection and moves the cursor to the front, so "кот" is kept and the
        // pasted line goes before it without its break.
        QTest::addRow("in front of text, with its LF") << "кот"
                                                       << "Home, Ctrl+V"
                                                       << "собака\n"
                                                       << "собакакот"
                                                       << "";
        // Once its single line end is gone the paste is empty. That is no refusal, so neither a
        // sign nor a beep is expected.
        QTest::addRow("only a line break") << ""
                                           << "Ctrl+V"
                                           << "\r\n"
                                           << ""
                                           << "";
        QTest::addRow("a break inside") << ""
                                        << "Ctrl+V"
                                        << "со\nбака"
                                        << "" << oneLine;
        // Dropping the final CR LF still leaves the one between the names, so nothing is pasted
        // and the default comes back.
        QTest::addRow("two lines") << "Полиглот"
                                   << "Ctrl+V"
                                   << "Иван\r\nПётр\r\n"
                                   << "Полиглот" << oneLine;
        // Only one line end may be dropped. "собака\n\n" would still end in a break after that, so
        // the whole paste is refused.
        QTest::addRow("two breaks at the end") << ""
                                               << "Ctrl+V"
                                               << "собака\n\n"
                                               << "" << oneLine;
        // In this order the two characters are two line ends, not one as CR LF is, so one of them
        // would remain.
        QTest::addRow("LF CR at the end") << ""
                                          << "menu"
                                          << "собака\n\r"
                                          << "" << oneLine;
        QTest::addRow("a break first") << "кот"
                                       << "Home, Ctrl+V"
                                       << "\nсобака"
                                       << "кот" << oneLine;
        // The NUL is joined on as a QChar, because a literal read as a C string would end at it
        // and the row would paste just "со".
        QTest::addRow("a NUL inside")
            << ""
            << "Ctrl+V" << (QString("со") + QChar(0) + "бака") << "" << oneLine;
        QTest::addRow("a NUL at the end")
            << "Полиглот"
            << "Shift+Insert" << QString("Иван") + QChar(0) << "Полиглот" << oneLine;
        QTest::addRow("an emoji") << ""
                                  << "Ctrl+V"
                                  << "Ёж 🐈"
                                  << "" << noSuchLetters;
        // The break at the end is allowed, so what decides is the emoji, and the sign names the
        // letters rather than the line.
        QTest::addRow("an emoji with its LF") << ""
                                              << "menu"
                                              << "🐈\n"
                                              << "" << noSuchLetters;
        // Text copied from where й and ё are stored decomposed arrives as the
        // letters; a mark that makes no letter of Windows-1251 is refused.
        QTest::addRow("decomposed letters") << ""
                                            << "Ctrl+V"
                                            << "и\u0306од и е\u0308ж"
                                            << "йод и ёж"
                                            << "";
        // Joins three rules in one paste: Е and its mark become Ё, the final LF goes, and the
        // result lands before the existing text, giving "Ёжкот".
        QTest::addRow("decomposed, with its LF, in front of text") << "кот"
                                                                   << "Home, Ctrl+V"
                                                                   << "Е\u0308ж\n"
                                                                   << "Ёжкот"
                                                                   << "";
        // One mark that makes no letter is enough to refuse the paste; the good letters around it
        // are not kept either.
        QTest::addRow("a stress mark") << ""
                                       << "Ctrl+V"
                                       << "мо\u0301ре"
                                       << "" << noSuchLetters;
    }
    void inputBoxTakesOneLinePasted()
    {
        QFETCH(QString, value);
        QFETCH(QString, how);
        QFETCH(QString, paste);
        QFETCH(QString, result);
        QFETCH(QString, sign);
        QToolTip::hideText();
        // The counter belongs to the test object and carries on from test to test, so it starts
        // from 0 for each row.
        refusals.count = 0;
        QString shownSign;
        whenShown<InputBox>({}, [&](InputBox* box) {
            QGuiApplication::clipboard()->setText(paste);
            // Makes sure that the clipboard holds the text unchanged, NUL and CR included.
            // Otherwise a row could pass because the clipboard, not the box, had altered the
            // paste.
            QCOMPARE(QGuiApplication::clipboard()->text(), paste);
            QLineEdit* edit = box->edit();
            // Done before the paste, since Home also ends the selection of the default. The rows
            // without it paste over the default.
            if (how.startsWith("Home"))
                QTest::keyClick(edit, Qt::Key_Home);
            if (how.endsWith("Ctrl+V"))
                QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            else if (how == "Shift+Insert")
                QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
            else
                QMetaObject::invokeMethod(edit, "paste"); // what the edit menu's item does
            // Read while the box is still up: the sign might not outlast the Enter that closes it.
            if (QToolTip::isVisible())
                shownSign = QToolTip::text();
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QCOMPARE(dialogs.inputBox("", "Введите термин:", value), result);
        QCOMPARE(shownSign, sign);
        // The beep and the sign go together: a refused paste sounds exactly once and an accepted
        // one not at all, also where a line break was dropped.
        QCOMPARE(refusals.count, sign.isEmpty() ? 0 : 1);
        QToolTip::hideText();
    }

    void warningHasOneButtonForEnterAndEsc_data()
    {
        QTest::addColumn<int>("key");
        QTest::addRow("Enter") << int(Qt::Key_Return);
        QTest::addRow("Esc") << int(Qt::Key_Escape);
    }
    void warningHasOneButtonForEnterAndEsc()
    {
        QFETCH(int, key);
        bool closed = false;
        whenShown<QMessageBox>(
            [](QMessageBox* box) {
                QCOMPARE(box->windowTitle(), "Warning");
                QCOMPARE(box->text(), "Словарь с этим именем уже существует!");
                QCOMPARE(box->icon(), QMessageBox::Warning);
                // With a single button, Enter and Esc have nothing else to choose, so each of the
                // two rows must close the box through it.
                QCOMPARE(box->buttons().size(), 1);
                QCOMPARE(box->buttons().first()->text(), "OK");
            },
            [&, key](QMessageBox* box) {
                QTest::keyClick(box, Qt::Key(key));
                // Noted while the box still exists. After warning has returned there is no box
                // left to ask.
                closed = !box->isVisible();
            });
        dialogs.warning("Словарь с этим именем уже существует!");
        QVERIFY(closed);
    }

    void confirmationIsYesOnlyForYes_data()
    {
        // how picks the branch of the act function: 0 presses Enter, 1 presses Esc, 2 closes the
        // window, and 3 clicks the box's escape button.
        QTest::addColumn<int>("how");
        QTest::addColumn<bool>("yes");
        QTest::addRow("Enter") << 0 << true;
        QTest::addRow("Esc") << 1 << false;
        QTest::addRow("close box") << 2 << false;
        QTest::addRow("No button") << 3 << false;
    }
    void confirmationIsYesOnlyForYes()
    {
        QFETCH(int, how);
        QFETCH(bool, yes);
        whenShown<QMessageBox>(
            [](QMessageBox* box) {
                QCOMPARE(box->windowTitle(), "Confirm");
                QCOMPARE(box->icon(), QMessageBox::Question);
                QStringList texts;
                // The order of the buttons follows the platform's style, so the texts are sorted
                // before they are compared.
                for (QAbstractButton* button : box->buttons())
                    texts << button->text();
                texts.sort();
                QCOMPARE(texts, (QStringList{"&No", "&Yes"}));
                // The default button is the one Enter presses, hence the expected true in the
                // "Enter" row.
                QCOMPARE(box->defaultButton()->text(), "&Yes");
            },
            [how](QMessageBox* box) {
                if (how == 0)
                    QTest::keyClick(box, Qt::Key_Return);
                else if (how == 1)
                    QTest::keyClick(box, Qt::Key_Escape);
                else if (how == 2)
                    box->close();
                else
                    box->escapeButton()->click();
            });
        QCOMPARE(dialogs.confirm("Действительно удалить термин?"), yes);
    }

    // Terms and file names are the user's text: markup in them is shown as typed.
    void messagesShowTheirTextAsTyped_data()
    {
        // Every text here would look different if it were read as rich text: tags would vanish or
        // take effect, and entities would turn into the characters they stand for.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addRow("warning, a break tag")
            << "warning"
            << "Звуковой файл, соответствующий термину <br>, не найден!";
        QTest::addRow("warning, bold tags")
            << "warning"
            << "Звуковой файл, соответствующий термину <b>кот</b>, не найден!";
        // Read as rich text, this would show as "<кот> &".
        QTest::addRow("warning, an entity") << "warning"
                                            << "&lt;кот&gt; &amp;";
        QTest::addRow("confirmation") << "confirm"
                                      << "<i>Действительно</i> удалить термин?";
        QTest::addRow("error, a file name") << "error"
                                            << "Cannot open file /tmp/<b>кот</b>.ttt.";
    }
    void messagesShowTheirTextAsTyped()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QString shown;
        whenShown<QMessageBox>(
            [&](QMessageBox* box) {
                QCOMPARE(box->textFormat(), Qt::PlainText);
                // Qt's own name for the label that draws the message. The box's format and the
                // label's are both checked, because the label is what the user sees.
                auto* label = box->findChild<QLabel*>("qt_msgbox_label");
                QVERIFY(label);
                QCOMPARE(label->textFormat(), Qt::PlainText);
                // Copied out because the box is gone by the time of the comparison at the end,
                // which covers all three kinds of message.
                shown = label->text();
            },
            [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
        if (kind == "warning")
            dialogs.warning(text);
        else if (kind == "confirm")
            dialogs.confirm(text);
        else
            dialogs.error("Orfelik", text);
        QCOMPARE(shown, text);
    }

    void errorBoxHasTheStopIcon()
    {
        whenShown<QMessageBox>(
            [](QMessageBox* box) {
                // The title is the first argument of error, whereas warning and confirm take no
                // title and use fixed ones.
                QCOMPARE(box->windowTitle(), "Orfelik");
                QCOMPARE(box->icon(), QMessageBox::Critical);
                QCOMPARE(box->text(), "File not found.");
                QCOMPARE(box->buttons().size(), 1);
            },
            [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
        dialogs.error("Orfelik", "File not found.");
    }

    // While a shared file is busy the user reads why and may give up; the box
    // goes by itself once the wait is over.
    void waitingSaysWhyAndCanBeGivenUp_data()
    {
        QTest::addColumn<int>("freeAfter"); // polls until the file is free; -1: never
        QTest::addColumn<bool>("giveUp");   // the user presses Esc
        QTest::addColumn<bool>("waited");
        // The three rows cover the two ways out of the wait: the file becoming free, with and
        // without a box in between, and the user's Esc. Only the last returns false.
        QTest::addRow("free at once: no box") << 0 << false << true;
        QTest::addRow("free after a while") << 3 << false << true;
        QTest::addRow("given up") << -1 << true << false;
    }
    void waitingSaysWhyAndCanBeGivenUp()
    {
        QFETCH(int, freeAfter);
        QFETCH(bool, giveUp);
        QFETCH(bool, waited);
        const QString text = "Журнал занят другим компьютером, подожди…";
        bool shown = false;
        // When the file is free at once no box comes up, so nothing may be queued: the timer would
        // fire later, find no modal window and fail.
        if (freeAfter != 0) {
            whenShown<QMessageBox>(
                [&](QMessageBox* box) {
                    shown = true;
                    QCOMPARE(box->windowTitle(), errorTitle());
                    QCOMPARE(box->text(), text);
                    QCOMPARE(box->icon(), QMessageBox::Information);
                    QCOMPARE(box->buttons().size(), 1);
                    QCOMPARE(box->buttons().first()->text(), "Cancel");
                },
                [giveUp](QMessageBox* box) {
                    if (giveUp)
                        QTest::keyClick(box, Qt::Key_Escape);
                    else
                        QVERIFY(QTest::qWaitFor([box] { return !box->isVisible(); }, 10000));
                });
        }
        // Each poll counts up. With freeAfter 3 the polls see 0, 1 and 2 and answer no, and the
        // fourth sees 3 and answers yes. With 0 the first poll answers yes. With -1 the left side
        // is false, so the file never becomes free and Esc has to end the wait.
        int polls = 0;
        const bool result =
            dialogs.waitFor(text, [&] { return freeAfter >= 0 && polls++ >= freeAfter; });
        QCOMPARE(result, waited);
        QCOMPARE(shown, freeAfter != 0);
        // However the wait ended, its box must have gone with it.
        QVERIFY(!QApplication::activeModalWidget());
    }

    // The window manager shows each box's own title. Qt puts the program's
    // file name ("orfelik") in the title bar of a window with an empty title,
    // and with a display name set it would add that to every title; neither
    // may happen.
    void titleBars_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        // The empty caption is the case that needs a title put in its place; the next row shows
        // that a caption that is given is kept.
        QTest::addRow("input box without a caption") << "input, no caption"
                                                     << "Орфелик";
        QTest::addRow("input box") << "input"
                                   << "СЛОВАРЬ";
        QTest::addRow("warning") << "warning"
                                 << "Warning";
        QTest::addRow("confirmation") << "confirm"
                                      << "Confirm";
        QTest::addRow("error box") << "error"
                                   << "Orfelik";
        QTest::addRow("open dialog") << "open"
                                     << "Open"; // the platform's own text
    }
    void titleBars()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        // Qt gives the application's name as the display name while none is set, so the two being
        // equal means that nothing gets added to the titles.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        // Stays in place if the timer's function gets no window, so the comparison at the end
        // fails with a readable text.
        QString shown = "(nothing shown)";
        // whenShown needs one window class, while these rows open several, so the work is queued
        // on a plain QWidget.
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(box && box->windowHandle());
            // Asks the native window, which has the title as handed to the window system. The
            // widget's own windowTitle would not show what Qt puts there by itself.
            shown = box->windowHandle()->title();
            box->close();
        });
        if (kind == "input, no caption")
            dialogs.inputBox("", "Ваше имя, филолог.", "Полиглот");
        else if (kind == "input")
            dialogs.inputBox("СЛОВАРЬ", "Введи,дружок,услышанное слово", "");
        else if (kind == "warning")
            dialogs.warning("Звуковой файл не найден!");
        else if (kind == "confirm")
            dialogs.confirm("Удалить?");
        else if (kind == "error")
            dialogs.error("Orfelik", "File not found.");
        else
            dialogs.openDictionary({});
        QCOMPARE(shown, title);
    }

    // The dialog keeps nothing from one showing to the next and writes no
    // settings: it opens where it is told, the working folder when it is told
    // nothing, whatever folder it was last left in.
    void openDialogKeepsNoConfiguration()
    {
        // Makes two folders with one dictionary each and an empty working folder, so each of the
        // three showings below has a different folder to be told apart by.
        QTemporaryDir root;
        for (const char* file : {"a/zveri.ttt", "b/ptitsy.ttt"}) {
            QDir().mkpath(QFileInfo(root.filePath(file)).absolutePath());
            ProgramFixture::writeFile(root.filePath(file), "a\r\n");
        }
        QDir().mkpath(root.filePath("working"));
        const QString a = QDir(root.filePath("a")).absolutePath();
        const QString b = QDir(root.filePath("b")).absolutePath();
        const QString working = QDir(root.filePath("working")).absolutePath();
        // The working folder belongs to the whole process. The guard puts it back even when a
        // comparison returns early, so later tests do not run from a removed temporary folder.
        const QString before = QDir::currentPath();
        QDir::setCurrent(working);
        auto restore = qScopeGuard([&] { QDir::setCurrent(before); });

        // Left in b with a file chosen there.
        whenShown<QFileDialog>({}, [&](QFileDialog* dialog) {
            QCOMPARE(dialog->directory().absolutePath(), a);
            // Leaves the dialog in another folder than it was opened in, which is what the next
            // two showings must not remember.
            dialog->setDirectory(b);
            dialog->selectFile(b + "/ptitsy.ttt");
            QTest::keyClick(dialog->findChild<QLineEdit*>("fileNameEdit"), Qt::Key_Return);
        });
        QCOMPARE(dialogs.openDictionary(a + "/zveri.ttt"), std::optional(b + "/ptitsy.ttt"));

        // Told nothing: the working folder, no name.
        whenShown<QFileDialog>({}, [&](QFileDialog* dialog) {
            QCOMPARE(dialog->directory().absolutePath(), working);
            QCOMPARE(dialog->findChild<QLineEdit*>("fileNameEdit")->text(), QString());
            // The history holds the folder just opened and no trace of a or b from the showing
            // before.
            QCOMPARE(dialog->history(), QStringList{working});
            dialog->reject();
        });
        QCOMPARE(dialogs.openDictionary({}), std::nullopt);

        // Told a dictionary: its folder, its name.
        whenShown<QFileDialog>({}, [&](QFileDialog* dialog) {
            // The folder comes from the path passed in, although the last showing ended in the
            // working folder and the one before it in b.
            QCOMPARE(dialog->directory().absolutePath(), a);
            QCOMPARE(dialog->findChild<QLineEdit*>("fileNameEdit")->text(), "zveri.ttt");
            dialog->reject();
        });
        QCOMPARE(dialogs.openDictionary(a + "/zveri.ttt"), std::nullopt);

        // Qt's settings, where the dialog would keep its history and last
        // folder, are nowhere: nothing read, nothing written.
        QSettings settings(QSettings::UserScope, "QtProject");
        QVERIFY(settings.allKeys().isEmpty());
        // A write is tried on purpose. setValue changes the copy in memory, and sync is the step
        // that goes to the file: it must fail and leave no file behind.
        settings.setValue("FileDialog/lastVisited", "file:///tmp");
        settings.sync();
        QCOMPARE(settings.status(), QSettings::AccessError);
        QVERIFY(!QFileInfo::exists(settings.fileName()));
        const QString config =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QVERIFY(!settings.fileName().startsWith(config));
    }

    // The size, type and date columns show what they hold whole, at the
    // default font and at 14 pt.
    void openDialogColumnsFitWhatTheyHold_data()
    {
        // 0 stands for leaving the font as it is, any other value is the size in points.
        QTest::addColumn<int>("points");
        QTest::addRow("default font") << 0;
        QTest::addRow("14 pt") << 14;
    }
    void openDialogColumnsFitWhatTheyHold()
    {
        QFETCH(int, points);
        // Set up before the dialog is opened, so the columns are measured with this font, and kept
        // until the test ends.
        ApplicationFont font(points);
        QTemporaryDir dir;
        ProgramFixture::writeFile(dir.filePath("Звери.ttt"), QByteArray(46, 'a'));
        QDir().mkpath(dir.filePath("Птицы"));
        QString cut;
        whenShown<QFileDialog>({}, [&](QFileDialog* dialog) {
            auto* view = dialog->findChild<QTreeView*>("treeView");
            QVERIFY(view);
            // One file and one folder make two rows. They are read in the background, and before
            // they are there the columns have nothing to be measured against.
            QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), 2);
            // The widths can change after the rows arrive, so the last column is waited for.
            // QTreeView makes sizeHintForColumn protected, while its base class has it public,
            // hence the cast.
            QTRY_VERIFY(view->columnWidth(3) >=
                        static_cast<QAbstractItemView*>(view)->sizeHintForColumn(3));
            // Starts at 1 because the name column is not part of the promise. Each of the others
            // has to fit both its widest entry and its header, and those that do not are collected
            // in cut, so one failure names them all and the dialog is still closed.
            for (int column = 1; column < view->header()->count(); ++column) {
                if (view->columnWidth(column) <
                        static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column) ||
                    view->columnWidth(column) < view->header()->sectionSizeHint(column))
                    cut +=
                        QString("column %1 is %2 wide for %3; ")
                            .arg(column)
                            .arg(view->columnWidth(column))
                            .arg(static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column));
            }
            dialog->reject();
        });
        dialogs.openDictionary(dir.filePath("Звери.ttt"));
        QCOMPARE(cut, QString());
    }

    void openDialogOffersDictionariesFirst()
    {
        QTemporaryDir dir;
        // Only the name is made, not the file, so accepting it shows that the dialog does not
        // insist on an existing file.
        const QString missing = dir.filePath("новый.ttt");
        whenShown<QFileDialog>(
            [](QFileDialog* dialog) {
                // The order counts: the dictionaries' filter comes first and the one for all files
                // second.
                QCOMPARE(dialog->nameFilters(),
                         (QStringList{"Файлы словарей (*.ttt)", "Все файлы (*)"}));
            },
            [missing](QFileDialog* dialog) {
                // A typed name of a file that does not exist is accepted.
                auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                QVERIFY(name);
                name->setText(missing);
                QTest::keyClick(name, Qt::Key_Return);
            });
        // The path passed in does not exist either, and the typed one takes its place in the
        // answer.
        QCOMPARE(dialogs.openDictionary(dir.filePath("старый.ttt")), std::optional(missing));

        whenShown<QFileDialog>({}, [](QFileDialog* dialog) { dialog->reject(); });
        QCOMPARE(dialogs.openDictionary({}), std::nullopt);
    }

    // Every way of naming a file opens it: typed letter by letter over what
    // the dialog offers, with the completion list showing or gone, or picked
    // from that list. The dialog comes up with the folder's zveri.ttt, as
    // after opening that dictionary.
    void openDialogTakesTypedNames_data()
    {
        // "<d>" stays a mark in the table because the temporary folder is made anew for each row
        // and its path is not known here.
        QTest::addColumn<QString>("typed");  // "<d>" is the shown folder's absolute path
        QTest::addColumn<QString>("chosen"); // relative to the folders' parent
        QTest::addColumn<QString>("how");    // "list shown", "no list", or "picked" from the list

        const std::pair<const char*, std::pair<const char*, const char*>> names[] = {
            {"bare name", {"zveri.ttt", "d/zveri.ttt"}},
            {"bare name of another", {"ptitsy.ttt", "d/ptitsy.ttt"}},
            {"full path in the shown folder", {"<d>/zveri.ttt", "d/zveri.ttt"}},
            {"full path of another in the shown folder", {"<d>/ptitsy.ttt", "d/ptitsy.ttt"}},
            {"full path below the shown folder", {"<d>/sub/zhuki.ttt", "d/sub/zhuki.ttt"}},
            {"full path into another folder", {"<d>/../e/ryby.ttt", "e/ryby.ttt"}},
            {"relative path down", {"sub/zhuki.ttt", "d/sub/zhuki.ttt"}},
            {"relative path up", {"../e/ryby.ttt", "e/ryby.ttt"}},
            {"missing bare name", {"novyi.ttt", "d/novyi.ttt"}},
            {"missing full path", {"<d>/novyi.ttt", "d/novyi.ttt"}},
        };
        // Ten names, each with the list shown and with none, make twenty rows; the two picked ones
        // below bring them to twenty-two.
        for (const auto& [what, name] : names) {
            for (const char* how : {"list shown", "no list"})
                QTest::addRow("%s, %s", what, how) << name.first << name.second << how;
        }
        QTest::addRow("bare name, picked") << "zveri.ttt"
                                           << "d/zveri.ttt"
                                           << "picked";
        QTest::addRow("full path in the shown folder, picked") << "<d>/zveri.ttt"
                                                               << "d/zveri.ttt"
                                                               << "picked";
    }
    void openDialogTakesTypedNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QFETCH(QString, how);
        QTemporaryDir root;
        // d is the folder shown and e its neighbour, so "../e/ryby.ttt" leads from one to the
        // other. novyi.ttt is left out, as the rows with missing names need.
        for (const char* file : {"d/zveri.ttt", "d/ptitsy.ttt", "d/sub/zhuki.ttt", "e/ryby.ttt"}) {
            QDir().mkpath(QFileInfo(root.filePath(file)).absolutePath());
            ProgramFixture::writeFile(root.filePath(file), "a\r\n");
        }
        const QString shown = QDir(root.filePath("d")).absolutePath();
        typed.replace("<d>", shown);

        whenShown<QFileDialog>({}, [&](QFileDialog* dialog) {
            // A failed check below returns from this function alone; the guard then closes the
            // dialog, or openDictionary would wait for ever.
            auto closeAll = qScopeGuard([dialog] {
                if (dialog->isVisible())
                    dialog->reject();
            });
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(name);
            QCOMPARE(name->text(), "zveri.ttt");
            // The folder's files are read in the background.
            auto* files = dialog->findChild<QAbstractItemView*>("listView");
            // The three rows are zveri.ttt, ptitsy.ttt and the folder sub. ryby.ttt lies in e and
            // is not listed.
            QTRY_COMPARE(files->model()->rowCount(files->rootIndex()), 3);
            name->setFocus();
            // The name offered is selected, so the first typed letter replaces it, as it would for
            // a user who types straight away.
            name->selectAll();
            // Picking from the list: all but the last letters typed, then the
            // list's first entry taken.
            const QString letters = how == "picked" ? typed.chopped(4) : typed;
            // For the picked rows ".ttt" is left off: "zveri.ttt" is typed as "zveri", and the
            // list has to supply the rest.
            for (const QChar letter : letters) {
                type(name, letter);
                // The pause lets the event loop run, so the completion list can open and follow
                // each letter. Without it the letters go in with no turn of the loop between them.
                if (how != "no list")
                    QTest::qWait(20);
            }
            if (how == "picked") {
                // The list may take a moment to open. Down moves to its first entry and Enter
                // takes it, which fills in the name but is not yet the Enter that opens the file.
                QTRY_VERIFY(QApplication::activePopupWidget());
                QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Down);
                QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
            }
            // A list that came up in spite of the fast typing is hidden, so these rows really
            // press Enter with no popup around.
            if (QWidget* list = QApplication::activePopupWidget(); list && how == "no list")
                list->hide();
            auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
            // The Open button must be usable for every name, the missing ones included.
            QVERIFY(buttons->button(QDialogButtonBox::Open)->isEnabled());
            // An open popup has the keyboard, so Enter goes to it, as from a real keyboard. In the
            // rows with the list shown this one Enter has to open the typed name and not merely
            // close the list.
            QWidget* keyboard = QApplication::activePopupWidget();
            QTest::keyClick(keyboard ? keyboard : name, Qt::Key_Return);
            QTRY_VERIFY(!dialog->isVisible());
        });
        const std::optional<QString> got = dialogs.openDictionary(shown + "/zveri.ttt");
        QVERIFY(got);
        // Compared as absolute paths, since chosen is written relative to the temporary root.
        QCOMPARE(QFileInfo(*got).absoluteFilePath(),
                 QFileInfo(root.filePath(chosen)).absoluteFilePath());
    }

    // The main menu's keys (Esc, F2, F3, F4) never act while a modal window is
    // up, also while one of its popups (a completion list, a combo box's list,
    // a context menu) has the keyboard: Esc closes the popup, a second Esc the
    // window.
    void mainMenuKeysWaitForModalWindows_data()
    {
        // An empty popup means that the key is pressed in the window itself.
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("popup");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("escCloses"); // the recorder takes Esc as a key to record with

        const std::pair<const char*, QStringList> windows[] = {
            {"open dialog",
             {"", "completion list", "file types", "look in", "name menu", "file list menu"}},
            {"input box", {"", "edit menu"}},
            {"warning", {""}},
            {"confirm", {""}},
            {"error", {""}},
            {"recorder", {""}},
            {"reminder", {""}},
            {"result", {""}},
            {"results", {""}},
        };
        const std::pair<const char*, Qt::Key> keys[] = {
            {"Esc", Qt::Key_Escape}, {"F2", Qt::Key_F2}, {"F3", Qt::Key_F3}, {"F4", Qt::Key_F4}};
        // Six cases for the open dialog, two for the input box and one for each of the seven other
        // windows make fifteen; with four keys each that is sixty rows.
        for (const auto& [window, popups] : windows) {
            for (const QString& popup : popups) {
                for (const auto& [name, key] : keys) {
                    // A row with a popup is named like "open dialog, file types, F2", one without
                    // like "warning, Esc". escCloses is false for the recorder alone.
                    QTest::addRow("%s, %s%s", window,
                                  qPrintable(popup.isEmpty() ? "" : popup + ", "), name)
                        << window << popup << int(key) << (QString(window) != "recorder");
                }
            }
        }
    }
    void mainMenuKeysWaitForModalWindows()
    {
        QFETCH(QString, window);
        QFETCH(QString, popup);
        QFETCH(int, key);
        QFETCH(bool, escCloses);

        // A dictionary is open and a term selected, so every one of the keys
        // would act from the main window.
        ProgramFixture fx;
        fx.open(fx.makeDictionary("Звери", {"кошка", "кот"}));
        // The main window starts out expanded, so the same check after the key would notice a
        // command that had folded it.
        QVERIFY(Form1->expanded());
        Form1->ListBox1->setCurrentIndex(Form1->ListBox1->model()->index(0, 0));
        QVERIFY(Form1->N22->isEnabled());
        const QString folder = QFileInfo(Form1->DictFile).absolutePath();
        // A second dictionary whose name starts with "кот", which openPopup types to bring up the
        // completion list.
        ProgramFixture::writeFile(folder + "/котёнок.ttt", {});

        NestingDialogs real(refusals);
        fx.dialogs.target = &real;
        auto restore = qScopeGuard([&] { fx.dialogs.target = &fx.script; });

        // Set on the last step of the Esc path. A check that fails in the timer's function returns
        // from there and leaves it false, and the end of the test notices.
        bool ran = false;
        QTimer::singleShot(0, [&] {
            // Whatever happens, no modal window stays up to hang the test.
            auto closeAll = qScopeGuard([] {
                // The popup goes first and then the modal windows, from the top one down, until
                // none is left.
                if (QWidget* popupShown = QApplication::activePopupWidget())
                    popupShown->close();
                while (QWidget* modal = QApplication::activeModalWidget())
                    modal->close();
            });
            QWidget* modal = QApplication::activeModalWidget();
            QVERIFY(modal);
            QWindow* keyboard = modal->windowHandle(); // the window the keys are typed in
            QVERIFY(keyboard);
            bool pressed = false;
            auto pressKey = [&] {
                // A popup that the key did not close has to be closed here: a menu may hold
                // openPopup in its own event loop, and that call would not return before the menu
                // is gone.
                auto closePopup = qScopeGuard([] {
                    if (QWidget* popupShown = QApplication::activePopupWidget())
                        popupShown->close();
                });
                QPointer<QWidget> shown =
                    QApplication::activePopupWidget(); // a menu goes when closed
                // Guards against a row that passes without testing its case: if a popup is named,
                // it has to be up when the key is pressed.
                QVERIFY(popup.isEmpty() || shown);
                QTest::keyClick(keyboard, Qt::Key(key));
                pressed = true;
                // Esc must take the popup away, while the other keys may leave it, since the guard
                // closes it anyway. With no popup the condition holds at once.
                if (key == Qt::Key_Escape)
                    QTRY_VERIFY(!shown || !shown->isVisible());
            };
            if (popup.isEmpty()) {
                pressKey();
            } else {
                // Some popups run an event loop of their own until they close.
                QTimer poll;
                // Prepared before openPopup, which may not return while the popup is open; the
                // timer still fires in the popup's own loop. It is stopped before the key is
                // pressed, so the key goes in once.
                QObject::connect(&poll, &QTimer::timeout, [&] {
                    if (QApplication::activePopupWidget()) {
                        poll.stop();
                        pressKey();
                    }
                });
                poll.start(10);
                openPopup(modal, popup);
                // The completion list does not hold openPopup up, so there the timer may fire only
                // during this wait.
                QTRY_VERIFY(pressed);
            }
            // An empty join means that the key started no command that asked for a window. The
            // joined text names the culprits if it did.
            QCOMPARE(real.nested.join(" | "), QString());
            QVERIFY(Form1->isVisible());
            QVERIFY(Form1->expanded());
            // Covers the function keys, and Esc in the recorder, which takes it as a key of its
            // own. The modal window must still be the same one; closeAll then ends it, so the call
            // that opened it returns.
            if (key != Qt::Key_Escape || (!escCloses && popup.isEmpty())) {
                QCOMPARE(QApplication::activeModalWidget(), modal);
                return;
            }
            // The first Esc may close the popup and nothing more. The window has to be up still,
            // and a second Esc is what closes it.
            if (!popup.isEmpty()) {
                QCOMPARE(QApplication::activeModalWidget(), modal);
                QTest::keyClick(keyboard, Qt::Key_Escape);
            }
            QTRY_VERIFY(!modal->isVisible());
            QVERIFY(Form1->isVisible());
            ran = true;
        });
        // Blocks until the window has closed; the timer's function above does its work meanwhile.
        showWindow(real, window, folder);
        // Checked again here, because a command could have started after the check inside, while
        // the windows were closing.
        QCOMPARE(real.nested.join(" | "), QString());
        QVERIFY(Form1->isVisible());
        // Only these rows reach the end of the timer's function; the others leave it early on
        // purpose.
        if (key == Qt::Key_Escape && escCloses)
            QVERIFY(ran);
    }
};

ORFELIK_TEST_MAIN(QtDialogsTest)
#include "test_qtdialogs.moc"
