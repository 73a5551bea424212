#include "TestMain.h"
#include "support/FakeAudioDevice.h"
#include "support/ScriptedDialogs.h"

#include "app/Program.h"
#include "ui/About.h"
#include "ui/Dict.h"
#include "ui/Error.h"
#include "ui/RecFile.h"
#include "ui/Top.h"
#include "ui/Vic.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QToolButton>

// The main window on its own, in a home folder of its own.
class DictTest : public QObject {
    Q_OBJECT

    FakeAudioDevice audio;
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<ScriptedDialogs::Installed> script;
    std::unique_ptr<TForm1> form;

    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(home->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Runs one named step the way a user would.
    void act(const QString& step)
    {
        if (step == "open two") {
            script->opens.push_back(home->filePath("two.ttt"));
            form->OpenSpeed->click();
        } else if (step == "open empty") {
            script->opens.push_back(home->filePath("empty.ttt"));
            form->OpenSpeed->click();
        } else if (step == "open missing") {
            script->opens.push_back(home->filePath("missing.ttt"));
            form->OpenSpeed->click();
        } else if (step == "open cancel") {
            script->opens.push_back(std::nullopt);
            form->OpenSpeed->click();
        } else if (step == "close") {
            form->findChild<QMenu*>("N31")->aboutToShow();
            form->N13->trigger();
        } else if (step == "drag taller") {
            form->resize(form->width(), 250);
        } else if (step == "select first") {
            form->ListBox1->selectionModel()->select(form->ListBox1->model()->index(0, 0),
                                                     QItemSelectionModel::ClearAndSelect);
        } else {
            QFAIL(qPrintable("unknown step " + step));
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
        script = std::make_unique<ScriptedDialogs::Installed>();
        form = std::make_unique<TForm1>(audio);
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
        QCOMPARE(form->centralWidget()->height(), 34);
        QVERIFY(form->OpenSpeed->hasFocus());
        QVERIFY(!form->N13->isEnabled());
        QVERIFY(!form->AddTerm->isEnabled());
        QVERIFY(!form->EraseTerm->isEnabled());
        QVERIFY(!form->StartSpeed->isEnabled());
        QVERIFY(!form->N22->isEnabled());
        QCOMPARE(form->windowTitle(), "Орфелик");
        QCOMPARE(form->StartSpeed->toolTip(), "Начать тест");
    }

    void availability_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<bool>("closeItem");
        QTest::addColumn<bool>("addButton");
        QTest::addColumn<bool>("startTest");
        QTest::addColumn<bool>("addItem");
        QTest::addColumn<bool>("deleteItem");
        QTest::addColumn<int>("terms");

        QTest::addRow("open") << QStringList{"open two"} << true << true << true << true << true
                              << false << 2;
        QTest::addRow("open empty")
            << QStringList{"open empty"} << true << true << true << false << true << false << 0;
        QTest::addRow("select") << QStringList{"open two", "select first"} << true << true << true
                                << true << true << true << 2;
        QTest::addRow("close") << QStringList{"open two", "close"} << false << false << false
                               << false << false << false << 0;
        QTest::addRow("cancel keeps dictionary") << QStringList{"open two", "open cancel"} << true
                                                 << true << true << true << true << false << 2;
        QTest::addRow("cancel after close")
            << QStringList{"open two", "close", "open cancel"} << false << false << false << false
            << false << false << 0;
        QTest::addRow("missing file") << QStringList{"open missing"} << false << false << false
                                      << false << false << false << 0;
        QTest::addRow("drag while collapsed") << QStringList{"drag taller"} << false << false
                                              << false << false << false << false << 0;
    }
    void availability()
    {
        QFETCH(QStringList, steps);
        for (const QString& step : steps)
            act(step);
        QFETCH(bool, expanded);
        QFETCH(bool, closeItem);
        QFETCH(bool, addButton);
        QFETCH(bool, startTest);
        QFETCH(bool, addItem);
        QFETCH(bool, deleteItem);
        QFETCH(int, terms);

        QCOMPARE(form->expanded(), expanded);
        if (!steps.contains("drag taller"))
            QCOMPARE(form->frameGeometry().height(), expanded ? 300 : 76);
        QCOMPARE(form->AddTerm->isEnabled(), addButton);
        QCOMPARE(form->StartSpeed->isEnabled(), startTest);
        QCOMPARE(form->N22->isEnabled(), startTest);
        QCOMPARE(form->terms().size(), terms);
        // The menus' rules run when they open.
        form->findChild<QMenu*>("N31")->aboutToShow();
        QCOMPARE(form->N13->isEnabled(), closeItem);
        form->findChild<QMenu*>("N1")->aboutToShow();
        QCOMPARE(form->N102->isEnabled(), addItem);
        QCOMPARE(form->N101->isEnabled(), deleteItem);
        form->PopupMenu->aboutToShow();
        QCOMPARE(form->PopupErase->isEnabled(), deleteItem);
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

    void missingFileIsReported()
    {
        act("open two");
        const QString dictDir = form->DictDir;
        const QString dictFile = form->DictFile;
        act("open missing");
        const QString missing = home->filePath("missing.ttt");
        QCOMPARE(script->texts("error"), QStringList{"Cannot open file " + missing + "."});
        QCOMPARE(script->calls.back().caption, Application::title());
        QVERIFY(!form->expanded());
        // The list, its file and its folder are left as they were.
        QCOMPARE(form->terms().size(), 2);
        QCOMPARE(form->DictFile, dictFile);
        QCOMPARE(form->DictDir, dictDir);
    }

    void shortcutsApplyTheirMenuRule()
    {
        // F3 while collapsed and F4 without a selection do nothing.
        press(form.get(), Qt::Key_F3);
        act("open two");
        press(form.get(), Qt::Key_F4);
        QVERIFY(script->texts("input").isEmpty());
        QVERIFY(script->texts("confirm").isEmpty());
        QVERIFY(!form->N101->isEnabled());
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
        act("open two");
        QVERIFY(form->expanded());
        press(abouts[1], Qt::Key_Escape);
        QVERIFY(!form->isVisible());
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
        QCOMPARE(Application::titleFor(file), title);
    }

    void otherWindowsComeAfterTheMainWindowsFirstPaint()
    {
        form.reset();
        Program program([] { return std::make_unique<FakeAudioDevice>(); });
        QVERIFY(Form1 && !FormError && !TopForm && !VicForm && !RecForm);
        program.start();
        QVERIFY(Form1->isVisible());
        QVERIFY(!RecForm);
        QTRY_VERIFY(RecForm);
        QVERIFY(FormError && TopForm && VicForm);
        QVERIFY(!FormError->isVisible() && !TopForm->isVisible() && !VicForm->isVisible() &&
                !RecForm->isVisible());
        QVERIFY(!QApplication::windowIcon().isNull());
        TRecForm* const recorder = RecForm;
        program.createWindows(); // already there: nothing changes
        QCOMPARE(RecForm, recorder);
    }

    void launchFailureIsShownInTheErrorBox()
    {
        QVERIFY(!Application::instance()->reportLaunchFailure());
        QVERIFY(script->calls.empty());
        qputenv("ORFELIK_LAUNCH_FAILURE", "orfelik: cannot make the home folder /ro/orfelik");
        const bool reported = Application::instance()->reportLaunchFailure();
        qunsetenv("ORFELIK_LAUNCH_FAILURE");
        QVERIFY(reported);
        QCOMPARE(script->texts("error"),
                 QStringList{"orfelik: cannot make the home folder /ro/orfelik."});
        QCOMPARE(script->calls.back().caption, Application::title());
    }
};

ORFELIK_TEST_MAIN(DictTest)
#include "test_dict.moc"
