#include "TestMain.h"
#include "support/CountingBeeper.h"
#include "support/FakeAudioDevice.h"
#include "support/FixedClock.h"
#include "support/ScriptedDialogs.h"

#include "app/Program.h"
#include "ui/About.h"
#include "ui/Dict.h"
#include "ui/Error.h"
#include "ui/Handler.h"
#include "ui/RecFile.h"
#include "ui/Top.h"
#include "ui/Vic.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QToolButton>

// What a test does to the main window, as a user would.
enum class Step { OpenTwo, OpenEmpty, OpenMissing, OpenCancel, Close, DragTaller, SelectFirst };
using Steps = QList<Step>;
Q_DECLARE_METATYPE(Steps)

// The main window on its own, in a home folder of its own.
class DictTest : public QObject {
    Q_OBJECT

    FakeAudioDevice audio;
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<ScriptedDialogs> script;
    CountingBeeper beeps;
    FixedClock clock;
    std::unique_ptr<TForm1> form;

    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(home->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Runs one step the way a user would.
    void act(Step step)
    {
        switch (step) {
        case Step::OpenTwo:
        case Step::OpenEmpty:
        case Step::OpenMissing:
            script->opens.push_back(home->filePath(step == Step::OpenTwo     ? "two.ttt"
                                                   : step == Step::OpenEmpty ? "empty.ttt"
                                                                             : "missing.ttt"));
            form->OpenSpeed->click();
            break;
        case Step::OpenCancel:
            script->opens.push_back(std::nullopt);
            form->OpenSpeed->click();
            break;
        case Step::Close:
            form->findChild<QMenu*>("N31")->aboutToShow();
            form->N13->trigger();
            break;
        case Step::DragTaller:
            form->resize(form->width(), 250);
            break;
        case Step::SelectFirst:
            form->ListBox1->selectionModel()->select(form->ListBox1->model()->index(0, 0),
                                                     QItemSelectionModel::ClearAndSelect);
            break;
        }
    }

    void press(QWidget* window, int key)
    {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key(key));
    }

private slots:
    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir::setCurrent(home->path()));
        writeFile("two.ttt", "кошка\r\nсобака\r\n");
        writeFile("empty.ttt", "");
        script = std::make_unique<ScriptedDialogs>();
        form = std::make_unique<TForm1>(audio, *script, beeps, clock);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }
    void cleanup()
    {
        form.reset();
        script.reset();
        home.reset();
    }

    void startsCollapsed()
    {
        QCOMPARE(form->HomeDir, QDir::currentPath());
        QVERIFY(!form->expanded());
        // Under a frame (the offscreen platform draws one) the window starts at
        // its collapsed outer height; its toolbar shows whole.
        QCOMPARE(form->frameGeometry().height(), 76);
        QCOMPARE(form->findChild<QFrame*>("Panel1")->height(), 33);
        QVERIFY(form->OpenSpeed->hasFocus());
        QVERIFY(!form->N13->isEnabled());
        QVERIFY(!form->AddTerm->isEnabled());
        QVERIFY(!form->EraseTerm->isEnabled());
        QVERIFY(!form->StartSpeed->isEnabled());
        QVERIFY(!form->N22->isEnabled());
        QCOMPARE(form->windowTitle(), "Орфелик");
        QCOMPARE(form->StartSpeed->toolTip(), "Начать тест");
    }

    // What each sequence of steps leaves: the window state, the commands
    // enabled after their menus' rules have run ("Закрыть" N13, the add button
    // AddTerm, Start test StartSpeed and N22, "Добавить термин" N102,
    // "Удалить термин" N101 and the popup's), and the terms listed.
    void availability_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<int>("terms");
        // Collapsed without a frame, no strip of the list shows below the
        // toolbar; dragged taller, the list shows.
        QTest::addColumn<bool>("listShown");

        using enum Step;
        const QStringList open{"N13", "AddTerm", "StartSpeed", "N102"};
        QTest::addRow("open") << Steps{OpenTwo} << true << open << 2 << true;
        QTest::addRow("open empty")
            << Steps{OpenEmpty} << true << QStringList{"N13", "AddTerm", "N102"} << 0 << true;
        QTest::addRow("select") << Steps{OpenTwo, SelectFirst} << true << open + QStringList{"N101"}
                                << 2 << true;
        QTest::addRow("close") << Steps{OpenTwo, Close} << false << QStringList{} << 0 << false;
        QTest::addRow("cancel keeps dictionary")
            << Steps{OpenTwo, OpenCancel} << true << open << 2 << true;
        QTest::addRow("cancel after close")
            << Steps{OpenTwo, Close, OpenCancel} << false << QStringList{} << 0 << false;
        QTest::addRow("missing file") << Steps{OpenMissing} << false << QStringList{} << 0 << false;
        QTest::addRow("drag while collapsed")
            << Steps{DragTaller} << false << QStringList{} << 0 << true;
        QTest::addRow("drag after close")
            << Steps{OpenTwo, Close, DragTaller} << false << QStringList{} << 0 << true;
    }
    void availability()
    {
        QFETCH(Steps, steps);
        QFETCH(bool, expanded);
        QFETCH(QStringList, enabled);
        QFETCH(int, terms);
        QFETCH(bool, listShown);
        for (Step step : steps)
            act(step);
        QCOMPARE(form->ListBox1->isVisible(), listShown);
        QCOMPARE(form->findChild<QFrame*>("Panel1")->y(), 0); // the toolbar stays at the top

        QCOMPARE(form->expanded(), expanded);
        if (!steps.contains(Step::DragTaller))
            QCOMPARE(form->frameGeometry().height(), expanded ? 300 : 76);
        QCOMPARE(form->terms().size(), terms);
        QCOMPARE(form->N22->isEnabled(), form->StartSpeed->isEnabled());
        // The menus' rules run when they open.
        form->findChild<QMenu*>("N31")->aboutToShow();
        form->findChild<QMenu*>("N1")->aboutToShow();
        form->PopupMenu->aboutToShow();
        QCOMPARE(form->PopupErase->isEnabled(), form->N101->isEnabled());
        QStringList actual;
        if (form->N13->isEnabled())
            actual << "N13";
        if (form->AddTerm->isEnabled())
            actual << "AddTerm";
        if (form->StartSpeed->isEnabled())
            actual << "StartSpeed";
        if (form->N102->isEnabled())
            actual << "N102";
        if (form->N101->isEnabled())
            actual << "N101";
        QCOMPARE(actual, enabled);
    }

    // The controls that run the commands: the menu bar's menus and items in
    // their order (separators as "-", each shortcut beside its item's text),
    // the popup's items, the toolbar's buttons with their tool tips and
    // places, and the keys that work from every window.
    void commandsAsBuilt()
    {
        auto items = [](const QList<QAction*>& actions) {
            QStringList listed;
            for (const QAction* action : actions) {
                if (action->isSeparator())
                    listed << "-";
                else if (action->menu())
                    listed << action->menu()->objectName() + " " + action->text();
                else
                    listed << action->objectName() + " " + action->text();
            }
            return listed;
        };
        QCOMPARE(items(form->menuBar()->actions()),
                 (QStringList{"N31 Словарь", "N1 Термин", "TestMenu Тест", "N43 О программе"}));
        QCOMPARE(items(form->findChild<QMenu*>("N31")->actions()),
                 (QStringList{"N11 Открыть", "N13 Закрыть", "N18 Создать", "-", "N17 Выход\tEsc"}));
        QCOMPARE(items(form->findChild<QMenu*>("N1")->actions()),
                 (QStringList{"N102 Добавить термин\tF3", "N101 Удалить термин\tF4"}));
        QCOMPARE(items(form->findChild<QMenu*>("TestMenu")->actions()),
                 (QStringList{"N22 Начать\tF2", "-", "N15 Результаты", "HardWords Трудные слова"}));
        QCOMPARE(items(form->PopupMenu->actions()),
                 (QStringList{"PopupErase Удалить термин", "PopupAdd Добавить термин"}));
        QCOMPARE(form->ListBox1->contextMenuPolicy(), Qt::CustomContextMenu);

        QStringList buttons;
        for (const QToolButton* button :
             form->findChild<QWidget*>("Panel1")->findChildren<QToolButton*>())
            buttons << QString("%1 %2 %3,%4 %5x%6")
                           .arg(button->objectName(), button->toolTip())
                           .arg(button->x())
                           .arg(button->y())
                           .arg(button->width())
                           .arg(button->height());
        QCOMPARE(buttons, (QStringList{"OpenSpeed Открыть словарь 4,4 25x25",
                                       "GreateButton Создать словарь 32,4 25x25",
                                       "ExitSpeed Выход из программы 60,4 25x25",
                                       "AddTerm Добавить термин в словарь 96,4 25x25",
                                       "EraseTerm Удалить выделенный термин 124,4 25x25",
                                       "StartSpeed Начать тест 172,4 25x25",
                                       "TopSpeedButton Результаты теста 200,4 25x25"}));

        QStringList keys;
        for (const QShortcut* shortcut : form->findChildren<QShortcut*>()) {
            QCOMPARE(shortcut->context(), Qt::ApplicationShortcut);
            keys << shortcut->key().toString();
        }
        keys.sort();
        QCOMPARE(keys, (QStringList{"Esc", "F2", "F3", "F4"}));
    }

    void openSetsDictionaryAndFolder()
    {
        QVERIFY(QDir(home->path()).mkdir("sub"));
        writeFile("sub/words.ttt", "a\nb");
        script->opens.push_back(home->filePath("sub/words.ttt"));
        form->OpenSpeed->click();
        QCOMPARE(form->DictFile, home->filePath("sub/words.ttt"));
        QCOMPARE(form->DictDir, home->filePath("sub"));
        QCOMPARE(QDir::currentPath(), home->filePath("sub"));
        QCOMPARE(form->terms(), (QStringList{"a", "b"}));
        QCOMPARE(form->selectedIndex(), -1);
        // The next open dialog comes up with the current dictionary.
        script->opens.push_back(std::nullopt);
        form->OpenSpeed->click();
        QCOMPARE(script->calls.back().value, home->filePath("sub/words.ttt"));
        QCOMPARE(form->HomeDir, home->path());
    }

    // A dictionary written by any editor: every line is a term, an empty one
    // too, and Start test counts them all; the first edit writes CR LF.
    void opensEveryLineAsATerm_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("terms");
        QTest::addRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
        QTest::addRow("LF only, blank line inside")
            << QByteArray("a\n\nb\n") << QStringList{"a", "", "b"};
        QTest::addRow("LF only, blank lines alone") << QByteArray("\n\n") << QStringList{"", ""};
        QTest::addRow("CR LF after an LF") << QByteArray("a\n\r\nb\n") << QStringList{"a", "", "b"};
        QTest::addRow("lone CR between LFs")
            << QByteArray("a\nb\rc\n") << QStringList{"a", "b", "c"};
        QTest::addRow("one break") << QByteArray("\n") << QStringList{""};
    }
    void opensEveryLineAsATerm()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, terms);
        writeFile("linux.ttt", bytes);
        script->opens.push_back(home->filePath("linux.ttt"));
        form->OpenSpeed->click();
        QCOMPARE(form->terms(), terms);
        QVERIFY(form->StartSpeed->isEnabled());
        QVERIFY(form->N22->isEnabled());
        // Deleting the last term writes the others back, each with CR LF.
        form->ListBox1->selectionModel()->select(
            form->ListBox1->model()->index(int(terms.size()) - 1, 0),
            QItemSelectionModel::ClearAndSelect);
        script->confirms.push_back(true);
        form->N101Click();
        QByteArray written;
        for (const QString& term : terms.first(terms.size() - 1))
            written += term.toLatin1() + "\r\n";
        QFile file(home->filePath("linux.ttt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), written);
    }

    void missingFileIsReported()
    {
        act(Step::OpenTwo);
        const QString dictDir = form->DictDir;
        const QString dictFile = form->DictFile;
        act(Step::OpenMissing);
        const QString missing = home->filePath("missing.ttt");
        QCOMPARE(script->texts("error"), QStringList{"Cannot open file " + missing + "."});
        QCOMPARE(script->calls.back().caption, errorTitle());
        QVERIFY(!form->expanded());
        // The list, its file and its folder are left as they were.
        QCOMPARE(form->terms().size(), 2);
        QCOMPARE(form->DictFile, dictFile);
        QCOMPARE(form->DictDir, dictDir);
    }

    // Picking a file makes its folder the working folder; a folder that is
    // gone by then is the platform's error, and the dictionary open stays.
    void aFolderGoneMeanwhileIsReported()
    {
        act(Step::OpenTwo);
        const QString dictFile = form->DictFile;
        script->opens.push_back(home->filePath("gone/words.ttt"));
        form->OpenSpeed->click();
        QCOMPARE(script->texts("error"), QStringList{"File not found."});
        QCOMPARE(form->DictFile, dictFile);
        QCOMPARE(form->terms().size(), 2);
        QCOMPARE(QDir::currentPath(), home->path());
    }

    void shortcutsApplyTheirMenuRule()
    {
        // F3 while collapsed and F4 without a selection do nothing.
        press(form.get(), Qt::Key_F3);
        act(Step::OpenTwo);
        press(form.get(), Qt::Key_F4);
        QVERIFY(script->texts("input").isEmpty());
        QVERIFY(script->texts("confirm").isEmpty());
        QVERIFY(!form->N101->isEnabled());
    }

    // A key runs its command only when its item is enabled once its menu's
    // rule has run; F2 has no menu rule and follows what "Начать" was last set to.
    void shortcutsRunTheirCommand_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("asked"); // the command's first question, if it ran
        QTest::addColumn<bool>("expanded");
        // Of "Добавить термин" N102, "Удалить термин" N101 and "Трудные слова",
        // those enabled afterwards: F3 and F4 run the "Термин" menu's rule, F2
        // the "Тест" menu's, which leaves Start test as it was.
        QTest::addColumn<QStringList>("items");

        using enum Step;
        const QStringList add{"Введите термин:"};
        const QStringList erase{"Действительно удалить термин?"};
        QTest::addRow("F3 while expanded")
            << Steps{OpenTwo} << int(Qt::Key_F3) << add << true << QStringList{"N102"};
        QTest::addRow("F3 dragged taller")
            << Steps{DragTaller} << int(Qt::Key_F3) << QStringList{} << false << QStringList{};
        QTest::addRow("F4 with a term selected") << Steps{OpenTwo, SelectFirst} << int(Qt::Key_F4)
                                                 << erase << true << QStringList{"N102", "N101"};
        QTest::addRow("F4 while collapsed")
            << Steps{} << int(Qt::Key_F4) << QStringList{} << false << QStringList{};
        QTest::addRow("F2 with no term") << Steps{OpenEmpty} << int(Qt::Key_F2) << QStringList{}
                                         << true << QStringList{"N102", "N101", "HardWords"};
    }
    void shortcutsRunTheirCommand()
    {
        QFETCH(Steps, steps);
        QFETCH(int, key);
        QFETCH(QStringList, asked);
        QFETCH(bool, expanded);
        QFETCH(QStringList, items);
        for (Step step : steps)
            act(step);
        script->inputs = {""};
        script->confirms = {false};
        press(form.get(), key);
        QStringList questions = script->texts("input") + script->texts("confirm");
        QCOMPARE(questions, asked);
        QCOMPARE(form->expanded(), expanded);
        QCOMPARE(script->texts("error"), QStringList{});
        QStringList enabled;
        for (const QAction* item : {form->N102, form->N101, form->HardWords}) {
            if (item->isEnabled())
                enabled << item->objectName();
        }
        QCOMPARE(enabled, items);
    }

    void aboutWindowsAreModeless()
    {
        form->N43->trigger();
        form->N43->trigger();
        auto boxes = QApplication::topLevelWidgets();
        QList<TAboutBox*> abouts;
        for (QWidget* widget : boxes) {
            if (auto* box = qobject_cast<TAboutBox*>(widget); box && box->isVisible())
                abouts << box;
        }
        QCOMPARE(abouts.size(), 2);
        QVERIFY(!abouts[0]->isModal());
        QCOMPARE(abouts[0]->windowTitle(), "О программе");
        QCOMPARE(abouts[0]->size(), QSize(372, 233));
        QCOMPARE(abouts[0]->Version->text(), "Версия: 2.01");
        abouts[0]->OKButton->click();
        QVERIFY(!abouts[0]->isVisible());
        QVERIFY(abouts[1]->isVisible());

        // The main window still works, and its shortcuts act from the About window.
        act(Step::OpenTwo);
        QVERIFY(form->expanded());
        press(abouts[1], Qt::Key_Escape);
        QVERIFY(!form->isVisible());
    }

    // About's picture is drawn from its SVG: where Qt's SVG plugins are
    // missing (Debian 13 ships them apart, in qt6-svg-plugins) it is blank.
    void aboutShowsItsPicture()
    {
        TAboutBox about;
        const QImage picture = about.ProgramIcon->pixmap().toImage();
        QVERIFY(!picture.isNull());
        int drawn = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                drawn += qAlpha(picture.pixel(x, y)) > 0;
        QVERIFY2(drawn > picture.width() * picture.height() / 4,
                 qPrintable(QString("%1 pixels drawn").arg(drawn)));
    }

    void errorBoxTitle_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addRow("program") << "/usr/bin/orfelik"
                                 << "Orfelik";
        QTest::addRow("dots") << "/opt/ORFELIK.Bin.x"
                              << "Orfelik";
        QTest::addRow("mixed case") << "dIcT"
                                    << "Dict";
    }
    void errorBoxTitle()
    {
        QFETCH(QString, file);
        QFETCH(QString, title);
        QCOMPARE(errorTitleFor(file), title);
    }

    void otherWindowsComeAfterTheMainWindowsFirstPaint()
    {
        form.reset();
        Program program({.makeAudio = [] { return std::make_unique<FakeAudioDevice>(); },
                         .dialogs = *script,
                         .beeper = beeps,
                         .clock = clock});
        QVERIFY(!program.formError() && !program.topForm() && !program.vicForm() &&
                !program.recForm());
        program.start();
        QVERIFY(program.form1().isVisible());
        QVERIFY(!program.recForm());
        QTRY_VERIFY(program.recForm());
        QVERIFY(program.formError() && program.topForm() && program.vicForm());
        for (QWidget* window : std::initializer_list<QWidget*>{
                 program.formError(), program.topForm(), program.vicForm(), program.recForm()})
            QVERIFY(!window->isVisible());
        // The program's icon in each size the desktop's icon theme has, the
        // very pixels scripts/icons drew.
        const QString drawn = qEnvironmentVariable("ORFELIK_SOURCE_DIR") + "/assets/icons/";
        for (int size : {16, 32, 48, 64, 128, 256}) {
            const QString file = QString("%1orfelik-%2.png").arg(drawn).arg(size);
            const QImage expected =
                QImage(file).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QVERIFY2(!expected.isNull(), qPrintable(file));
            const QImage shown = QApplication::windowIcon()
                                     .pixmap(QSize(size, size), 1.0)
                                     .toImage()
                                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QVERIFY2(shown == expected, qPrintable(file));
        }
        TRecForm* const recorder = program.recForm();
        program.createWindows(); // already there: nothing changes
        QCOMPARE(program.recForm(), recorder);
        // The main window's commands show those windows.
        program.form1().N15Click();
        QCOMPARE(script->calls.back().kind, "modal");
        QCOMPARE(script->calls.back().text, "TopForm");
    }

    // A command that comes before the windows made after the first paint
    // are there (a click in the first moments after start) makes them and
    // runs as usual.
    void commandsBeforeTheFirstPaintMakeTheWindows()
    {
        form.reset();
        writeFile("Top.top", {});
        Program program({.makeAudio = [] { return std::make_unique<FakeAudioDevice>(); },
                         .dialogs = *script,
                         .beeper = beeps,
                         .clock = clock});
        program.start();
        QVERIFY(!program.topForm());
        program.form1().TopSpeedButton->click();
        QVERIFY(program.topForm() && program.formError() && program.vicForm() && program.recForm());
        QCOMPARE(script->texts("error"), QStringList{});
        QCOMPARE(script->calls.back().kind, "modal");
        QCOMPARE(script->calls.back().text, "TopForm");
        // The first paint's own turn then changes nothing.
        TTopForm* const results = program.topForm();
        QTest::qWait(50);
        QCOMPARE(program.topForm(), results);
    }

    void launchFailureIsShownInTheErrorBox()
    {
        QVERIFY(!Application::reportLaunchFailure(*script));
        QVERIFY(script->calls.empty());
        qputenv("ORFELIK_LAUNCH_FAILURE", "orfelik: cannot make the home folder /ro/orfelik");
        const bool reported = Application::reportLaunchFailure(*script);
        qunsetenv("ORFELIK_LAUNCH_FAILURE");
        QVERIFY(reported);
        QCOMPARE(script->texts("error"),
                 QStringList{"orfelik: cannot make the home folder /ro/orfelik."});
        QCOMPARE(script->calls.back().caption, errorTitle());
    }
};

ORFELIK_TEST_MAIN(DictTest)
#include "test_dict.moc"
