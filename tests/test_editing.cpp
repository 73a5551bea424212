/*
 * Drives the main window the way a user would and checks what each action leaves behind: the
 * dictionary file, the sound files, the listed terms and the enabled controls. Each test run gets
 * its own ProgramFixture, whose script holds the answers to the prompts; they must be queued
 * before the click or trigger that raises the prompts, because the results are checked as soon as
 * that call returns. A large table crosses the window's possible states with the user's commands,
 * using bringAbout, run and enabledCommands. The other tests look closely at single cases of
 * creating, adding and deleting, down to the bytes on disk.
 */
#include "TestMain.h"
#include "support/ProgramFixture.h"

#include "ui/RecFile.h"

#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <unistd.h>

// The states the main window can be in before a command.
enum class Before {
    // Nothing is opened: the window stays as the fixture built it.
    NoDictionary,
    Empty,        // an empty dictionary opened
    CreatedEmpty, // a dictionary created with its first term cancelled
    OneTerm,
    SeveralTerms,
    AfterTest,      // collapsed after a completed test begun expanded
    AfterTestTwice, // collapsed after a second test, begun collapsed
    AfterFailedOpen // a missing file picked while a dictionary was open
};
// The commands, each run the way a user runs it: the menu's rule first.
enum class Command {
    // Open to CreateCancel differ in the answer given to the file picker or the name prompt, so
    // that success, an empty result, failure and cancelling are told apart.
    Open,
    OpenEmpty,
    OpenMissing,
    OpenCancel,
    Close,
    Create,
    CreateEmpty,
    CreateCancel,
    Add,
    AddCancel,
    Delete,
    Play,
    Test,
    Abandon,
    Results,
    About
};
// The table test stores both enums as column values, which QTest keeps through Qt's meta-type
// system, so they are declared to it here, at global scope and after their definitions.
Q_DECLARE_METATYPE(Before)
Q_DECLARE_METATYPE(Command)

// Creating dictionaries, adding and deleting terms, scripted as a teacher would
// do them: the prompts answered, each recording held and saved.
class EditingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFixture> fx;

    // Records every term the recorder is shown for: press, release, save.
    void recordEachTerm()
    {
        // The handler is stored under the window's name and stays in force for each later RecForm,
        // so one call from init covers a dictionary created with several terms. A test that wants
        // no recording replaces this entry. The macros return from the lambda alone: a failed
        // QVERIFY here marks the test as failed but does not leave the test function.
        fx->script.modal["RecForm"] = [](QDialog& window) {
            auto* rec = window.findChild<QPushButton*>("RecButton");
            QVERIFY(rec);
            // Press and release are sent as separate events because the recording lasts while the
            // button is held; the release must come before the save.
            QTest::mousePress(rec, Qt::LeftButton);
            QTest::mouseRelease(rec, Qt::LeftButton);
            // Clicking OKButton is what saves and ends the window; cleanup fails the test if a
            // recording was left open.
            window.findChild<QPushButton*>("OKButton")->click();
        };
    }

    // Gives the path where the sound of a term is expected: the term itself plus ".wav" in the
    // dictionary's folder. Two equal terms therefore share one file, and a term holding "../"
    // would point outside the folder.
    QString sound(const QString& folder, const QString& term) const
    {
        return folder + '/' + term + ".wav";
    }

    // Answers every dictation question right, or with "0" when abandon.
    void answerDictations(bool abandon)
    {
        // The answer is a callable, not a fixed text, so lastPlayed() is read when a question
        // comes up and gives the word just dictated. The script stays set after the test ends;
        // bringAbout clears it, and run sets it anew before its own tests.
        fx->script.answerDictation([this, abandon] { return abandon ? "0" : fx->lastPlayed(); },
                                   [] { return "Иван"; });
    }

    // Opens a dictionary through the file picker. The answer is queued first because the click
    // raises the picker; std::nullopt stands for a picker that was cancelled.
    void openVia(const std::optional<QString>& file)
    {
        fx->script.opens.push_back(file);
        Form1->OpenSpeed->click();
    }

    // Selects row 0 through the selection model, which leaves the view's current index alone. The
    // list must hold a term, since index(0, 0) of an empty model is invalid.
    void selectFirstTerm()
    {
        Form1->ListBox1->selectionModel()->select(Form1->ListBox1->model()->index(0, 0),
                                                  QItemSelectionModel::ClearAndSelect);
    }

    // Puts the window of a new fixture into one of the starting states, by the same clicks a user
    // would make.
    void bringAbout(Before before)
    {
        // Made for each state, though only some open it. Its name differs from those run() uses,
        // so a command that opens or creates a dictionary does not meet this one.
        const QString two = fx->makeDictionary("Два", {"кошка", "собака"});
        switch (before) {
        case Before::NoDictionary:
            break;
        case Before::Empty:
            openVia(fx->makeDictionary("Пусто", {}));
            break;
        case Before::CreatedEmpty:
            // The first answer names the dictionary; the empty second one ends the prompts for
            // terms before any was given.
            fx->script.inputs = {"Новый", ""};
            Form1->GreateButton->click();
            break;
        case Before::OneTerm:
            openVia(fx->makeDictionary("Один", {"кошка"}));
            break;
        case Before::SeveralTerms:
            openVia(two);
            break;
        case Before::AfterTest:
        case Before::AfterTestTwice:
            openVia(two);
            // The answers must be in place before StartSpeed is clicked, and they serve both tests
            // when two are run. The first test begins expanded and ends collapsed, so the second
            // begins collapsed, which is the whole difference between the two states.
            answerDictations(false);
            Form1->StartSpeed->click();
            if (before == Before::AfterTestTwice)
                Form1->StartSpeed->click();
            // Takes the dictation script away again, so that it does not answer anything during
            // the command under test.
            fx->script.answer = nullptr;
            break;
        case Before::AfterFailedOpen:
            openVia(two);
            // No dictionary of this name was made, so this open fails while the two terms of the
            // first one are still listed.
            openVia(fx->dictionaries + "/нет.ttt");
            break;
        }
        // Forgets the calls made while setting up. Without this the error from AfterFailedOpen
        // would be counted against the command that follows.
        fx->script.calls.clear();
    }

    // Performs one command, first queueing the answers it needs. Where a command sits in a menu,
    // the menu's aboutToShow is emitted first, because that is when the menu decides which of its
    // actions are enabled.
    void run(Command command)
    {
        switch (command) {
        case Command::Open:
            openVia(fx->makeDictionary("Три", {"кошка", "собака", "мышь"}));
            break;
        case Command::OpenEmpty:
            openVia(fx->makeDictionary("Пусто", {}));
            break;
        case Command::OpenMissing:
            openVia(fx->dictionaries + "/нет.ttt");
            break;
        case Command::OpenCancel:
            openVia(std::nullopt);
            break;
        case Command::Close:
            // The menu is not really shown, so its signal is emitted by hand. Without it N13 would
            // keep whatever enabled state it had before, and the trigger would not act as it does
            // for a user.
            Form1->findChild<QMenu*>("N31")->aboutToShow();
            Form1->N13->trigger();
            break;
        case Command::Create:
            // Creating goes on asking for terms until an empty answer: the name, one term, then
            // the end, which leaves one term listed.
            fx->script.inputs = {"Звери", "кот", ""};
            Form1->GreateButton->click();
            break;
        case Command::CreateEmpty:
            fx->script.inputs = {"Звери", ""};
            Form1->GreateButton->click();
            break;
        case Command::CreateCancel:
            // Here the name prompt itself is cancelled, which the table shows to be more than a
            // non-event: a dictionary that was open is closed.
            fx->script.inputs = {std::nullopt};
            Form1->GreateButton->click();
            break;
        case Command::Add:
        case Command::AddCancel:
            // Adding asks for a single term, so no closing empty answer is needed, unlike in
            // Create.
            fx->script.inputs = {command == Command::Add ? "кот" : ""};
            Form1->findChild<QMenu*>("N1")->aboutToShow();
            Form1->N102->trigger();
            // When adding is not possible the prompt does not come up and the answer stays queued;
            // it is dropped here so that it cannot serve a later prompt.
            fx->script.inputs.clear();
            break;
        case Command::Delete:
            // With an empty list there is no row to select, and the command is run without a
            // selection.
            if (!Form1->terms().isEmpty())
                selectFirstTerm();
            // The confirmation is queued in advance and cleared afterwards, since a disabled
            // command does not use it up.
            fx->script.confirms = {true};
            Form1->findChild<QMenu*>("N1")->aboutToShow();
            Form1->N101->trigger();
            fx->script.confirms.clear();
            break;
        case Command::Play:
            // The list has a term to click only while it shows.
            if (Form1->expanded() && !Form1->terms().isEmpty()) {
                // The selection must be made before the click is reported, as a real mouse click
                // would do it. In the table, the Play rows for OneTerm and SeveralTerms are the
                // ones that end with the delete controls enabled.
                selectFirstTerm();
                Form1->ListBox1->onClick();
            }
            break;
        case Command::Test:
        case Command::Abandon:
            // Set before the click, as the questions come up during it. If StartSpeed is disabled,
            // click() does nothing and the window keeps its state, as in the rows for Empty.
            answerDictations(command == Command::Abandon);
            Form1->StartSpeed->click();
            break;
        case Command::Results:
            Form1->TopSpeedButton->click();
            break;
        case Command::About:
            Form1->N43->trigger();
            break;
        }
    }

    // The commands enabled once every menu's rule has run, by control name.
    static QStringList enabledCommands()
    {
        // Each menu's rule is run before reading, as a menu's actions may carry a stale state
        // until the menu is about to show. The method is static: it reads Form1 and needs nothing
        // of the fixture.
        Form1->findChild<QMenu*>("N31")->aboutToShow();
        Form1->findChild<QMenu*>("N1")->aboutToShow();
        Form1->PopupMenu->aboutToShow();
        QStringList enabled;
        // The order of this list is the order of the names in the result, and so in the table's
        // expected texts: "N13 AddTerm N102 StartSpeed N22" has to be written in just that order.
        const std::pair<const char*, bool> controls[] = {
            {"N13", Form1->N13->isEnabled()},
            {"AddTerm", Form1->AddTerm->isEnabled()},
            {"N102", Form1->N102->isEnabled()},
            {"EraseTerm", Form1->EraseTerm->isEnabled()},
            {"N101", Form1->N101->isEnabled()},
            {"PopupErase", Form1->PopupErase->isEnabled()},
            {"StartSpeed", Form1->StartSpeed->isEnabled()},
            {"N22", Form1->N22->isEnabled()}};
        for (const auto& [name, on] : controls) {
            if (on)
                enabled << name;
        }
        return enabled;
    }

private slots:
    // Runs before each test function and before each row of a data-driven one, so no row sees
    // files or window state from another. The fixture must exist before recordEachTerm, which
    // writes into its script.
    void init()
    {
        fx = std::make_unique<ProgramFixture>();
        recordEachTerm();
    }
    void cleanup()
    {
        // QCOMPARE returns from cleanup when it fails. The guard destroys the fixture on that path
        // too, and on either path after the comparison has read it.
        const auto reset = qScopeGuard([this] { fx.reset(); });
        // Each recording was closed by its save.
        QCOMPARE(fx->script.leftOpen, QStringList{});
    }

    // What every command leaves from every state the window can be in: the
    // state, the terms listed and the commands enabled.
    void availabilityAfterEachCommand_data()
    {
        // The columns must stay in the order and of the types in which each row streams its
        // values, and the names must match those given to QFETCH.
        QTest::addColumn<Before>("before");
        QTest::addColumn<Command>("command");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<int>("terms");
        QTest::addColumn<QString>("enabled");
        using enum Before;
        using enum Command;
        // The table holds 128 rows, one for each pairing of 8 states and 16 commands. A new state
        // or command needs its rows added by hand. In this row, run() opens a dictionary of three
        // terms, so 3 are listed and the test can be started.
        QTest::addRow("NoDictionary, Open")
            << NoDictionary << Open << true << 3 << QString("N13 AddTerm N102 StartSpeed N22");
        // Open but empty: terms can be added and the dictionary closed, while StartSpeed and N22
        // stay off because there is nothing to dictate.
        QTest::addRow("NoDictionary, OpenEmpty")
            << NoDictionary << OpenEmpty << true << 0 << QString("N13 AddTerm N102");
        QTest::addRow("NoDictionary, OpenMissing")
            << NoDictionary << OpenMissing << false << 0 << QString("");
        QTest::addRow("NoDictionary, OpenCancel")
            << NoDictionary << OpenCancel << false << 0 << QString("");
        QTest::addRow("NoDictionary, Close") << NoDictionary << Close << false << 0 << QString("");
        QTest::addRow("NoDictionary, Create")
            << NoDictionary << Create << true << 1 << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("NoDictionary, CreateEmpty")
            << NoDictionary << CreateEmpty << true << 0 << QString("N13 AddTerm N102");
        QTest::addRow("NoDictionary, CreateCancel")
            << NoDictionary << CreateCancel << false << 0 << QString("");
        // Without a dictionary the add command is off, so the queued term is not asked for and
        // nothing changes.
        QTest::addRow("NoDictionary, Add") << NoDictionary << Add << false << 0 << QString("");
        QTest::addRow("NoDictionary, AddCancel")
            << NoDictionary << AddCancel << false << 0 << QString("");
        QTest::addRow("NoDictionary, Delete")
            << NoDictionary << Delete << false << 0 << QString("");
        QTest::addRow("NoDictionary, Play") << NoDictionary << Play << false << 0 << QString("");
        QTest::addRow("NoDictionary, Test") << NoDictionary << Test << false << 0 << QString("");
        QTest::addRow("NoDictionary, Abandon")
            << NoDictionary << Abandon << false << 0 << QString("");
        QTest::addRow("NoDictionary, Results")
            << NoDictionary << Results << false << 0 << QString("");
        QTest::addRow("NoDictionary, About") << NoDictionary << About << false << 0 << QString("");
        // From here the starting point is an open dictionary with no terms.
        QTest::addRow("Empty, Open")
            << Empty << Open << true << 3 << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("Empty, OpenEmpty")
            << Empty << OpenEmpty << true << 0 << QString("N13 AddTerm N102");
        // A failed open collapses the window, even though the dictionary before it was open and
        // expanded.
        QTest::addRow("Empty, OpenMissing") << Empty << OpenMissing << false << 0 << QString("");
        QTest::addRow("Empty, OpenCancel")
            << Empty << OpenCancel << true << 0 << QString("N13 AddTerm N102");
        QTest::addRow("Empty, Close") << Empty << Close << false << 0 << QString("");
        QTest::addRow("Empty, Create")
            << Empty << Create << true << 1 << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("Empty, CreateEmpty")
            << Empty << CreateEmpty << true << 0 << QString("N13 AddTerm N102");
        // Compare with OpenCancel above: cancelling the picker keeps the open dictionary,
        // cancelling the name of a new one closes it.
        QTest::addRow("Empty, CreateCancel") << Empty << CreateCancel << false << 0 << QString("");
        QTest::addRow("Empty, Add")
            << Empty << Add << true << 1 << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("Empty, AddCancel")
            << Empty << AddCancel << true << 0 << QString("N13 AddTerm N102");
        // There is no term to select or delete here; the row expects neither a change nor an
        // error.
        QTest::addRow("Empty, Delete")
            << Empty << Delete << true << 0 << QString("N13 AddTerm N102");
        QTest::addRow("Empty, Play") << Empty << Play << true << 0 << QString("N13 AddTerm N102");
        QTest::addRow("Empty, Test") << Empty << Test << true << 0 << QString("N13 AddTerm N102");
        QTest::addRow("Empty, Abandon")
            << Empty << Abandon << true << 0 << QString("N13 AddTerm N102");
        QTest::addRow("Empty, Results")
            << Empty << Results << true << 0 << QString("N13 AddTerm N102");
        QTest::addRow("Empty, About") << Empty << About << true << 0 << QString("N13 AddTerm N102");
        // These rows expect the same as those for Empty: it must not matter whether an empty
        // dictionary was opened or has just been created.
        QTest::addRow("CreatedEmpty, Open")
            << CreatedEmpty << Open << true << 3 << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("CreatedEmpty, OpenEmpty")
            << CreatedEmpty << OpenEmpty << true << 0 << QString("N13 AddTerm N102");
        QTest::addRow("CreatedEmpty, OpenMissing")
            << CreatedEmpty << OpenMissing << false << 0 << QString("");
        QTest::addRow("CreatedEmpty, OpenCancel")
            << CreatedEmpty << OpenCancel << true << 0 << QString("N13 AddTerm N102");
        QTest::addRow("CreatedEmpty, Close") << CreatedEmpty << Close << false << 0 << QString("");
        QTest::addRow("CreatedEmpty, Create")
            << CreatedEmpty << Create << true << 1 << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("CreatedEmpty, CreateEmpty")
            << CreatedEmpty << CreateEmpty << true << 0 << QString("N13 AddTerm N102");
        QTest::addRow("CreatedEmpty, CreateCancel")
            << CreatedEmpty << CreateCancel << false << 0 << QString("");
        QTest::addRow("CreatedEmpty, Add")
            << CreatedEmpty << Add << true << 1 << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("CreatedEmpty, AddCancel")
            << CreatedEmpty << AddCancel << true << 0 << QString("N13 AddTerm N102");
        QTest::addRow("CreatedEmpty, Delete")
            << CreatedEmpty << Delete << true << 0 << QString("N13 AddTerm N102");
        QTest::addRow("CreatedEmpty, Play")
            << CreatedEmpty << Play << true << 0 << QString("N13 AddTerm N102");
        QTest::addRow("CreatedEmpty, Test")
            << CreatedEmpty << Test << true << 0 << QString("N13 AddTerm N102");
        QTest::addRow("CreatedEmpty, Abandon")
            << CreatedEmpty << Abandon << true << 0 << QString("N13 AddTerm N102");
        QTest::addRow("CreatedEmpty, Results")
            << CreatedEmpty << Results << true << 0 << QString("N13 AddTerm N102");
        QTest::addRow("CreatedEmpty, About")
            << CreatedEmpty << About << true << 0 << QString("N13 AddTerm N102");
        QTest::addRow("OneTerm, Open")
            << OneTerm << Open << true << 3 << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("OneTerm, OpenEmpty")
            << OneTerm << OpenEmpty << true << 0 << QString("N13 AddTerm N102");
        // The failed open collapses the window but keeps the old term in the list, so a test can
        // still be started. Close, by contrast, empties the list and switches everything off.
        QTest::addRow("OneTerm, OpenMissing")
            << OneTerm << OpenMissing << false << 1 << QString("StartSpeed N22");
        QTest::addRow("OneTerm, OpenCancel")
            << OneTerm << OpenCancel << true << 1 << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("OneTerm, Close") << OneTerm << Close << false << 0 << QString("");
        QTest::addRow("OneTerm, Create")
            << OneTerm << Create << true << 1 << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("OneTerm, CreateEmpty")
            << OneTerm << CreateEmpty << true << 0 << QString("N13 AddTerm N102");
        QTest::addRow("OneTerm, CreateCancel")
            << OneTerm << CreateCancel << false << 0 << QString("");
        QTest::addRow("OneTerm, Add")
            << OneTerm << Add << true << 2 << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("OneTerm, AddCancel")
            << OneTerm << AddCancel << true << 1 << QString("N13 AddTerm N102 StartSpeed N22");
        // The list is empty now, yet StartSpeed and N22 are expected on, unlike after opening an
        // empty dictionary: deleting leaves them as they were.
        QTest::addRow("OneTerm, Delete")
            << OneTerm << Delete << true << 0 << QString("N13 AddTerm N102 StartSpeed N22");
        // Playing a term is what switches on the three delete controls, EraseTerm, N101 and
        // PopupErase.
        QTest::addRow("OneTerm, Play")
            << OneTerm << Play << true << 1
            << QString("N13 AddTerm N102 EraseTerm N101 PopupErase StartSpeed N22");
        // A completed test leaves the window collapsed: the term is still listed, but adding and
        // closing are off.
        QTest::addRow("OneTerm, Test")
            << OneTerm << Test << false << 1 << QString("StartSpeed N22");
        // An abandoned test leaves the window expanded and the editing commands available.
        QTest::addRow("OneTerm, Abandon")
            << OneTerm << Abandon << true << 1 << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("OneTerm, Results")
            << OneTerm << Results << true << 1 << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("OneTerm, About")
            << OneTerm << About << true << 1 << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("SeveralTerms, Open")
            << SeveralTerms << Open << true << 3 << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("SeveralTerms, OpenEmpty")
            << SeveralTerms << OpenEmpty << true << 0 << QString("N13 AddTerm N102");
        QTest::addRow("SeveralTerms, OpenMissing")
            << SeveralTerms << OpenMissing << false << 2 << QString("StartSpeed N22");
        QTest::addRow("SeveralTerms, OpenCancel") << SeveralTerms << OpenCancel << true << 2
                                                  << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("SeveralTerms, Close") << SeveralTerms << Close << false << 0 << QString("");
        QTest::addRow("SeveralTerms, Create")
            << SeveralTerms << Create << true << 1 << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("SeveralTerms, CreateEmpty")
            << SeveralTerms << CreateEmpty << true << 0 << QString("N13 AddTerm N102");
        QTest::addRow("SeveralTerms, CreateCancel")
            << SeveralTerms << CreateCancel << false << 0 << QString("");
        QTest::addRow("SeveralTerms, Add")
            << SeveralTerms << Add << true << 3 << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("SeveralTerms, AddCancel")
            << SeveralTerms << AddCancel << true << 2 << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("SeveralTerms, Delete")
            << SeveralTerms << Delete << true << 1 << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("SeveralTerms, Play")
            << SeveralTerms << Play << true << 2
            << QString("N13 AddTerm N102 EraseTerm N101 PopupErase StartSpeed N22");
        QTest::addRow("SeveralTerms, Test")
            << SeveralTerms << Test << false << 2 << QString("StartSpeed N22");
        QTest::addRow("SeveralTerms, Abandon")
            << SeveralTerms << Abandon << true << 2 << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("SeveralTerms, Results")
            << SeveralTerms << Results << true << 2 << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("SeveralTerms, About")
            << SeveralTerms << About << true << 2 << QString("N13 AddTerm N102 StartSpeed N22");
        // From here the window starts collapsed with two terms. Commands that open or create a
        // dictionary expand it again.
        QTest::addRow("AfterTest, Open")
            << AfterTest << Open << true << 3 << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("AfterTest, OpenEmpty")
            << AfterTest << OpenEmpty << true << 0 << QString("N13 AddTerm N102");
        QTest::addRow("AfterTest, OpenMissing")
            << AfterTest << OpenMissing << false << 2 << QString("StartSpeed N22");
        // Cancelling the picker expands the collapsed window with the same two terms, and the
        // editing commands come back with it.
        QTest::addRow("AfterTest, OpenCancel")
            << AfterTest << OpenCancel << true << 2 << QString("N13 AddTerm N102 StartSpeed N22");
        // The menu's rule keeps N13 off while collapsed, so the trigger closes nothing and both
        // terms stay.
        QTest::addRow("AfterTest, Close")
            << AfterTest << Close << false << 2 << QString("StartSpeed N22");
        QTest::addRow("AfterTest, Create")
            << AfterTest << Create << true << 1 << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("AfterTest, CreateEmpty")
            << AfterTest << CreateEmpty << true << 0 << QString("N13 AddTerm N102");
        // Creating is possible while collapsed too, and cancelling the name still empties the
        // list.
        QTest::addRow("AfterTest, CreateCancel")
            << AfterTest << CreateCancel << false << 0 << QString("");
        QTest::addRow("AfterTest, Add")
            << AfterTest << Add << false << 2 << QString("StartSpeed N22");
        QTest::addRow("AfterTest, AddCancel")
            << AfterTest << AddCancel << false << 2 << QString("StartSpeed N22");
        // Deleting does work while collapsed: of the two terms one is left, although adding from
        // the same state is refused.
        QTest::addRow("AfterTest, Delete")
            << AfterTest << Delete << false << 1 << QString("StartSpeed N22");
        QTest::addRow("AfterTest, Play")
            << AfterTest << Play << false << 2 << QString("StartSpeed N22");
        // A test begun collapsed ends with StartSpeed and N22 off as well, which is the state
        // AfterTestTwice starts from.
        QTest::addRow("AfterTest, Test") << AfterTest << Test << false << 2 << QString("");
        // Abandoning a test begun collapsed brings the window back expanded, with editing
        // possible.
        QTest::addRow("AfterTest, Abandon")
            << AfterTest << Abandon << true << 2 << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("AfterTest, Results")
            << AfterTest << Results << false << 2 << QString("StartSpeed N22");
        QTest::addRow("AfterTest, About")
            << AfterTest << About << false << 2 << QString("StartSpeed N22");
        // From here StartSpeed and N22 start out off, in contrast to AfterTest.
        QTest::addRow("AfterTestTwice, Open")
            << AfterTestTwice << Open << true << 3 << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("AfterTestTwice, OpenEmpty")
            << AfterTestTwice << OpenEmpty << true << 0 << QString("N13 AddTerm N102");
        // The failed open does not touch the test controls: they stay off here, where in the
        // AfterTest row they stay on.
        QTest::addRow("AfterTestTwice, OpenMissing")
            << AfterTestTwice << OpenMissing << false << 2 << QString("");
        // Expanding through a cancelled picker switches the test controls back on, since two terms
        // are listed.
        QTest::addRow("AfterTestTwice, OpenCancel") << AfterTestTwice << OpenCancel << true << 2
                                                    << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("AfterTestTwice, Close")
            << AfterTestTwice << Close << false << 2 << QString("");
        QTest::addRow("AfterTestTwice, Create")
            << AfterTestTwice << Create << true << 1 << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("AfterTestTwice, CreateEmpty")
            << AfterTestTwice << CreateEmpty << true << 0 << QString("N13 AddTerm N102");
        QTest::addRow("AfterTestTwice, CreateCancel")
            << AfterTestTwice << CreateCancel << false << 0 << QString("");
        QTest::addRow("AfterTestTwice, Add") << AfterTestTwice << Add << false << 2 << QString("");
        QTest::addRow("AfterTestTwice, AddCancel")
            << AfterTestTwice << AddCancel << false << 2 << QString("");
        QTest::addRow("AfterTestTwice, Delete")
            << AfterTestTwice << Delete << false << 1 << QString("");
        QTest::addRow("AfterTestTwice, Play")
            << AfterTestTwice << Play << false << 2 << QString("");
        QTest::addRow("AfterTestTwice, Test")
            << AfterTestTwice << Test << false << 2 << QString("");
        // StartSpeed is disabled, so its click does nothing: no test is begun, and the window is
        // not expanded as it is when abandoning from AfterTest.
        QTest::addRow("AfterTestTwice, Abandon")
            << AfterTestTwice << Abandon << false << 2 << QString("");
        QTest::addRow("AfterTestTwice, Results")
            << AfterTestTwice << Results << false << 2 << QString("");
        QTest::addRow("AfterTestTwice, About")
            << AfterTestTwice << About << false << 2 << QString("");
        // A failed open over an open dictionary leaves the window as a first completed test does,
        // so these rows expect the same as those for AfterTest.
        QTest::addRow("AfterFailedOpen, Open")
            << AfterFailedOpen << Open << true << 3 << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("AfterFailedOpen, OpenEmpty")
            << AfterFailedOpen << OpenEmpty << true << 0 << QString("N13 AddTerm N102");
        QTest::addRow("AfterFailedOpen, OpenMissing")
            << AfterFailedOpen << OpenMissing << false << 2 << QString("StartSpeed N22");
        QTest::addRow("AfterFailedOpen, OpenCancel") << AfterFailedOpen << OpenCancel << true << 2
                                                     << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("AfterFailedOpen, Close")
            << AfterFailedOpen << Close << false << 2 << QString("StartSpeed N22");
        QTest::addRow("AfterFailedOpen, Create")
            << AfterFailedOpen << Create << true << 1 << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("AfterFailedOpen, CreateEmpty")
            << AfterFailedOpen << CreateEmpty << true << 0 << QString("N13 AddTerm N102");
        QTest::addRow("AfterFailedOpen, CreateCancel")
            << AfterFailedOpen << CreateCancel << false << 0 << QString("");
        QTest::addRow("AfterFailedOpen, Add")
            << AfterFailedOpen << Add << false << 2 << QString("StartSpeed N22");
        QTest::addRow("AfterFailedOpen, AddCancel")
            << AfterFailedOpen << AddCancel << false << 2 << QString("StartSpeed N22");
        QTest::addRow("AfterFailedOpen, Delete")
            << AfterFailedOpen << Delete << false << 1 << QString("StartSpeed N22");
        QTest::addRow("AfterFailedOpen, Play")
            << AfterFailedOpen << Play << false << 2 << QString("StartSpeed N22");
        QTest::addRow("AfterFailedOpen, Test")
            << AfterFailedOpen << Test << false << 2 << QString("");
        QTest::addRow("AfterFailedOpen, Abandon") << AfterFailedOpen << Abandon << true << 2
                                                  << QString("N13 AddTerm N102 StartSpeed N22");
        QTest::addRow("AfterFailedOpen, Results")
            << AfterFailedOpen << Results << false << 2 << QString("StartSpeed N22");
        QTest::addRow("AfterFailedOpen, About")
            << AfterFailedOpen << About << false << 2 << QString("StartSpeed N22");
    }
    void availabilityAfterEachCommand()
    {
        QFETCH(Before, before);
        QFETCH(Command, command);
        QFETCH(bool, expanded);
        QFETCH(int, terms);
        QFETCH(QString, enabled);
        // The order matters: bringAbout ends by clearing the recorded calls, so what is checked
        // below comes from the command alone.
        bringAbout(before);
        run(command);
        // Opening the missing file must report exactly one error, with the full path; with any
        // other command no error may appear, including those that were disabled.
        QCOMPARE(fx->script.texts("error"),
                 command == Command::OpenMissing
                     ? QStringList{"Cannot open file " + fx->dictionaries + "/нет.ttt."}
                     : QStringList{});
        QCOMPARE(Form1->expanded(), expanded);
        QCOMPARE(Form1->terms().size(), terms);
        // enabledCommands runs the menus' rules, so it comes last, after the state the command
        // itself left has been compared. With nothing enabled the joined text is empty and matches
        // "".
        QCOMPARE(enabledCommands().join(' '), enabled);
    }

    void createWithTwoTerms()
    {
        // One name, two terms, and the empty answer that ends the loop.
        fx->script.inputs = {"Звери", "кошка", "собака", ""};
        Form1->GreateButton->click();
        const QString folder = fx->home + "/Звери";
        // Four prompts: one for the name and three for terms, the last of which got the empty
        // answer.
        QCOMPARE(fx->script.texts("input"),
                 (QStringList{"Введите название словаря:", "Введите термин:", "Введите термин:",
                              "Введите термин:"}));
        // Compared as raw bytes, not through LineFile, so that the encoding and the line ends are
        // checked too: one byte per letter and CR LF after each term, the last one included, which
        // makes 5 + 2 + 6 + 2 = 15 bytes.
        QCOMPARE(ProgramFixture::readFile(folder + "/Звери.ttt"),
                 QByteArray("\xea\xee\xf8\xea\xe0\r\n\xf1\xee\xe1\xe0\xea\xe0\r\n"));
        // A size above 44 bytes is asked for, not mere existence, so an empty file left by a
        // recording that failed would not pass.
        QVERIFY(QFileInfo(sound(folder, "кошка")).size() > 44);
        QVERIFY(QFileInfo(sound(folder, "собака")).size() > 44);
        QCOMPARE(Form1->DictFile, folder + "/Звери.ttt");
        QCOMPARE(Form1->DictDir, folder);
        // Creating also makes the new folder the current directory of the process.
        QCOMPARE(QDir::currentPath(), folder);
        QVERIFY(Form1->expanded());
        QVERIFY(Form1->StartSpeed->isEnabled());
        // One recording window for each of the two terms, and none for the prompt that ended the
        // list.
        QCOMPARE(fx->script.texts("modal"), (QStringList{"RecForm", "RecForm"}));
    }

    void createWithNoTerms()
    {
        fx->script.inputs = {"Пусто", ""};
        Form1->GreateButton->click();
        // QFileInfo gives a size of 0 for a file that does not exist as well, so existence has to
        // be checked separately on the next line.
        QCOMPARE(QFileInfo(fx->home + "/Пусто/Пусто.ttt").size(), 0);
        QVERIFY(QFileInfo::exists(fx->home + "/Пусто/Пусто.ttt"));
        QVERIFY(Form1->expanded());
        QVERIFY(!Form1->StartSpeed->isEnabled());
        QVERIFY(Form1->AddTerm->isEnabled());
    }

    void cancellingTheNameClosesTheDictionary()
    {
        // A dictionary is open first, so that there is something to lose when the new name is
        // cancelled.
        fx->open(fx->makeDictionary("Слова", {"кошка"}));
        fx->script.inputs = {std::nullopt};
        Form1->GreateButton->click();
        QCOMPARE(Form1->DictFile, QString());
        QCOMPARE(Form1->terms(), QStringList{});
        QVERIFY(!Form1->expanded());
        // Closing touches the window alone: the dictionary on disk still holds its term.
        QVERIFY(LineFile::load(fx->dictionaries + "/Слова/Слова.ttt") == QStringList{"кошка"});
    }

    void namesThatCannotBeAFolder_data()
    {
        // Each of these names must be refused with the same warning: one that is taken, two that
        // stand for existing folders, and one that leads out of the home folder.
        QTest::addColumn<QString>("name");
        QTest::addRow("existing") << "Звери";
        QTest::addRow("slash") << "../Звери2";
        QTest::addRow("dot dot") << "..";
        QTest::addRow("dot") << ".";
    }
    void namesThatCannotBeAFolder()
    {
        QFETCH(QString, name);
        // Provides the folder that makes the first row's name already taken. It is made before the
        // listing below, so that it does not count as a change.
        QVERIFY(QDir(fx->home).mkdir("Звери"));
        // Kept for comparison, to show that a name such as "../Звери2" has created nothing at this
        // level either.
        const QStringList before =
            QDir(fx->root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        fx->script.inputs = {name};
        Form1->GreateButton->click();
        QCOMPARE(fx->script.texts("warning"), QStringList{"Словарь с этим именем уже существует!"});
        QVERIFY(!Form1->expanded());
        QCOMPARE(Form1->DictFile, QString());
        // Home must hold what it held before, with the folder made above; a partly created
        // dictionary would show up here.
        QCOMPARE(QDir(fx->home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{"Nado.wav", "Top.top", "Звери"}));
        QCOMPARE(QDir(fx->root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        // The existing folder must not have been filled with a new dictionary file.
        QVERIFY(QDir(fx->home + "/Звери").isEmpty());
    }

    void addAppendsATermWithItsSound()
    {
        const QString dictFile = fx->makeDictionary("Слова", {"кошка"});
        const QString folder = QFileInfo(dictFile).absolutePath();
        fx->open(dictFile);
        // Adding asks once, so a single answer is enough.
        fx->script.inputs = {"мышь"};
        Form1->AddTerm->click();
        QCOMPARE(LineFile::load(dictFile), (QStringList{"кошка", "мышь"}));
        QVERIFY(QFileInfo(sound(folder, "мышь")).size() > 44);
        QVERIFY(Form1->StartSpeed->isEnabled());

        // The same term again: listed twice, one sound, the new recording.
        const QByteArray old = ProgramFixture::readFile(sound(folder, "кошка"));
        fx->script.inputs = {"кошка"};
        Form1->N102->trigger();
        QCOMPARE(LineFile::load(dictFile), (QStringList{"кошка", "мышь", "кошка"}));
        QVERIFY(ProgramFixture::readFile(sound(folder, "кошка")) != old);
    }

    // Adding resizes nothing: Start test goes on by the add command's own
    // rule once the list holds a term, and an add that added none leaves it.
    void addingToAnEmptyDictionaryEnablesStartTest()
    {
        fx->open(fx->makeDictionary("Пусто", {}));
        QVERIFY(!Form1->StartSpeed->isEnabled());
        fx->script.inputs = {""};
        Form1->AddTerm->click();
        // The recorded calls pile up during a test, so the count of one prompt is checked before
        // the second add raises another.
        QCOMPARE(fx->script.texts("input"), QStringList{"Введите термин:"});
        QVERIFY(!Form1->StartSpeed->isEnabled());
        // Assigning replaces the list of answers and does not append to it, so nothing from the
        // first add can be left in front.
        fx->script.inputs = {"мышь"};
        Form1->AddTerm->click();
        QCOMPARE(Form1->terms(), QStringList{"мышь"});
        QVERIFY(Form1->StartSpeed->isEnabled());
        QVERIFY(Form1->N22->isEnabled());
    }

    void addWhileCollapsedDoesNothing()
    {
        fx->open(fx->makeDictionary("Слова", {"кошка"}));
        // Collapse is called directly, with the dictionary still open, so that being collapsed is
        // what stops the command.
        Form1->Collapse();
        // The popup's aboutToShow is not emitted here, so the command is tried without the menu's
        // rule having run. No answer is queued either: a prompt would show up in the list checked
        // below.
        Form1->PopupAdd->trigger();
        QCOMPARE(fx->script.texts("input"), QStringList{});
    }

    void aTermThatIsNoFileNameGetsNoSound()
    {
        const QString dictFile = fx->makeDictionary("Слова", {"кошка"});
        fx->open(dictFile);
        // The dictionary's folder lies inside dictionaries, so a path built from this term would
        // climb two levels, to the folder above dictionaries.
        fx->script.inputs = {"../../кот"};
        Form1->AddTerm->click();
        // The term itself is kept in the file as typed; what it does not get is a sound.
        QCOMPARE(LineFile::load(dictFile), (QStringList{"кошка", "../../кот"}));
        QCOMPARE(fx->script.texts("error"), QStringList{});
        QVERIFY(!QFileInfo::exists(fx->root.path() + "/кот.wav"));
        QVERIFY(!QFileInfo::exists(fx->dictionaries + "/кот.wav"));
    }

    // A term whose sound name (term + ".wav") is longer than the folder's
    // file system allows could never get its recording: it is refused at the
    // prompt, which asks again. The limit is in bytes of the name on disk.
    void termsTooLongForASoundName_data()
    {
        QTest::addColumn<QString>("command"); // "add" or "create"
        QTest::addColumn<QString>("term");
        QTest::addColumn<bool>("kept");
        // In UTF-8 a Cyrillic letter takes two bytes and a Latin one takes one, and ".wav" adds
        // four. So 125 Cyrillic letters give 254 bytes and fit, 126 give 256 and do not, while 251
        // Latin letters give exactly 255 and 252 give 256.
        QTest::addRow("add, 125 Cyrillic letters") << "add" << QString(125, u'я') << true;
        QTest::addRow("add, 126 Cyrillic letters") << "add" << QString(126, u'я') << false;
        QTest::addRow("add, 251 Latin letters") << "add" << QString(251, u'a') << true;
        QTest::addRow("add, 252 Latin letters") << "add" << QString(252, u'a') << false;
        QTest::addRow("create, 126 Cyrillic letters") << "create" << QString(126, u'я') << false;
        QTest::addRow("create, 125 Cyrillic letters") << "create" << QString(125, u'я') << true;
    }
    void termsTooLongForASoundName()
    {
        QFETCH(QString, command);
        QFETCH(QString, term);
        QFETCH(bool, kept);
        // The rows are worked out for a limit of 255 bytes, so the test is skipped where the file
        // system has another one. A pathconf that fails returns -1 and leads to the skip as well.
        if (pathconf(QFile::encodeName(fx->root.path()).constData(), _PC_NAME_MAX) != 255)
            QSKIP("the temporary folder's file system does not allow names of 255 bytes");
        QString dictFile;
        if (command == "add") {
            dictFile = fx->makeDictionary("Слова", {"кошка"});
            fx->open(dictFile);
            // The second answer is used when the first is refused and the prompt asks again. When
            // the long term is accepted, the add is finished and "мышь" is not asked for.
            fx->script.inputs = {term, "мышь"};
            Form1->AddTerm->click();
        } else {
            dictFile = fx->home + "/Звери/Звери.ttt";
            // Creating goes on to the next term in either case, so "мышь" is added after an
            // accepted long term and in place of a refused one.
            fx->script.inputs = {"Звери", term, "мышь", ""};
            Form1->GreateButton->click();
        }
        const QString folder = QFileInfo(dictFile).path();
        QStringList terms = command == "add" ? QStringList{"кошка"} : QStringList{};
        // Traced through: add gives "кошка" and then either the long term or "мышь"; create gives
        // the long term and "мышь" when it is kept, and "мышь" alone when it is refused.
        terms << (kept ? term : "мышь");
        if (command == "create" && kept)
            terms << "мышь";
        QCOMPARE(LineFile::load(dictFile), terms);
        QCOMPARE(Form1->terms(), terms);
        // This covers the kept long term, whose sound must really exist under its full name, and
        // also "кошка", whose sound came with makeDictionary.
        for (const QString& each : terms)
            QVERIFY(QFileInfo(sound(folder, each)).size() > 44);
        QCOMPARE(fx->script.texts("warning"),
                 kept ? QStringList{}
                      : QStringList{"Термин слишком длинный для имени звукового файла!"});
        QCOMPARE(fx->script.texts("error"), QStringList{});
        // Each new term opened one recording window, and a refused one opened none. For add,
        // "кошка" was there before and is taken off: 2 - 1 = 1.
        QCOMPARE(fx->script.texts("modal").size(), terms.size() - (command == "add" ? 1 : 0));
    }

    // The dictionary file is named like the dictionary: a name whose ".ttt"
    // file could not exist is no valid dictionary name.
    void aDictionaryNameTooLongForItsFile()
    {
        if (pathconf(QFile::encodeName(fx->root.path()).constData(), _PC_NAME_MAX) != 255)
            QSKIP("the temporary folder's file system does not allow names of 255 bytes");
        fx->script.inputs = {QString(126, u'я')}; // a folder of 252 bytes, a file of 256
        Form1->GreateButton->click();
        QCOMPARE(fx->script.texts("warning"), QStringList{"Словарь с этим именем уже существует!"});
        // Unlike a term that is too long, a refused name is not asked for again: there is one
        // prompt, and creation stops.
        QCOMPARE(fx->script.texts("input"), QStringList{"Введите название словаря:"});
        // The folder's name alone would fit in 255 bytes, so this makes sure that no folder is
        // left behind for a file that could not follow.
        QCOMPARE(QDir(fx->home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{"Nado.wav", "Top.top"}));
        QVERIFY(!Form1->expanded());

        // The longest Cyrillic name that fits: 250 bytes for the folder, 254 with ".ttt".
        fx->script.inputs = {QString(125, u'я'), ""};
        Form1->GreateButton->click();
        const QString name(125, u'я');
        QCOMPARE(Form1->DictFile, fx->home + '/' + name + '/' + name + ".ttt");
        QVERIFY(QFileInfo::exists(Form1->DictFile));
    }

    void deletes_data()
    {
        // select says whether a term is still selected when the button is pressed, yes is the
        // answer to the confirmation, and soundThere whether the term's sound file still exists.
        QTest::addColumn<bool>("select");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("soundThere");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("error");
        const QStringList both{"кошка", "собака"};
        QTest::addRow("yes") << true << true << true << QStringList{"собака"} << "";
        QTest::addRow("no") << true << false << true << both << "";
        QTest::addRow("sound already gone") << true << true << false << QStringList{"собака"} << "";
        // With nothing selected the question is still asked and answered with yes, but reading the
        // term fails with this error, and both list and file stay whole.
        QTest::addRow("nothing selected")
            << false << true << true << both << "List index out of bounds (-1).";
    }
    void deletes()
    {
        QFETCH(bool, select);
        QFETCH(bool, yes);
        QFETCH(bool, soundThere);
        QFETCH(QStringList, after);
        QFETCH(QString, error);
        const QString dictFile = fx->makeDictionary("Слова", {"кошка", "собака"});
        const QString folder = QFileInfo(dictFile).absolutePath();
        fx->open(dictFile);
        // Playing a term enables the delete button, also when the term is then unselected.
        Form1->ListBox1->setCurrentIndex(Form1->ListBox1->model()->index(0, 0));
        Form1->ListBox1Click();
        // Removed after the term was played, so that only the delete meets the absent file. It
        // must take that as done and report no error.
        if (!soundThere)
            QVERIFY(QFile::remove(sound(folder, "кошка")));
        // Clears the current index after playing, which leaves the delete button enabled with no
        // term behind it.
        if (!select)
            Form1->ListBox1->setCurrentIndex(QModelIndex());
        fx->script.confirms = {yes};
        Form1->EraseTerm->click();

        // The question comes before the term is read, so it is expected in each row, the one with
        // no selection included.
        QCOMPARE(fx->script.texts("confirm"), QStringList{"Действительно удалить термин?"});
        QCOMPARE(fx->script.texts("error"), error.isEmpty() ? QStringList{} : QStringList{error});
        QCOMPARE(Form1->terms(), after);
        QCOMPARE(LineFile::load(dictFile), after);
        // The sound survives if it was there and the term was not deleted, that is, if both terms
        // are still listed. With "no" that is true && 2 == 2; with "yes" it is true && 1 == 2, so
        // the file must be gone.
        QCOMPARE(QFileInfo::exists(sound(folder, "кошка")), soundThere && after.size() == 2);
        // The other term's sound must survive in each case.
        QVERIFY(QFileInfo::exists(sound(folder, "собака")));
        // The button goes off after every delete that got past reading the term.
        QCOMPARE(Form1->EraseTerm->isEnabled(), !error.isEmpty());
    }

    // A dictionary kept in the home folder, with terms named like the template:
    // the template is never saved over nor deleted, whatever the case.
    void theTemplateIsOnlyRead_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<bool>("refused"); // the recording would replace the template
        // Only this row would write to the very path of the template, home plus "/Nado.wav", so it
        // alone expects the refusal.
        QTest::addRow("Nado, recorded") << "Nado" << true << true;
        QTest::addRow("Nado, not recorded") << "Nado" << false << false;
        // A recording for "nado" goes to a file of its own, beside the template, and the later
        // delete has to remove that file without harming the template.
        QTest::addRow("nado, recorded") << "nado" << true << false;
        QTest::addRow("nado, not recorded") << "nado" << false << false;
        QTest::addRow("NADO, not recorded") << "NADO" << false << false;
    }
    void theTemplateIsOnlyRead()
    {
        QFETCH(QString, term);
        QFETCH(bool, recorded);
        QFETCH(bool, refused);
        const QString nado = fx->home + "/Nado.wav";
        const QByteArray original = ProgramFixture::readFile(nado);
        const QString dictFile = fx->home + "/Дом.ttt";
        // Saved straight into home, because a dictionary's sounds lie beside its file, and it is
        // only there that a term can collide with the template.
        LineFile::save(dictFile, {});
        fx->open(dictFile);
        // Replaces the handler from init with one that closes the window without recording, so no
        // sound is written for the term.
        if (!recorded)
            fx->script.modal["RecForm"] = [](QDialog& window) { window.close(); };
        fx->script.inputs = {term};
        Form1->AddTerm->click();
        QCOMPARE(fx->script.texts("error"), refused ? QStringList{"Cannot save sound file " + nado +
                                                                  ": It is the recording template."}
                                                    : QStringList{});
        // The term is listed even when its recording was refused or not made.
        QCOMPARE(LineFile::load(dictFile), QStringList{term});
        QCOMPARE(ProgramFixture::readFile(nado), original);

        Form1->ListBox1->setCurrentIndex(Form1->ListBox1->model()->index(0, 0));
        // Plays the term, which switches on the delete button that is clicked next.
        Form1->ListBox1Click();
        fx->script.confirms = {true};
        Form1->EraseTerm->click();
        QCOMPARE(LineFile::load(dictFile), QStringList{});
        QCOMPARE(ProgramFixture::readFile(nado), original);
        // The complete list of files shows both halves of the rule: the template is still there,
        // and a "nado.wav" recorded in between is gone.
        QCOMPARE(QDir(fx->home).entryList(QDir::Files),
                 (QStringList{"Nado.wav", "Top.top", "Дом.ttt"}));
    }

    // The template opened as a dictionary is read like any file, never written.
    void theTemplateOpenedAsADictionaryIsNotWritten()
    {
        const QString nado = fx->home + "/Nado.wav";
        const QByteArray original = ProgramFixture::readFile(nado);
        // Reading is allowed, whatever lines the sound data happens to give, so no error may come
        // up yet.
        fx->open(nado);
        QCOMPARE(fx->script.texts("error"), QStringList{});
        fx->script.inputs = {QString("кошка")};
        Form1->AddTerm->click();
        // The add fails when the list is to be saved, because the target is the template itself;
        // the comparison below shows that its bytes were not touched.
        QCOMPARE(fx->script.texts("error"), QStringList{"Cannot create file " + nado + "."});
        QCOMPARE(ProgramFixture::readFile(nado), original);
    }

    void deletingTheLastTermLeavesStartTestOn()
    {
        fx->open(fx->makeDictionary("Слова", {"кошка"}));
        Form1->ListBox1->setCurrentIndex(Form1->ListBox1->model()->index(0, 0));
        fx->script.confirms = {true};
        // Switched on by hand, since the term was selected here but not played.
        Form1->EraseTerm->setEnabled(true);
        Form1->EraseTerm->click();
        QCOMPARE(Form1->terms(), QStringList{});
        // StartSpeed went on when the dictionary was opened with one term, and deleting that term
        // does not switch it off again.
        QVERIFY(Form1->StartSpeed->isEnabled());
    }
};

// The class has Q_OBJECT but is defined in a .cpp file, so the code moc generates for it has to be
// included here, after the class; without it the test would not link.
ORFELIK_TEST_MAIN(EditingTest)
#include "test_editing.moc"
