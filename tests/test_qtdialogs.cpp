#include "TestMain.h"

#include "ui/Dialogs.h"
#include "ui/InputBox.h"

#include <QClipboard>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

// The dialogs the program really shows, driven by keys while they run.
class QtDialogsTest : public QObject {
    Q_OBJECT

    QtDialogs dialogs;

    // Runs check on the modal window once it is up, then presses key in it.
    template <typename Window>
    void whenShown(std::function<void(Window*)> check, std::function<void(Window*)> act)
    {
        QTimer::singleShot(0, [=] {
            auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
            QVERIFY(window);
            if (check)
                check(window);
            act(window);
        });
    }

    // Types text the way a keyboard does, letter by letter (QTest knows ASCII only).
    static void type(QWidget* widget, const QString& text)
    {
        for (const QChar letter : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(letter));
            QApplication::sendEvent(widget, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(letter));
            QApplication::sendEvent(widget, &release);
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
                QCOMPARE(box->edit()->maxLength(), 255);
                QCOMPARE(box->focusWidget(), box->edit());
            },
            [](InputBox* box) {
                type(box->edit(), "кот");
                QTest::keyClick(box->edit(), Qt::Key_Return);
            });
        QCOMPARE(dialogs.inputBox("СЛОВАРЬ", "Введи слово", "Полиглот"), "кот");
    }

    void inputBoxCancelReturnsTheDefault()
    {
        whenShown<InputBox>({}, [](InputBox* box) {
            type(box->edit(), "другое");
            QTest::keyClick(box->edit(), Qt::Key_Escape);
        });
        QCOMPARE(dialogs.inputBox("", "Ваше имя", "Полиглот"), "Полиглот");

        whenShown<InputBox>({}, [](InputBox* box) { box->close(); });
        QCOMPARE(dialogs.inputBox("", "Ваше имя", "Полиглот"), "Полиглот");
    }

    void inputBoxKeepsToWhatTheFilesCanStore()
    {
        whenShown<InputBox>({}, [](InputBox* box) {
            box->edit()->clear();
            type(box->edit(), QString(300, u'я'));
            type(box->edit(), "汉");
            box->edit()->insert("Ёж 🐈"); // a paste the files cannot store is refused whole
            QTest::keyClick(box->edit(), Qt::Key_Return);
        });
        QCOMPARE(dialogs.inputBox("", "", ""), QString(255, u'я'));
    }

    // What a paste through the clipboard leaves in the box. A line copied with
    // its line break keeps the line; a break or a NUL anywhere else, or a
    // character that Windows-1251 lacks, refuses the whole paste, and the box
    // says so. No box ever returns CR, LF or NUL.
    void inputBoxTakesOneLinePasted_data()
    {
        QTest::addColumn<QString>("value"); // the default, fully selected
        QTest::addColumn<QString>("how");   // "Ctrl+V", "Shift+Insert", "menu", "Home, Ctrl+V"
        QTest::addColumn<QString>("paste");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("sign"); // the tool tip shown, empty for none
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
        QTest::addRow("in front of text, with its LF") << "кот"
                                                       << "Home, Ctrl+V"
                                                       << "собака\n"
                                                       << "собакакот"
                                                       << "";
        QTest::addRow("only a line break") << ""
                                           << "Ctrl+V"
                                           << "\r\n"
                                           << ""
                                           << "";
        QTest::addRow("a break inside") << ""
                                        << "Ctrl+V"
                                        << "со\nбака"
                                        << "" << oneLine;
        QTest::addRow("two lines") << "Полиглот"
                                   << "Ctrl+V"
                                   << "Иван\r\nПётр\r\n"
                                   << "Полиглот" << oneLine;
        QTest::addRow("two breaks at the end") << ""
                                               << "Ctrl+V"
                                               << "собака\n\n"
                                               << "" << oneLine;
        QTest::addRow("LF CR at the end") << ""
                                          << "menu"
                                          << "собака\n\r"
                                          << "" << oneLine;
        QTest::addRow("a break first") << "кот"
                                       << "Home, Ctrl+V"
                                       << "\nсобака"
                                       << "кот" << oneLine;
        QTest::addRow("a NUL inside") << ""
                                      << "Ctrl+V" << QString("со") + QChar(0) + "бака"
                                      << "" << oneLine;
        QTest::addRow("a NUL at the end")
            << "Полиглот"
            << "Shift+Insert" << QString("Иван") + QChar(0) << "Полиглот" << oneLine;
        QTest::addRow("an emoji") << ""
                                  << "Ctrl+V"
                                  << "Ёж 🐈"
                                  << "" << noSuchLetters;
        QTest::addRow("an emoji with its LF") << ""
                                              << "menu"
                                              << "🐈\n"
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
        QString shownSign;
        whenShown<InputBox>({}, [&](InputBox* box) {
            QGuiApplication::clipboard()->setText(paste);
            QCOMPARE(QGuiApplication::clipboard()->text(), paste);
            QLineEdit* edit = box->edit();
            if (how.startsWith("Home"))
                QTest::keyClick(edit, Qt::Key_Home);
            if (how.endsWith("Ctrl+V"))
                QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            else if (how == "Shift+Insert")
                QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
            else
                QMetaObject::invokeMethod(edit, "paste"); // what the edit menu's item does
            if (QToolTip::isVisible())
                shownSign = QToolTip::text();
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QCOMPARE(dialogs.inputBox("", "Введите термин:", value), result);
        QCOMPARE(shownSign, sign);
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
                QCOMPARE(box->buttons().size(), 1);
                QCOMPARE(box->buttons().first()->text(), "OK");
            },
            [&, key](QMessageBox* box) {
                QTest::keyClick(box, Qt::Key(key));
                closed = true;
            });
        dialogs.warning("Словарь с этим именем уже существует!");
        QVERIFY(closed);
    }

    void confirmationIsYesOnlyForYes_data()
    {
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
                for (QAbstractButton* button : box->buttons())
                    texts << button->text();
                texts.sort();
                QCOMPARE(texts, (QStringList{"&No", "&Yes"}));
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
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addRow("warning, a break tag")
            << "warning"
            << "Звуковой файл, соответствующий термину <br>, не найден!";
        QTest::addRow("warning, bold tags")
            << "warning"
            << "Звуковой файл, соответствующий термину <b>кот</b>, не найден!";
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
                auto* label = box->findChild<QLabel*>("qt_msgbox_label");
                QVERIFY(label);
                QCOMPARE(label->textFormat(), Qt::PlainText);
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
                QCOMPARE(box->windowTitle(), "Orfelik");
                QCOMPARE(box->icon(), QMessageBox::Critical);
                QCOMPARE(box->text(), "File not found.");
                QCOMPARE(box->buttons().size(), 1);
            },
            [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
        dialogs.error("Orfelik", "File not found.");
    }

    // The window manager shows each box's own title. Qt puts the program's
    // file name ("orfelik") in the title bar of a window with an empty title,
    // and with a display name set it would add that to every title; neither
    // may happen.
    void titleBars_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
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
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        QString shown = "(nothing shown)";
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(box && box->windowHandle());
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

    void openDialogOffersDictionariesFirst()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath("новый.ttt");
        whenShown<QFileDialog>(
            [](QFileDialog* dialog) {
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
        QCOMPARE(dialogs.openDictionary(dir.filePath("старый.ttt")), std::optional(missing));

        whenShown<QFileDialog>({}, [](QFileDialog* dialog) { dialog->reject(); });
        QCOMPARE(dialogs.openDictionary({}), std::nullopt);
    }
};

ORFELIK_TEST_MAIN(QtDialogsTest)
#include "test_qtdialogs.moc"
