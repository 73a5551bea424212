#pragma once

#include "store/Dictionary.h"
#include "ui/Availability.h"

#include <QListView>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AudioDevice;
class Beeper;
class Clock;
class Dialogs;
class SoundPlayer;
class QAction;
class QMenu;
class QShortcut;
class QStringListModel;
class QToolButton;
class TAboutBox;
class TFormError;
class THardForm;
class TRecForm;
class TTopForm;
class TVicForm;

// The term list: selecting a term with the mouse or the keyboard plays it.
class TermList : public QListView {
public:
    explicit TermList(QWidget* parent = nullptr);

    std::function<void()> onClick; // a term was selected
    // Key codes as the program knows them: those of the keyboard, not Qt's.
    static constexpr int enterKey = 13;
    std::function<void(int key)> onKeyDown;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QModelIndex selectedTerm() const;
};

// The main window. It owns the program state: the folders, the current
// dictionary and its term list, and the window state. The term list is the
// list shown of the dictionary, which the dictionary's edits keep in step.
class TForm1 : public QMainWindow, private Dictionary::List {
    Q_OBJECT
public:
    // audio is the media player's device; dialogs take every modal pause,
    // beeper sounds a wrong answer, clock seeds the dictation's draws and
    // tells the hard words' periods where they end.
    TForm1(AudioDevice& audio, Dialogs& dialogs, Beeper& beeper, Clock& clock,
           QWidget* parent = nullptr);
    ~TForm1() override;

    // The windows the commands show; they are made after this one's first
    // paint and handed in then.
    struct Windows {
        TFormError& FormError;
        TTopForm& TopForm;
        TVicForm& VicForm;
        TRecForm& RecForm;
    };
    void setWindows(const Windows& windows);
    // What makes those windows, when a command needs them before they are
    // there (a click in the first moments after start).
    void setWindowMaker(std::function<void()> make);

    // Program state.
    QString HomeDir;  // the working folder when the window was created
    QString DictDir;  // folder of the current dictionary and its sounds
    QString DictFile; // current dictionary; empty when none is open
    bool SoundFailed = false;

    bool expanded() const { return expanded_; }
    QStringList terms() const override;
    // The selected row, or -1.
    int selectedIndex() const;

    // Window states.
    void Collapse();
    void Expand();
    void Raz();

    // Commands.
    void N11Click();  // open dictionary
    void N13Click();  // close dictionary
    void N17Click();  // exit
    void N18Click();  // create dictionary
    void N102Click(); // add term
    void N101Click(); // delete term
    void N22Click();  // start test
    void N15Click();  // results
    void N43Click();  // about
    // Shows the open dictionary's hard words; a dictation over them when asked.
    void HardWordsClick();
    void ListBox1Click();
    void ListBox1KeyDown(int key);

    // Availability rules: each runs the rule of its trigger.
    void FormResize();
    void N31Click();       // the "Словарь" menu opens
    void N1Click();        // the "Термин" menu opens
    void PopupMenuPopup(); // the term list's popup opens
    void TestMenuClick();  // the "Тест" menu opens

    // Plays file (relative to the working folder) to its end; returns whether
    // it could be opened, which SoundFailed then tells too. A term played from
    // the list whose sound cannot be opened leaves the dictionary.
    enum class PlayedFrom { List, Test };
    bool Sound(const QString& file, PlayedFrom from);

    // Replaces the term list with the lines of path (LoadTerms).
    void LoadTerms(const QString& path);
    // Writes the term list to path (SaveTerms).
    void SaveTerms(const QString& path);
    // Reloads the term list from DictFile after a test; when that fails the
    // dictionary is closed and the error raised.
    void RestoreTerms();

    // Controls, named as the program knows them.
    QToolButton* OpenSpeed;
    QToolButton* GreateButton;
    QToolButton* ExitSpeed;
    QToolButton* AddTerm;
    QToolButton* EraseTerm;
    QToolButton* StartSpeed;
    QToolButton* TopSpeedButton;
    TermList* ListBox1;
    SoundPlayer* MediaPlayer;
    QMenu* PopupMenu;
    QAction* N11;
    QAction* N13;
    QAction* N18;
    QAction* N17;
    QAction* N102;
    QAction* N101;
    QAction* N22;
    QAction* N15;
    QAction* N43;
    QAction* HardWords;
    QAction* PopupErase;
    QAction* PopupAdd;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();

    // The command table (Dict.cpp): every toolbar button, menu, menu item and
    // key of the window, with the command it runs and the rule that enables it.
    struct Command;
    static const Command commands[];
    QWidget* buildToolbar(QWidget* parent);
    QToolButton* addButton(QWidget* panel, const Command& command);
    QWidget* buildTermList(QWidget* parent);
    void buildMenus();
    QMenu* addMenu(const Command& command);
    // An item of menu, whose opening rule is opens.
    void addItem(QMenu& menu, const Command& command, void (TForm1::*opens)());
    void addAction(QAction* action, const Command& command);
    // Binds the item's key, which runs opens first.
    void bindKey(const Command& command, void (TForm1::*opens)());
    bool enabledNow(const Command& command) const;

    void setOuterHeight(int height, bool restored = false);
    // Hides the term list while collapsed where a strip of it would show.
    bool collapsedStripShows() const;
    void showListAsCollapsed();
    int collapsedHeight() const;
    // The client height before the program first sets one.
    int startClientHeight() const;
    int firstWidth() const;
    // The selected row; "List index out of bounds (-1)" when none is.
    int selectedRow() const;
    QString selectedTerm() const;
    // Runs the enabling rule of the trigger on the window's state as it is now.
    void runRule(Trigger trigger);
    // Enables and disables the controls as availability_ says.
    void showAvailability();
    // The dictation over working, a copy of some of the dictionary's terms.
    void runTest(QStringList working);
    // Asks for a new term until it is empty or its sound can be named.
    QString askTerm();
    void appendTerm(const QString& term);
    void removeRow(qsizetype row) override;
    void replace(const QStringList& lines) override;
    // Removes the selected term from the dictionary file as it is on disk,
    // with its sound file when withSound; the list then shows the file.
    void removeSelectedTerm(bool withSound);
    void recordTerm(const QString& term);
    // Whether file could be opened; it has been played to its end then.
    bool playToEnd(const QString& file);
    void closePlayer();
    // Says that the sound was not heard when the last one had no output to
    // play on; once in a command, which begins with forgetUnheard.
    void sayWhenUnheard();
    void forgetUnheard() { unheardSaid_ = false; }
    void beep();
    const Windows& windows();

    Dialogs& dialogs_;
    Beeper& beeper_;
    Clock& clock_;
    bool unheardSaid_ = false;
    std::optional<Windows> windows_;
    std::function<void()> makeWindows_;
    // The client height the program last gave the collapsed window.
    int collapsedClientHeight_ = 0;
    bool expanded_ = false;
    bool heightSet_ = false; // the program has set the height since the start

    // Which controls are enabled, as the rules last left them; a key asks it
    // whether its item is.
    Availability availability_;
    QStringListModel* terms_;
    Dictionary dictionary_; // what this copy knows of DictFile
    std::vector<std::unique_ptr<TAboutBox>> aboutBoxes_;
    std::unique_ptr<THardForm> hardForm_; // made when first shown
    std::vector<QShortcut*> shortcuts_;   // the main menu's keys
};
