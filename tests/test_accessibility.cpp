/*
 * Opens one window at a time in a prepared state and checks it while it is up, mostly from tables
 * of expected values. A test passes a window's name and a lambda to withWindow, which builds the
 * window, waits until it is active, runs the lambda on it and takes it down again. The program's
 * own dialogs get there through ScriptedDialogs::runModal, which finds the handler by objectName;
 * the main window, the About window and the input box are shown directly. All tests share one
 * temporary directory as the current directory, so a test that needs rows in Top.top writes them
 * before it calls withWindow.
 */
#include "TestMain.h"
#include "support/ApplicationFont.h"
#include "support/FakeAudioDevice.h"
#include "support/FixedClock.h"
#include "support/ProgramFixture.h"
#include "support/ScriptedDialogs.h"

#include "ui/About.h"
#include "ui/Error.h"
#include "ui/Hard.h"
#include "ui/InputBox.h"
#include "ui/RecFile.h"
#include "ui/Top.h"
#include "ui/Vic.h"

#include <QAccessible>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStringListModel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWindow>

// Every window of the program can be used without a mouse: each control a
// screen reader can reach has a name, Tab goes round the controls in a sensible
// order, and the keys that close or drive a window work. The toolbar's glyphs
// are drawn ahead from their SVG sources for each usual screen scale and shown
// as raw pixels, so they are sharp at those pixel ratios without an image
// decoder; the About window's picture is rendered from its SVG.
//
// Each window is shown the way the program shows it, and the checks run while
// it is up and active.

using Keys = QList<Qt::Key>;

namespace {

// The toolbar's buttons (the menu bar has a button of its own).
QList<QToolButton*> toolbar(QWidget& window)
{
    // A window without "Panel1" gives an empty list, over which a loop checks nothing;
    // toolbarNamesAreToolTips therefore counts the buttons before it looks at them.
    QWidget* panel = window.findChild<QWidget*>("Panel1");
    return panel ? panel->findChildren<QToolButton*>() : QList<QToolButton*>();
}

using During = std::function<void(QWidget& window)>;

// The name as a screen reader is told it, which Qt may take from a label or the control's own text
// as well as from the accessibleName property. Qt owns the interface, so it must not be deleted
// here.
QString accessibleName(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    // A widget without an interface gives an empty name, so a comparison fails with a message
    // instead of crashing.
    return face ? face->text(QAccessible::Name) : QString();
}

// The placeholder keeps a lost focus readable: tabOrder then prints a list with "(nothing)" at the
// step where no control had the focus.
QString focusedName()
{
    QWidget* focused = QApplication::focusWidget();
    return focused ? accessibleName(focused) : QStringLiteral("(nothing)");
}

// Keys go where Qt sends them: to the focused control.
void press(Qt::Key key)
{
    // Looked up again for each key, because the key before it may have moved the focus. QVERIFY2
    // leaves only this function when it fails; the calling lambda runs on with the test already
    // marked as failed.
    QWidget* focused = QApplication::focusWidget();
    QVERIFY2(focused, "no control has the focus");
    QTest::keyClick(focused, key);
}

// QApplication::focusWidget() is null while none of the program's windows is active, so every
// check that sends keys or reads the focus depends on this wait. A failure returns from here only,
// and a caller that wants to stop has to ask QTest::currentTestFailed().
void activate(QWidget& window)
{
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// The parents whose children the program places by hand.
QList<QWidget*> placedParents(QWidget& window)
{
    // A dialog's controls are direct children of the window. In a main window they sit deeper, in
    // the central widget and in "Panel1", and checkTextsFit looks only at direct children, so
    // those parents are listed too.
    QList<QWidget*> parents{&window};
    if (auto* main = qobject_cast<QMainWindow*>(&window))
        parents << main->centralWidget();
    parents << window.findChildren<QWidget*>("Panel1");
    return parents;
}

// Used in failure messages: a widget without an objectName is told by its class, such as QLabel.
QString named(const QWidget* widget)
{
    return widget->objectName().isEmpty() ? widget->metaObject()->className()
                                          : widget->objectName();
}

// Every text of the window shows whole and no control covers another.
void checkTextsFit(QWidget& window)
{
    // Geometry is compared within one parent at a time, since a child's geometry() is in its
    // parent's coordinates.
    for (QWidget* parent : placedParents(window)) {
        QList<QWidget*> children;
        for (QObject* child : parent->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            // Child windows are left out because their geometry is in screen coordinates.
            // isVisibleTo() leaves out controls the program has hidden, which may lie under
            // others.
            if (widget && !widget->isWindow() && widget->isVisibleTo(&window))
                children << widget;
        }
        for (QWidget* child : children) {
            // rect() starts at 0,0: in a parent 100 pixels wide, a child at x = 90 with a width of
            // 20 ends at pixel 109, past the last one at 99, and fails.
            QVERIFY2(parent->rect().contains(child->geometry()),
                     qPrintable(named(child) + " sticks out of " + named(parent)));
            // Controls may touch but not share a pixel: one at x = 0 with width 10 ends at pixel
            // 9, so a neighbour that starts at x = 10 does not intersect it.
            for (QWidget* other : children) {
                if (other != child)
                    QVERIFY2(!child->geometry().intersects(other->geometry()),
                             qPrintable(named(child) + " overlaps " + named(other)));
            }
        }
    }
    // A button's text shows whole when it fits the area the style draws it in.
    for (auto* button : window.findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(&window))
            continue;
        // The option is filled in by hand because the style works out the text area from it:
        // initFrom() brings the rectangle, state and font metrics, and the lines below add what is
        // particular to a push button.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        // A style may keep room for a frame around a button that can become the default one, which
        // narrows the area left for the text. Without the flag the area could come out larger than
        // the one really used.
        if (button->isDefault() || button->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        const QRect area =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        // TextShowMnemonic leaves out the "&" that marks a shortcut, so "&OK" is measured as "OK".
        const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        QVERIFY2(area.width() >= text.width() && area.height() >= text.height(),
                 qPrintable(named(button) + " cuts " + button->text()));
    }
    for (auto* label : window.findChildren<QLabel*>()) {
        // A label that shows a picture has no text to cut.
        if (!label->isVisibleTo(&window) || !label->pixmap().isNull())
            continue;
        // The height of a wrapped text depends on how many lines it takes at the label's present
        // width, so it is asked for that width; an unwrapped label's size hint is enough.
        const int height =
            label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        QVERIFY2(label->height() >= height, qPrintable(named(label) + " cuts " + label->text() +
                                                       QString(" %1 < %2 %3")
                                                           .arg(label->height())
                                                           .arg(height)
                                                           .arg(label->font().toString())));
        // Only an unwrapped text can run out at the side; a wrapped one grows downwards and is
        // covered by the height check above.
        if (!label->wordWrap())
            QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()),
                     qPrintable(named(label) + " cuts " + label->text()));
    }
    if (auto* main = qobject_cast<QMainWindow*>(&window)) {
        QMenuBar* bar = main->menuBar();
        // Qt's own name for the chevron button that a menu bar shows when its menus do not fit.
        // The button may exist while hidden, so only a visible one is a failure.
        auto* extension = bar->findChild<QToolButton*>("qt_menubar_ext_button");
        QVERIFY2(!extension || !extension->isVisible(), "the menu bar hides menus");
        // actionGeometry() is in the bar's coordinates, so each menu title must lie within the
        // bar's own rectangle.
        for (QAction* menu : bar->actions())
            QVERIFY2(bar->rect().contains(bar->actionGeometry(menu)), qPrintable(menu->text()));
    }
    for (auto* header : window.findChildren<QHeaderView*>()) {
        for (int section = 0; section < header->count(); ++section) {
            const QString text =
                header->model()->headerData(section, header->orientation()).toString();
            // The size hint covers the section's text together with the style's margins, so a
            // column narrower than its hint would shorten its title.
            QVERIFY2(header->sectionSize(section) >= header->sectionSizeHint(section),
                     qPrintable("header cuts " + text));
            // Two pixels beyond the height of a line of text, so that the letters do not touch the
            // header's edges.
            QVERIFY2(header->height() >= header->fontMetrics().height() + 2,
                     qPrintable("header cuts " + text));
        }
    }
}

} // namespace

// QtTest runs the private slots in the order they are declared, initTestCase first and
// cleanupTestCase last, and calls a slot once for each row of the slot named after it with _data.
// The helper withWindow stands outside the slots, so it is not run as a test.
class AccessibilityTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Given to the result window; the hard-words window takes the real current time as an argument
    // instead.
    FixedClock clock_;

    // Shows the window called `name` as the program does and runs `during`
    // while it is up.
    void withWindow(const QString& name, const During& during)
    {
        // Set anew for each window: the recorder's branch makes "Звери" and Nado.wav by relative
        // path, and they must land in dir_, where HomeDir and DictDir point.
        QVERIFY(QDir::setCurrent(dir_.path()));
        if (name == "main" || name == "main, empty") {
            ProgramFixture fixture;
            // The dictionary changes which toolbar buttons take part in the Tab round: with one
            // open, tabOrder also expects the buttons that add a term and start the test.
            if (name == "main")
                fixture.open(fixture.makeDictionary("Звери", {"кошка", "собака"}));
            // Form1 is a global pointer used here while the fixture is in scope, so the checks
            // have to run before this block ends. The branch returns early because the main window
            // is not run through the script.
            activate(*Form1);
            during(*Form1);
            return;
        }
        ScriptedDialogs script;
        // Called by ScriptedDialogs::runModal once the window is shown, which happens inside
        // Execute() or Remind(). It captures locals by reference, which holds because those calls
        // return before withWindow does.
        auto modal = [&](QDialog& window) {
            activate(window);
            // activate() cannot stop this lambda when its own check fails, so the result is asked
            // for here; otherwise keys would go to a window without the focus and add misleading
            // failures.
            if (!QTest::currentTestFailed())
                during(window);
            // Closes the window whatever the checks did, so runModal does not record it in
            // leftOpen. If a key has closed it already, this changes nothing.
            window.close();
        };
        if (name == "recorder") {
            FakeAudioDevice audio;
            // Lets a take's playback end without a wait: recorderByKeyboard expects the focus on
            // "Сохранить" straight after the key is released.
            audio.setInstantPlayback(true);
            audio.setCaptureFrames(std::vector<float>(2205, 0.25f));
            // mkpath() also succeeds when the folder is there already, so the recorder can be
            // opened by several tests in the same directory.
            QVERIFY(QDir().mkpath("Звери"));
            ProgramFixture::writeSound("Nado.wav", 441);
            TRecForm form(audio, script);
            form.HomeDir = dir_.path();
            form.DictDir = dir_.filePath("Звери");
            form.TargetName = "кошка.wav";
            // The key must equal the window's objectName. For a name it does not find, runModal
            // closes the window at once and the checks do not run; the same holds for the other
            // forms below.
            script.modal["RecForm"] = modal;
            form.Execute();
        } else if (name == "reminder") {
            // The word passed here is the one names_data expects as the name of "LabelError".
            TFormError form(script);
            script.modal["FormError"] = modal;
            form.Remind("собака");
        } else if (name == "result") {
            // The counts make up the summary that names_data expects: 12 words and 3 errors read
            // "Слов - 12. Ошибок - 3".
            TVicForm form(script, clock_);
            form.WordCount = 12;
            form.ErrorsTotal = 3;
            form.DictFile = dir_.filePath("Пример.ttt");
            // Answers the name prompt. The script has no `answer` function here, so an input box
            // that finds the queue empty makes take() throw.
            script.inputs = {"Иван"};
            script.modal["VicForm"] = modal;
            form.Execute();
        } else if (name == "results") {
            // The rows come from Top.top in the current directory, one for each line, so a test
            // that wants a filled list writes the file first.
            TTopForm form(script);
            script.modal["TopForm"] = modal;
            form.Execute();
        } else if (name == "hard words") {
            // Two pupils, each with a wrong spelling of "собака", in tab-separated lines. The text
            // is encoded as cp1251, so the Cyrillic in this UTF-8 source is not written out as it
            // stands.
            const QString record = dir_.filePath("Звери.err");
            ProgramFixture::writeFile(
                record,
                Files::cp1251("2026-12-20 12:05\tИван\tсобака\tсабака\r\n"
                              "2026-12-20 12:05\tАнна Петрова-Водкина\tсобака\tсобакка\r\n"));
            THardForm form(script);
            script.modal["HardForm"] = modal;
            form.Execute(record, {"кошка", "собака"}, QDateTime::currentDateTime());
        } else if (name == "about") {
            // Shown without a modal loop and without the script, so no handler is needed; the
            // window goes away when box leaves its scope.
            TAboutBox box;
            box.show();
            activate(box);
            during(box);
        } else if (name == "input box") {
            // Declared before the box that is given it, so it is destroyed after the box.
            CountingBeeper refusals;
            // Built directly because ScriptedDialogs::inputBox answers from its queue without
            // showing any window. The prompt passed here is also the name expected for the field.
            InputBox box("СЛОВАРЬ", "Введи,дружок,услышанное слово", "", refusals);
            box.show();
            activate(box);
            during(box);
        } else {
            // A misspelt name in a data row fails here instead of passing with nothing checked.
            QFAIL(qPrintable("no window " + name));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(QDir::setCurrent(dir_.path()));
        // Starts the tests with an empty results file; textsFit, focusShows and
        // resultsClearByKeyboard put their own row in it.
        ProgramFixture::writeFile("Top.top", {});
    }
    // Moves out of dir_ before its destructor removes it, since some systems refuse to delete a
    // current directory.
    void cleanupTestCase() { QDir::setCurrent(QDir::tempPath()); }

    // --- Names -----------------------------------------------------------------

    void names_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control"); // objectName; empty for the window itself
        QTest::addColumn<QString>("name");

        // Inside this function the array hides the helper function toolbar(). The names are those
        // of the buttons' tool tips, which toolbarNamesAreToolTips compares with each other.
        const std::pair<const char*, const char*> toolbar[] = {
            {"OpenSpeed", "Открыть словарь"},           {"GreateButton", "Создать словарь"},
            {"ExitSpeed", "Выход из программы"},        {"AddTerm", "Добавить термин в словарь"},
            {"EraseTerm", "Удалить выделенный термин"}, {"StartSpeed", "Начать тест"},
            {"TopSpeedButton", "Результаты теста"},
        };
        QTest::addRow("main window") << "main"
                                     << ""
                                     << "Орфелик";
        for (const auto& [control, name] : toolbar)
            QTest::addRow("main: %s", control) << "main" << control << name;
        QTest::addRow("main: term list") << "main"
                                         << "ListBox1"
                                         << "Термины словаря";

        QTest::addRow("recorder") << "recorder"
                                  << ""
                                  << "Запись";
        // The name while the recorder is ready; it follows the button's text and is another one
        // during a recording, as recorderByKeyboard checks.
        QTest::addRow("recorder: record") << "recorder"
                                          << "RecButton"
                                          << "Нажми и держи!";
        QTest::addRow("recorder: save") << "recorder"
                                        << "OKButton"
                                        << "Сохранить";
        QTest::addRow("recorder: discard") << "recorder"
                                           << "NoButton"
                                           << "Не сохранять";

        QTest::addRow("reminder") << "reminder"
                                  << ""
                                  << "Запомни!!!";
        QTest::addRow("reminder: word") << "reminder"
                                        << "LabelError"
                                        << "собака";
        QTest::addRow("reminder: button") << "reminder"
                                          << "ButtonError"
                                          << "Хорошо";

        QTest::addRow("result") << "result"
                                << ""
                                << "Результат.";
        QTest::addRow("result: summary") << "result"
                                         << "Label1"
                                         << "Слов - 12. Ошибок - 3";
        QTest::addRow("result: button") << "result"
                                        << "Button1"
                                        << "Хорошо";

        QTest::addRow("results") << "results"
                                 << ""
                                 << "Результаты.";
        QTest::addRow("results: list") << "results"
                                       << "ListTop"
                                       << "Результаты тестов";
        QTest::addRow("results: close") << "results"
                                        << "Button"
                                        << "Хорошо";
        QTest::addRow("results: clear") << "results"
                                        << "ClearButton"
                                        << "Очистить";

        QTest::addRow("about") << "about"
                               << ""
                               << "О программе";
        // A picture has no text to be read out, so it needs a name of its own.
        QTest::addRow("about: picture") << "about"
                                        << "ProgramIcon"
                                        << "Орфелик";
        QTest::addRow("about: button") << "about"
                                       << "OKButton"
                                       << "OK";

        QTest::addRow("input box") << "input box"
                                   << ""
                                   << "СЛОВАРЬ";
        QTest::addRow("input box: field") << "input box"
                                          << "Edit"
                                          << "Введи,дружок,услышанное слово";
    }
    void names()
    {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QString, name);
        // A failed check leaves only this lambda; withWindow then still closes the window, so one
        // failing row does not leave its window up for the next.
        withWindow(window, [&](QWidget& shown) {
            QWidget* widget = control.isEmpty() ? &shown : shown.findChild<QWidget*>(control);
            QVERIFY2(widget, qPrintable("no control " + control));
            QCOMPARE(accessibleName(widget), name);
        });
    }

    // The toolbar has glyphs only: its tool tips are what the buttons are called.
    void toolbarNamesAreToolTips()
    {
        withWindow("main", [](QWidget& window) {
            const QList<QToolButton*> buttons = toolbar(window);
            // Also guards the loop below, which would pass on an empty list.
            QCOMPARE(buttons.size(), 7);
            for (QToolButton* button : buttons) {
                QVERIFY2(!button->toolTip().isEmpty(), qPrintable(button->objectName()));
                // The first comparison is what a screen reader hears; the second asks for the
                // property itself, so the name does not rest on a fallback of Qt's.
                QCOMPARE(accessibleName(button), button->toolTip());
                QCOMPARE(button->accessibleName(), button->toolTip());
            }
        });
    }

    // --- Glyphs ----------------------------------------------------------------

    void glyphsAreSvg_data()
    {
        QTest::addColumn<QString>("file");
        // The glyphs' sources, from which scripts/icons draws the toolbar's PNGs.
        const QString glyphs = qEnvironmentVariable("ORFELIK_SOURCE_DIR") + "/assets/glyphs/";
        for (const char* glyph : {"open", "create", "exit", "add", "erase", "start", "results"})
            QTest::addRow("%s", glyph) << glyphs + glyph + ".svg";
        // Read from the program's resources, while the glyphs are read from the source tree and so
        // need ORFELIK_SOURCE_DIR to be set.
        QTest::addRow("about picture") << ":/pictures/about.svg";
    }
    void glyphsAreSvg()
    {
        QFETCH(QString, file);
        // format() is empty for a file that is missing or cannot be read, so this also fails on a
        // wrong path.
        QCOMPARE(QImageReader(file).format(), QByteArray("svg"));
        const QIcon icon(file);
        // A vector icon is drawn at every size and pixel ratio asked; a bitmap
        // one would stop at its own size.
        for (const qreal ratio : {1.0, 1.5, 2.0, 3.0}) {
            const QPixmap pixmap = icon.pixmap(QSize(16, 16), ratio);
            // The size asked for is in logical pixels: 16 x 16 at a ratio of 1.5 must give a
            // pixmap of 24 x 24 pixels.
            QCOMPARE(pixmap.size(), QSize(16, 16) * ratio);
            QCOMPARE(pixmap.devicePixelRatio(), ratio);
        }
        QCOMPARE(icon.pixmap(QSize(256, 256)).size(), QSize(256, 256));
    }

    void toolbarUsesTheGlyphs()
    {
        // Each button's glyph, as scripts/icons draws it from its SVG.
        const QHash<QString, QString> glyphs{
            {"OpenSpeed", "open"},        {"GreateButton", "create"}, {"ExitSpeed", "exit"},
            {"AddTerm", "add"},           {"EraseTerm", "erase"},     {"StartSpeed", "start"},
            {"TopSpeedButton", "results"}};
        const QString drawn = qEnvironmentVariable("ORFELIK_SOURCE_DIR") + "/assets/glyphs/png/";
        withWindow("main", [&](QWidget& window) {
            for (QToolButton* button : toolbar(window)) {
                QVERIFY2(!button->icon().isNull(), qPrintable(button->objectName()));
                // A button added to the toolbar fails here until it has an entry above, and then
                // needs a PNG for each of the four ratios.
                QVERIFY2(glyphs.contains(button->objectName()), qPrintable(button->objectName()));
                // Drawn ahead for each usual screen scale, so none is a blurred
                // enlargement of a smaller one.
                for (const qreal ratio : {1.0, 1.5, 2.0, 3.0}) {
                    const QPixmap pixmap = button->icon().pixmap(QSize(16, 16), ratio);
                    QCOMPARE(pixmap.size(), QSize(16, 16) * ratio);
                    QCOMPARE(pixmap.devicePixelRatio(), ratio);
                    // The very pixels of the drawing at that size.
                    const QString file = QString("%1%2-%3.png")
                                             .arg(drawn, glyphs.value(button->objectName()))
                                             .arg(pixmap.width());
                    // The file is named after the width in real pixels: "open" at a ratio of 1.5
                    // is compared with open-24.png. In a premultiplied format all fully
                    // transparent pixels are equal, whatever colour was stored under them.
                    const QImage expected =
                        QImage(file).convertToFormat(QImage::Format_ARGB32_Premultiplied);
                    // Tells a missing drawing apart from one that differs.
                    QVERIFY2(!expected.isNull(), qPrintable(file));
                    QImage shown =
                        pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
                    // An image loaded from a file has a ratio of 1, so the shown one is set to
                    // that too and only the pixels are left to compare.
                    shown.setDevicePixelRatio(1);
                    QVERIFY2(shown == expected, qPrintable(file));
                }
            }
        });
    }

    void menuBarChevronIsDrawn()
    {
        // The chevron a menu bar too narrow for its menus shows is drawn by the
        // program, in the button's text colour, at each usual screen scale.
        withWindow("main", [](QWidget& window) {
            auto* extension = static_cast<QMainWindow&>(window).menuBar()->findChild<QToolButton*>(
                "qt_menubar_ext_button");
            // The button has to exist even while all the menus fit and it is hidden, because its
            // icon is read without narrowing the window.
            QVERIFY(extension);
            const QColor ink = extension->palette().color(QPalette::ButtonText);
            for (const qreal ratio : {1.0, 2.0}) {
                const QImage picture = extension->icon().pixmap(QSize(8, 16), ratio).toImage();
                QCOMPARE(picture.size(), QSize(8, 16) * ratio);
                int inked = 0;
                for (int y = 0; y < picture.height(); ++y) {
                    for (int x = 0; x < picture.width(); ++x) {
                        const QColor pixel = picture.pixelColor(x, y);
                        // QColor::rgb() ignores transparency, so the alpha test is what keeps out
                        // the faint pixels at smoothed edges; those left must match the text
                        // colour exactly.
                        inked += pixel.alpha() > 128 && pixel.rgb() == ink.rgb();
                    }
                }
                // The least number of inked pixels grows with the scale, 4 at a ratio of 1 and 8
                // at 2, so an empty picture or one in another colour fails.
                QVERIFY2(inked >= 4 * ratio, qPrintable(QString::number(inked)));
            }
        });
    }

    // --- Tab order -------------------------------------------------------------

    void tabOrder_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<Keys>("before"); // keys pressed and let go first
        // The focused control, by accessible name, at first and after each Tab;
        // the last one is where Tab goes round to the start.
        QTest::addColumn<QStringList>("order");

        // Without a dictionary the buttons that add a term and start the test are passed over. The
        // button that erases a term is in neither this round nor the next.
        QTest::addRow("main, no dictionary")
            << "main, empty" << Keys{}
            << QStringList{"Открыть словарь",  "Создать словарь", "Выход из программы",
                           "Результаты теста", "Термины словаря", "Открыть словарь"};
        QTest::addRow("main, dictionary open")
            << "main" << Keys{}
            << QStringList{"Открыть словарь",           "Создать словарь", "Выход из программы",
                           "Добавить термин в словарь", "Начать тест",     "Результаты теста",
                           "Термины словаря",           "Открыть словарь"};
        // The same name twice means one Tab that stays where it is: the record button is the only
        // stop until there is a take.
        QTest::addRow("recorder, ready")
            << "recorder" << Keys{} << QStringList{"Нажми и держи!", "Нажми и держи!"};
        // Space held and let go makes a take, after which the focus is on "Сохранить" and the
        // record button is no longer in the round.
        QTest::addRow("recorder, after a take")
            << "recorder" << Keys{Qt::Key_Space}
            << QStringList{"Сохранить", "Не сохранять", "Сохранить"};
        QTest::addRow("reminder") << "reminder" << Keys{} << QStringList{"Хорошо", "Хорошо"};
        QTest::addRow("result") << "result" << Keys{} << QStringList{"Хорошо", "Хорошо"};
        QTest::addRow("results") << "results" << Keys{}
                                 << QStringList{"Результаты тестов", "Хорошо", "Очистить",
                                                "Результаты тестов"};
        // On Linux a combo box's name is its current text; its label is told
        // apart, as the label of the box.
        QTest::addRow("hard words")
            << "hard words" << Keys{} << QStringList{"Трудные слова", "Диктант по трудным словам",
                                                     "Хорошо",        "Все ученики",
                                                     "за всё время",  "Трудные слова"};
        // The credits can be selected with the mouse only; Tab stays on OK.
        QTest::addRow("about") << "about" << Keys{} << QStringList{"OK", "OK"};
        QTest::addRow("input box") << "input box" << Keys{}
                                   << QStringList{"Введи,дружок,услышанное слово", "OK", "Cancel",
                                                  "Введи,дружок,услышанное слово"};
    }
    void tabOrder()
    {
        QFETCH(QString, window);
        QFETCH(Keys, before);
        QFETCH(QStringList, order);
        withWindow(window, [&](QWidget&) {
            for (Qt::Key key : before) {
                QWidget* focused = QApplication::focusWidget();
                QVERIFY(focused);
                QTest::keyPress(focused, key);
                // The release goes to the control that got the press, even if the press has moved
                // the focus.
                QTest::keyRelease(focused, key);
            }
            QStringList seen{focusedName()};
            // Starts at 1 because the control focused at first is already in the list: the six
            // names of the main window without a dictionary take five Tabs.
            for (qsizetype i = 1; i < order.size(); ++i) {
                press(Qt::Key_Tab);
                seen << focusedName();
            }
            QCOMPARE(seen, order);
            // Shift+Tab goes back the same way.
            QStringList back{focusedName()};
            // Starts where the Tabs ended, on the last name of the order, and puts each earlier
            // control in front. The list then reads forwards and can be compared with the same
            // order.
            for (qsizetype i = 1; i < order.size(); ++i) {
                press(Qt::Key_Backtab);
                back.prepend(focusedName());
            }
            QCOMPARE(back, order);
        });
    }

    // --- Texts in the system font ---------------------------------------------

    void textsFit_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("points"); // the system font; 0 is the default
        const char* windows[] = {"main",    "main, empty", "recorder",  "reminder",  "result",
                                 "results", "about",       "input box", "hard words"};
        // Nine windows in three font sizes make 27 rows.
        for (int points : {0, 14, 20}) {
            for (const char* window : windows)
                QTest::addRow("%s, %d pt", window, points) << window << points;
        }
    }
    void textsFit()
    {
        QFETCH(QString, window);
        QFETCH(int, points);
        // Set before withWindow builds the window, so that its layout is made with this font, and
        // kept until the window is gone.
        ApplicationFont font(points);
        // Gives the results window a full row to lay out. cp1251 is needed for the Cyrillic in it.
        ProgramFixture::writeFile(
            dir_.filePath("Top.top"),
            Files::cp1251("01.01.2024 Иван            12        3         Пример.ttt\r\n"));
        withWindow(window, [](QWidget& shown) { checkTextsFit(shown); });
    }

    // --- Focus -----------------------------------------------------------------

    // Every kind of control that takes the focus draws it, also when the
    // program put the focus there (as at start) rather than the Tab key.
    void focusShows_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control"); // drawn with and without the focus
        QTest::addColumn<QString>("other");   // has the focus meanwhile
        QTest::addRow("toolbar button") << "main"
                                        << "OpenSpeed"
                                        << "ListBox1";
        QTest::addRow("term list") << "main"
                                   << "ListBox1"
                                   << "OpenSpeed";
        QTest::addRow("button") << "results"
                                << "Button"
                                << "ClearButton";
        QTest::addRow("results list") << "results"
                                      << "ListTop"
                                      << "Button";
        QTest::addRow("edit field") << "input box"
                                    << "Edit"
                                    << "OK";
        QTest::addRow("selectable text") << "about"
                                         << "Comments"
                                         << "OKButton";
        QTest::addRow("dialog button") << "input box"
                                       << "Cancel"
                                       << "Edit";
    }
    void focusShows()
    {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QString, other);
        ProgramFixture::writeFile(dir_.filePath("Top.top"), "01.01.2024 row\r\n");
        withWindow(window, [&](QWidget& shown) {
            // Takes the objectName or the accessible name, so that buttons such as "OK" and
            // "Cancel" can be given by the text on them.
            auto find = [&](const QString& name) -> QWidget* {
                for (auto* widget : shown.findChildren<QWidget*>()) {
                    if (widget->objectName() == name || accessibleName(widget) == name)
                        return widget;
                }
                return nullptr;
            };
            QWidget* drawn = find(control);
            QWidget* elsewhere = find(other);
            QVERIFY2(drawn && elsewhere, "no such control");
            // The control may have the focus from the start, as "OpenSpeed" does in the main
            // window, so it is taken away first to get a picture without it.
            elsewhere->setFocus();
            QVERIFY(!drawn->hasFocus());
            const QImage unfocused = drawn->grab().toImage();
            // Called without a reason, setFocus() reports Qt::OtherFocusReason and not a Tab,
            // which is the case where a style may leave out its focus frame.
            drawn->setFocus();
            QVERIFY(drawn->hasFocus());
            const QImage focused = drawn->grab().toImage();
            // Both pictures are of the same control with nothing but the focus changed in between,
            // so any differing pixel counts as showing it.
            QVERIFY2(focused != unfocused, "the focus does not show");
        });
    }

    // The title bar shows each window's own caption: no window leaves it empty
    // for Qt to fill with the program's file name.
    void titleBars_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("title");
        QTest::addRow("main") << "main"
                              << "Орфелик";
        QTest::addRow("recorder") << "recorder"
                                  << "Запись";
        QTest::addRow("reminder") << "reminder"
                                  << "Запомни!!!";
        QTest::addRow("result") << "result"
                                << "Результат.";
        QTest::addRow("results") << "results"
                                 << "Результаты.";
        QTest::addRow("about") << "about"
                               << "О программе";
        QTest::addRow("input box") << "input box"
                                   << "СЛОВАРЬ";
    }
    void titleBars()
    {
        QFETCH(QString, window);
        QFETCH(QString, title);
        withWindow(window, [&](QWidget& shown) {
            // The native window exists only once the widget is shown. Its title is what the system
            // gets, and Qt may fill that in even where windowTitle() is empty.
            QVERIFY(shown.windowHandle());
            QCOMPARE(shown.windowHandle()->title(), title);
        });
    }

    // --- Keys ------------------------------------------------------------------

    void keysClose_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("tabs"); // Tab presses first
        QTest::addColumn<int>("key");

        QTest::addRow("results, Esc") << "results" << 0 << int(Qt::Key_Escape);
        // In the results window the focus starts on the list, one Tab leads to "Хорошо" and two to
        // "Очистить", so this presses Esc on the button that clears the list.
        QTest::addRow("results, Esc on its buttons") << "results" << 2 << int(Qt::Key_Escape);
        QTest::addRow("results, Enter on Хорошо") << "results" << 1 << int(Qt::Key_Return);
        QTest::addRow("about, Enter") << "about" << 0 << int(Qt::Key_Return);
        QTest::addRow("about, Esc") << "about" << 0 << int(Qt::Key_Escape);
        QTest::addRow("reminder, Enter") << "reminder" << 0 << int(Qt::Key_Return);
        QTest::addRow("reminder, Esc") << "reminder" << 0 << int(Qt::Key_Escape);
        QTest::addRow("result, Enter") << "result" << 0 << int(Qt::Key_Return);
        QTest::addRow("result, Esc") << "result" << 0 << int(Qt::Key_Escape);
        QTest::addRow("input box, Enter") << "input box" << 0 << int(Qt::Key_Return);
        QTest::addRow("input box, Esc") << "input box" << 0 << int(Qt::Key_Escape);
    }
    void keysClose()
    {
        QFETCH(QString, window);
        QFETCH(int, tabs);
        QFETCH(int, key);
        withWindow(window, [&](QWidget& shown) {
            for (int i = 0; i < tabs; ++i)
                press(Qt::Key_Tab);
            press(Qt::Key(key));
            // Checked before withWindow calls close() itself, so only the key can have closed the
            // window.
            QVERIFY(!shown.isVisible());
        });
    }

    // "Очистить" is reached with Tab and pressed with Space: the list empties.
    void resultsClearByKeyboard()
    {
        ProgramFixture::writeFile(dir_.filePath("Top.top"), "01.01.2024 row\r\n");
        withWindow("results", [](QWidget& window) {
            // withWindow hands over a plain QWidget; the cast holds because "results" is shown as
            // a TTopForm.
            auto* form = static_cast<TTopForm*>(&window);
            QCOMPARE(form->Rows->rowCount(), 1);
            press(Qt::Key_Tab);
            press(Qt::Key_Tab);
            QCOMPARE(focusedName(), "Очистить");
            // withWindow scripts no confirmation, so clearing the list is expected to ask for
            // none.
            press(Qt::Key_Space);
            QCOMPARE(form->Rows->rowCount(), 0);
        });
        // Read after the window is gone: the clearing must have reached the file and not just the
        // list on the screen.
        QCOMPARE(ProgramFixture::readFile(dir_.filePath("Top.top")), QByteArray());
    }

    // The recorder is worked by holding a key: press records, release plays the
    // take back and moves to "Сохранить"; Enter saves and closes.
    void recorderByKeyboard()
    {
        withWindow("recorder", [](QWidget& window) {
            auto* form = static_cast<TRecForm*>(&window);
            QCOMPARE(focusedName(), "Нажми и держи!");
            // A letter key, so holding works with more than Space, which would press any button.
            // Press and release are sent apart to look at the state between them.
            QTest::keyPress(QApplication::focusWidget(), Qt::Key_A);
            QCOMPARE(form->RecButton->text(), "Идет запись!");
            // The new text must reach screen readers as well, so the name is checked beside it.
            QCOMPARE(accessibleName(form->RecButton), "Идет запись!");
            QTest::keyRelease(QApplication::focusWidget(), Qt::Key_A);
            // Checked without waiting: with instant playback the take has been played by the time
            // the release returns.
            QCOMPARE(focusedName(), "Сохранить");
            press(Qt::Key_Return);
            QVERIFY(!form->isVisible());
        });
        // The path is DictDir with TargetName, as withWindow set them.
        QVERIFY(QFileInfo::exists(dir_.filePath("Звери/кошка.wav")));
    }

    // The record button tells what to do with it.
    void recorderButtonDescribed()
    {
        withWindow("recorder", [](QWidget& window) {
            auto* form = static_cast<TRecForm*>(&window);
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(form->RecButton);
            QVERIFY(face);
            // The description is read out in addition to the name, so the button's short text need
            // not explain that it must be held.
            QCOMPARE(face->text(QAccessible::Description),
                     "Удерживая кнопку произнеси создаваемый термин.");
            // The button is worked by holding, but must still be announced as an ordinary button.
            QCOMPARE(face->role(), QAccessible::Button);
        });
    }
};

// The include below is needed because a class with Q_OBJECT is declared in a .cpp file: it brings
// in the meta-object code through which QtTest finds the slots.
ORFELIK_TEST_MAIN(AccessibilityTest)
#include "test_accessibility.moc"
