#include "ui/Dict.h"

#include "media/Beep.h"
#include "media/SoundPlayer.h"
#include "store/Failure.h"
#include "store/Folders.h"
#include "ui/About.h"
#include "ui/Clock.h"
#include "ui/Dialogs.h"
#include "ui/Dictation.h"
#include "ui/Error.h"
#include "ui/Focus.h"
#include "ui/Handler.h"
#include "ui/Hard.h"
#include "ui/Pixels.h"
#include "ui/RecFile.h"
#include "ui/Top.h"
#include "ui/TypeAhead.h"
#include "ui/Vic.h"
#include "ui/WindowGeometry.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QShortcut>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace {

constexpr int expandedHeight = 300;
constexpr int minimumCollapsedHeight = 76;
constexpr int toolbarHeight = 33;
// The toolbar's buttons and the line under them: all the collapsed window
// keeps of the toolbar where the frame is thicker than 76 pixels allow for.
constexpr int toolbarLeastHeight = 4 + 25 + 1;
constexpr int drawnStartClientHeight = 34;
constexpr int startClientWidth = 342;
constexpr QPoint drawnPlace(299, 113);

// The toolbar, 33 pixels high where there is room, less (down to its
// buttons) where the collapsed window's frame leaves less.
class ToolbarPanel : public QFrame {
public:
    using QFrame::QFrame;
    QSize sizeHint() const override { return {QFrame::sizeHint().width(), toolbarHeight}; }
    QSize minimumSizeHint() const override
    {
        return {QFrame::minimumSizeHint().width(), toolbarLeastHeight};
    }
};

// A flat glyph button that shows when it has the keyboard focus.
class GlyphButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QToolButton::paintEvent(event);
        if (hasFocus()) {
            QPainter painter(this);
            drawFocusMark(*this, painter, rect().adjusted(1, 1, -1, -1));
        }
    }
};

} // namespace

// --- TermList ---------------------------------------------------------------

TermList::TermList(QWidget* parent) : QListView(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true); // keeps dictionaries of a million terms quick
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void TermList::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (onKeyDown)
            onKeyDown(enterKey);
        return;
    }
    const QModelIndex before = currentIndex();
    const QModelIndex selectedBefore = selectedTerm();
    // Without a current term Qt would take End to the first one.
    if (!before.isValid() && event->key() == Qt::Key_End && model()->rowCount() > 0)
        selectionModel()->setCurrentIndex(model()->index(0, 0), QItemSelectionModel::NoUpdate);
    QListView::keyPressEvent(event);
    // Arrows, paging, Home/End and typing a first letter select by moving;
    // the space bar (with Ctrl) selects the current term again. A key that
    // leaves no term selected (Ctrl+Space) plays nothing.
    const QModelIndex selected = selectedTerm();
    if (selected.isValid() && (currentIndex() != before || selected != selectedBefore) && onClick)
        onClick();
}

QModelIndex TermList::selectedTerm() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? QModelIndex() : selected.first();
}

void TermList::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    if (hasFocus()) {
        QPainter painter(viewport());
        drawFocusMark(*this, painter, viewport()->rect());
    }
}

// The focus mark goes round the whole list, not only round the current term.
void TermList::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    viewport()->update();
}

void TermList::focusOutEvent(QFocusEvent* event)
{
    QListView::focusOutEvent(event);
    viewport()->update();
}

void TermList::mousePressEvent(QMouseEvent* event)
{
    // Only the left button selects; a right click opens the popup and leaves
    // the selection as it was.
    if (event->button() == Qt::LeftButton)
        QListView::mousePressEvent(event);
}

void TermList::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
    // A Ctrl+click on the selected term leaves none selected: nothing to play.
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid() &&
        selectedTerm().isValid() && onClick)
        onClick();
}

void TermList::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is one more click on the term.
    mousePressEvent(event);
}

// --- The command table ------------------------------------------------------------

// One control that runs a command, or a menu that holds such controls.
struct TForm1::Command {
    enum class Kind {
        Button,  // a toolbar button
        Menu,    // a menu of the menu bar
        BarItem, // a command on the menu bar itself
        Popup,   // the term list's popup
        Item,    // an item of the menu or popup above it; "-" is a separator
    };
    using Run = void (TForm1::*)();
    using Flag = bool Availability::*;
    // Where the window keeps a control.
    template <typename Control> using Kept = Control* TForm1::*;

    Kind kind;
    const char* name = "";    // objectName
    const char* text = "";    // what a menu or an item shows
    Qt::Key key = {};         // an item's key, shown beside its text
    const char* glyph = "";   // a button's glyph
    const char* tip = "";     // a button's tool tip, which is also its name for a screen reader
    int x = 0;                // a button's place on the toolbar
    Run run = nullptr;        // the command's one handler
    Flag enabledBy = nullptr; // the rule's flag that enables it; none: always enabled
    Run opens = nullptr;      // a menu's opening rule, which its items' keys run first too
    Kept<QToolButton> keptButton = nullptr;
    Kept<QAction> keptAction = nullptr;
    Kept<QMenu> keptMenu = nullptr;

    static constexpr Command button(const char* name, int x, const char* glyph, const char* tip,
                                    Run run, Kept<QToolButton> button, Flag enabledBy = nullptr)
    {
        return {.kind = Kind::Button,
                .name = name,
                .glyph = glyph,
                .tip = tip,
                .x = x,
                .run = run,
                .enabledBy = enabledBy,
                .keptButton = button};
    }
    static constexpr Command menu(const char* name, const char* text, Run opens = nullptr)
    {
        return {.kind = Kind::Menu, .name = name, .text = text, .opens = opens};
    }
    // An item of the menu bar itself.
    static constexpr Command barItem(const char* name, const char* text, Run run,
                                     Kept<QAction> action)
    {
        return {
            .kind = Kind::BarItem, .name = name, .text = text, .run = run, .keptAction = action};
    }
    static constexpr Command popup(const char* name, Run opens, Kept<QMenu> menu)
    {
        return {.kind = Kind::Popup, .name = name, .opens = opens, .keptMenu = menu};
    }
    // An item of the menu or popup above it, and the key that runs it from anywhere.
    static constexpr Command item(const char* name, const char* text, Qt::Key key, Run run,
                                  Kept<QAction> action, Flag enabledBy = nullptr)
    {
        Command command = barItem(name, text, run, action);
        command.kind = Kind::Item;
        command.key = key;
        command.enabledBy = enabledBy;
        return command;
    }
    static constexpr Command separator() { return {.kind = Kind::Item, .text = "-"}; }
};

// The toolbar's buttons come first, left to right, and Tab goes round them in
// that order; then the menu bar's menus, each followed by its items, and the
// term list's popup with its items.
const TForm1::Command TForm1::commands[] = {
    Command::button("OpenSpeed", 4, "open", "Открыть словарь", &TForm1::N11Click,
                    &TForm1::OpenSpeed),
    Command::button("GreateButton", 32, "create", "Создать словарь", &TForm1::N18Click,
                    &TForm1::GreateButton),
    Command::button("ExitSpeed", 60, "exit", "Выход из программы", &TForm1::N17Click,
                    &TForm1::ExitSpeed),
    Command::button("AddTerm", 96, "add", "Добавить термин в словарь", &TForm1::N102Click,
                    &TForm1::AddTerm, &Availability::addTermButton),
    Command::button("EraseTerm", 124, "erase", "Удалить выделенный термин", &TForm1::N101Click,
                    &TForm1::EraseTerm, &Availability::eraseTermButton),
    Command::button("StartSpeed", 172, "start", "Начать тест", &TForm1::N22Click,
                    &TForm1::StartSpeed, &Availability::startTest),
    Command::button("TopSpeedButton", 200, "results", "Результаты теста", &TForm1::N15Click,
                    &TForm1::TopSpeedButton),

    Command::menu("N31", "Словарь", &TForm1::N31Click),
    Command::item("N11", "Открыть", {}, &TForm1::N11Click, &TForm1::N11),
    Command::item("N13", "Закрыть", {}, &TForm1::N13Click, &TForm1::N13,
                  &Availability::closeDictionary),
    Command::item("N18", "Создать", {}, &TForm1::N18Click, &TForm1::N18),
    Command::separator(),
    Command::item("N17", "Выход", Qt::Key_Escape, &TForm1::N17Click, &TForm1::N17),

    Command::menu("N1", "Термин", &TForm1::N1Click),
    Command::item("N102", "Добавить термин", Qt::Key_F3, &TForm1::N102Click, &TForm1::N102,
                  &Availability::addTermItem),
    Command::item("N101", "Удалить термин", Qt::Key_F4, &TForm1::N101Click, &TForm1::N101,
                  &Availability::deleteTermItem),

    // Its rule concerns "Трудные слова" alone: F2 follows what "Начать" was last set to.
    Command::menu("TestMenu", "Тест", &TForm1::TestMenuClick),
    Command::item("N22", "Начать", Qt::Key_F2, &TForm1::N22Click, &TForm1::N22,
                  &Availability::startTest),
    Command::separator(),
    Command::item("N15", "Результаты", {}, &TForm1::N15Click, &TForm1::N15),
    Command::item("HardWords", "Трудные слова", {}, &TForm1::HardWordsClick, &TForm1::HardWords,
                  &Availability::hardWords),

    Command::barItem("N43", "О программе", &TForm1::N43Click, &TForm1::N43),

    Command::popup("PopupMenu", &TForm1::PopupMenuPopup, &TForm1::PopupMenu),
    Command::item("PopupErase", "Удалить термин", {}, &TForm1::N101Click, &TForm1::PopupErase,
                  &Availability::popupDelete),
    Command::item("PopupAdd", "Добавить термин", {}, &TForm1::N102Click, &TForm1::PopupAdd),
};

// --- TForm1 -----------------------------------------------------------------

TForm1::TForm1(AudioDevice& audio, Dialogs& dialogs, Beeper& beeper, Clock& clock, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      MediaPlayer(new SoundPlayer(audio, this)), dialogs_(dialogs), beeper_(beeper), clock_(clock),
      terms_(new QStringListModel(this))
{
    setObjectName("Form1");
    setWindowTitle(programName());

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildToolbar(central));
    layout->addWidget(buildTermList(central), 1);
    layout->addStretch(); // keeps the toolbar at the top while the list is hidden
    setCentralWidget(central);
    buildMenus();
    showAvailability();

    move(drawnPlace);
    resize(firstWidth(), menuBar()->sizeHint().height() + drawnStartClientHeight);
    OpenSpeed->setFocus();

    FormCreate();
    // Where the screen is small (or scaled up) the window moves in to fit it.
    placeOnScreen(this, pos());
    resize(width(), startClientHeight());
}

TForm1::~TForm1() = default;

void TForm1::setWindows(const Windows& windows)
{
    windows_.emplace(windows);
}

void TForm1::setWindowMaker(std::function<void()> make)
{
    makeWindows_ = std::move(make);
}

const TForm1::Windows& TForm1::windows()
{
    if (!windows_ && makeWindows_)
        makeWindows_();
    if (!windows_)
        throw std::logic_error("The program's windows are not made yet");
    return *windows_;
}

void TForm1::FormCreate()
{
    HomeDir = CurrentFolder();
    dictionary_ = Dictionary(HomeDir);
}

QWidget* TForm1::buildToolbar(QWidget* parent)
{
    auto* panel = new ToolbarPanel(parent);
    panel->setObjectName("Panel1");
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    panel->setMaximumHeight(toolbarHeight);
    for (const Command& command : commands) {
        if (command.kind == Command::Kind::Button)
            this->*command.keptButton = addButton(panel, command);
    }
    return panel;
}

QToolButton* TForm1::addButton(QWidget* panel, const Command& command)
{
    auto* button = new GlyphButton(panel);
    button->setObjectName(command.name);
    button->setGeometry(command.x, 4, 25, 25);
    // Drawn ahead from the SVG sources (scripts/icons) for the usual screen
    // scales: loading the SVG engine would cost the first paint.
    QIcon glyph;
    for (int size : {16, 24, 32, 48})
        glyph.addPixmap(
            rawPixmap(QString(":/glyphs/rgba/%1-%2.rgba").arg(command.glyph).arg(size), size));
    button->setIcon(glyph);
    button->setIconSize(QSize(16, 16));
    button->setToolTip(command.tip);
    button->setAccessibleName(command.tip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    connectHandler(button, &QToolButton::clicked, this, dialogs_,
                   [this, &command] { (this->*command.run)(); });
    return button;
}

QWidget* TForm1::buildTermList(QWidget* parent)
{
    ListBox1 = new TermList(parent);
    ListBox1->setObjectName("ListBox1");
    ListBox1->setAccessibleName("Термины словаря");
    ListBox1->setModel(terms_);
    // The collapsed window hides the list entirely.
    ListBox1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    ListBox1->onClick = [this] { runHandler(dialogs_, [this] { ListBox1Click(); }); };
    ListBox1->onKeyDown = [this](int key) {
        runHandler(dialogs_, [this, key] { ListBox1KeyDown(key); });
    };
    // A right click or the context-menu key, also while collapsed.
    connect(ListBox1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu->exec(ListBox1->viewport()->mapToGlobal(pos)); });
    return ListBox1;
}

void TForm1::buildMenus()
{
    // The menu or popup that the items go in, and its opening rule.
    QMenu* menu = nullptr;
    Command::Run opens = nullptr;
    for (const Command& command : commands) {
        switch (command.kind) {
        case Command::Kind::Button:
            break;
        case Command::Kind::BarItem:
            addAction(menuBar()->addAction(command.text), command);
            break;
        case Command::Kind::Menu:
        case Command::Kind::Popup:
            menu = addMenu(command);
            opens = command.opens;
            break;
        case Command::Kind::Item:
            addItem(*menu, command, opens);
            break;
        }
    }
    qApp->installEventFilter(this);
}

QMenu* TForm1::addMenu(const Command& command)
{
    QMenu* menu =
        command.kind == Command::Kind::Popup ? new QMenu(this) : menuBar()->addMenu(command.text);
    menu->setObjectName(command.name);
    if (command.keptMenu)
        this->*command.keptMenu = menu;
    if (command.opens)
        connectHandler(menu, &QMenu::aboutToShow, this, dialogs_,
                       [this, &command] { (this->*command.opens)(); });
    return menu;
}

void TForm1::addItem(QMenu& menu, const Command& command, Command::Run opens)
{
    if (command.text == std::string_view("-")) {
        menu.addSeparator();
        return;
    }
    // The key is shown in the menu; it is bound apart, as it first runs the
    // menu's rule.
    QString text = command.text;
    if (command.key)
        text += '\t' + QKeySequence(command.key).toString(QKeySequence::PortableText);
    addAction(menu.addAction(text), command);
    if (command.key)
        bindKey(command, opens);
}

void TForm1::addAction(QAction* action, const Command& command)
{
    action->setObjectName(command.name);
    connectHandler(action, &QAction::triggered, this, dialogs_,
                   [this, &command] { (this->*command.run)(); });
    this->*command.keptAction = action;
}

void TForm1::bindKey(const Command& command, Command::Run opens)
{
    // A shortcut acts as if its menu had just been opened: the menu's rule runs
    // first, and the command only if its item is then enabled. A disabled
    // QAction would not even see its key, so the keys are separate shortcuts.
    // They work from every window of the program while no modal window is open.
    auto* shortcut = new QShortcut(command.key, this);
    shortcut->setContext(Qt::ApplicationShortcut);
    shortcuts_.push_back(shortcut);
    connectHandler(shortcut, &QShortcut::activated, this, dialogs_, [this, &command, opens] {
        if (opens)
            (this->*opens)();
        if (enabledNow(command))
            (this->*command.run)();
    });
}

bool TForm1::enabledNow(const Command& command) const
{
    return !command.enabledBy || availability_.*command.enabledBy;
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // While a modal window is up, the main menu's keys are that window's. Qt
    // itself blocks them there, but not while one of its popups (a completion
    // list, a combo box's list, a context menu) has the keyboard: Esc would end
    // the program instead of closing the popup. Claiming the key here makes Qt
    // deliver it as an ordinary key press to the popup or the window.
    if (event->type() == QEvent::ShortcutOverride && QApplication::activeModalWidget()) {
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (const QShortcut* shortcut : shortcuts_) {
            if (shortcut->key() == pressed) {
                event->accept();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

QStringList TForm1::terms() const
{
    return terms_->stringList();
}

int TForm1::selectedIndex() const
{
    const QModelIndexList selected = ListBox1->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

int TForm1::selectedRow() const
{
    const int index = selectedIndex();
    if (index < 0)
        throw Failure(QString("List index out of bounds (%1)").arg(index));
    return index;
}

QString TForm1::selectedTerm() const
{
    return terms_->index(selectedRow()).data().toString();
}

void TForm1::LoadTerms(const QString& path)
{
    replace(dictionary_.load(path));
}

void TForm1::SaveTerms(const QString& path)
{
    dictionary_.save(path, terms());
}

void TForm1::replace(const QStringList& lines)
{
    terms_->setStringList(lines);
    ListBox1->setCurrentIndex(QModelIndex());
}

void TForm1::removeSelectedTerm(bool withSound)
{
    dictionary_.removeTerm(DictFile, *this, selectedRow(), withSound,
                           lockWaitWith(dialogs_, "Словарь"));
}

// --- Window states and availability -------------------------------------------

int TForm1::firstWidth() const
{
    // Wide enough for every menu, so none hides behind the menu bar's chevron
    // in a large system font.
    return std::max(startClientWidth, menuBar()->sizeHint().width());
}

int TForm1::collapsedHeight() const
{
    // Under a window manager the frame and the menu bar may need more than 76
    // pixels (a large system font); the collapsed window always shows the
    // toolbar's buttons.
    const QMargins margins = frameMargins(this);
    const int frame = margins.top() + margins.bottom();
    return std::max(minimumCollapsedHeight,
                    frame + menuBar()->sizeHint().height() + toolbarLeastHeight);
}

int TForm1::startClientHeight() const
{
    // The window starts collapsed: under a frame at the collapsed outer
    // height; without one the client keeps the height it was drawn with,
    // which shows the toolbar alone.
    const QMargins frame = frameMargins(this);
    if (frame.top() + frame.bottom() > 0)
        return clientSizeFor(this, {0, collapsedHeight()}).height();
    return menuBar()->sizeHint().height() + drawnStartClientHeight;
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A frame told only once the window shows (fluxbox) counted nothing.
    refitOnceFramed(this, [this] {
        if (heightSet_)
            return;
        resize(width(), startClientHeight());
        placeOnScreen(this, drawnPlace);
    });
}

void TForm1::setOuterHeight(int outerHeight, bool restored)
{
    heightSet_ = true;
    const int clientHeight = clientSizeFor(this, {0, outerHeight}).height();
    if (!restored && height() == clientHeight)
        return;
    if (restored)
        setClientHeightOnly(this, clientHeight);
    else
        resize(width(), clientHeight);
    // The rule must not wait for the window system's resize notice.
    FormResize();
}

// A maximized window would ignore the height; taken back to its normal state
// first, it also gets its width back, and its frame is the normal one.
void TForm1::Collapse()
{
    expanded_ = false;
    const bool restored = restoreNormalState(this);
    collapsedClientHeight_ = clientSizeFor(this, {0, collapsedHeight()}).height();
    ListBox1->setVisible(!collapsedStripShows());
    setOuterHeight(collapsedHeight(), restored);
}

void TForm1::Expand()
{
    expanded_ = true;
    const bool restored = restoreNormalState(this);
    ListBox1->show();
    setOuterHeight(expandedHeight, restored);
}

// Without a window manager's frame the collapsed height leaves a strip of
// the list below the toolbar, which would show the words of a dictation: the
// list is hidden then, until the user makes the window taller. Where the
// frame takes that room the list stays, at no height, with the keyboard focus
// it may have.
bool TForm1::collapsedStripShows() const
{
    return collapsedClientHeight_ > menuBar()->sizeHint().height() + toolbarHeight;
}

void TForm1::showListAsCollapsed()
{
    if (!expanded_)
        ListBox1->setVisible(!collapsedStripShows() || height() > collapsedClientHeight_);
}

void TForm1::Raz()
{
    Collapse();
    Expand();
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    showListAsCollapsed();
    runHandler(dialogs_, [this] { FormResize(); });
}

void TForm1::runRule(Trigger trigger)
{
    const WindowState state{.expanded = expanded_,
                            .termCount = terms_->rowCount(),
                            .termSelected = selectedIndex() >= 0,
                            .dictionaryOpen = !DictFile.isEmpty()};
    availability_ = nextAvailability(availability_, trigger, state);
    showAvailability();
}

void TForm1::showAvailability()
{
    for (const Command& command : commands) {
        if (!command.enabledBy)
            continue;
        if (command.keptButton)
            (this->*command.keptButton)->setEnabled(enabledNow(command));
        else
            (this->*command.keptAction)->setEnabled(enabledNow(command));
    }
}

void TForm1::FormResize()
{
    runRule(Trigger::Resize);
}

void TForm1::N31Click()
{
    runRule(Trigger::DictionaryMenu);
}

void TForm1::N1Click()
{
    runRule(Trigger::TermMenu);
}

void TForm1::PopupMenuPopup()
{
    runRule(Trigger::Popup);
}

void TForm1::TestMenuClick()
{
    runRule(Trigger::TestMenu);
}

// --- Commands -------------------------------------------------------------------

void TForm1::N11Click()
{
    Collapse();
    if (const std::optional<QString> chosen = dialogs_.openDictionary(DictFile)) {
        // A name typed with й or ё opens the file named with them decomposed.
        const QFileInfo file(PathAsOnDisk(*chosen));
        // Like the system's open dialog, picking a file moves the working
        // folder to the file's folder; the dictionary's sounds are found there,
        // beside the file itself when it was picked through a link.
        const QString target = file.isSymLink() ? file.canonicalFilePath() : QString();
        EnterFolder(QFileInfo(target.isEmpty() ? file.filePath() : target).absolutePath());
        // A file that cannot be read leaves the dictionary that was open.
        LoadTerms(file.filePath());
        DictFile = file.filePath();
        DictDir = CurrentFolder();
    }
    if (!DictFile.isEmpty())
        Expand();
}

void TForm1::N13Click()
{
    DictFile.clear();
    terms_->setStringList({});
    dictionary_.close();
    Collapse();
}

void TForm1::N17Click()
{
    close();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Every edit is already on disk: closing the main window ends the program,
    // also while About windows are open.
    event->accept();
    QCoreApplication::quit();
}

void TForm1::N43Click()
{
    // A window manager may offer to minimize About although it asks for no
    // such button, and without a panel nothing brings it back: choosing
    // About again does.
    for (const std::unique_ptr<TAboutBox>& shown : aboutBoxes_) {
        if (shown->isVisible() && shown->isMinimized())
            shown->showNormal();
    }
    auto box = std::make_unique<TAboutBox>();
    box->show();
    aboutBoxes_.push_back(std::move(box));
}

// --- Dictionary editing ---------------------------------------------------------

void TForm1::recordTerm(const QString& term)
{
    // The main window's player may still hold the term's old sound open.
    closePlayer();
    TRecForm& recorder = windows().RecForm;
    recorder.HomeDir = HomeDir;
    recorder.DictDir = DictDir;
    recorder.TargetName = SoundFileName(term);
    recorder.Execute();
}

QString TForm1::askTerm()
{
    // A term whose sound name the file system cannot hold would never get its
    // recording: it is refused and asked again.
    for (;;) {
        const QString term = dialogs_.inputBox("", "Введите термин:", "");
        if (term.isEmpty() || FitsNameLimit(DictDir, SoundFileName(term)))
            return term;
        dialogs_.warning("Термин слишком длинный для имени звукового файла!");
    }
}

void TForm1::appendTerm(const QString& term)
{
    const int row = terms_->rowCount();
    terms_->insertRows(row, 1);
    terms_->setData(terms_->index(row), term);
}

void TForm1::removeRow(qsizetype row)
{
    terms_->removeRows(int(row), 1);
    ListBox1->setCurrentIndex(QModelIndex());
}

void TForm1::N18Click()
{
    DictFile.clear();
    terms_->setStringList({});
    dictionary_.close();
    Raz();
    const QString name = dialogs_.inputBox("", "Введите название словаря:", "");
    if (!name.isEmpty()) {
        EnterFolder(HomeDir);
        // A name whose dictionary file could not exist is no valid name either.
        if (!FitsNameLimit(HomeDir, name + ".ttt") || !MakeDictionaryFolder(name)) {
            dialogs_.warning("Словарь с этим именем уже существует!");
            Collapse();
            return;
        }
        EnterFolder(name);
        DictDir = CurrentFolder();
        for (;;) {
            const QString term = askTerm();
            if (term.isEmpty())
                break;
            appendTerm(term);
            recordTerm(term);
        }
        DictFile = DictDir + '/' + name + ".ttt";
        // The folder is new, so the file is only there if someone else wrote
        // it meanwhile: the new terms then go after its own.
        dictionary_.saveAdded(DictFile, *this, terms_->rowCount(),
                              lockWaitWith(dialogs_, "Словарь"));
    }
    Raz();
    if (!name.isEmpty())
        EnterFolder(DictDir);
    else
        Collapse();
}

void TForm1::N102Click()
{
    if (!expanded_)
        return;
    const QString term = askTerm();
    if (!term.isEmpty()) {
        appendTerm(term);
        recordTerm(term);
        // Another copy may have changed the dictionary while the recorder was
        // open: the term then goes after the lines the file holds now.
        dictionary_.saveAdded(DictFile, *this, 1, lockWaitWith(dialogs_, "Словарь"));
    }
    runRule(Trigger::TermAdded);
}

void TForm1::N101Click()
{
    if (dialogs_.confirm("Действительно удалить термин?")) {
        closePlayer();
        EnterFolder(DictDir);
        removeSelectedTerm(true);
    }
    runRule(Trigger::TermDeleted);
}

// --- The dictation -----------------------------------------------------------------

void TForm1::RestoreTerms()
{
    try {
        LoadTerms(DictFile);
    } catch (const Failure&) {
        // Never keep a half-consumed list that a later command could write
        // over the dictionary: without its file the dictionary is closed.
        N13Click();
        throw;
    }
}

void TForm1::N22Click()
{
    runTest(terms_->stringList());
}

void TForm1::runTest(QStringList working)
{
    forgetUnheard();
    EnterFolder(DictDir);
    runRule(Trigger::TestStarted);
    const int wordCount = int(working.size());
    Collapse();

    // The learner types as soon as the word is heard, before its box is up;
    // that typing is held from the word's playing until its box is done.
    std::optional<TypeAhead> typed;
    const Dictation dictation({
        .play =
            [this, &typed](const QString& term) {
                typed.emplace();
                const bool played = Sound(term + ".Wav", PlayedFrom::Test);
                if (!played) {
                    typed.reset(); // the warning takes its keys itself
                    dialogs_.warning("Звуковой файл, соответствующий термину " + term +
                                     ", не найден!");
                } else if (MediaPlayer->outputMissing() && !unheardSaid_) {
                    typed.reset();
                    sayWhenUnheard();
                    typed.emplace();
                }
                return played;
            },
        .ask =
            [this, &typed] {
                const QString answer = dialogs_.inputBoxTypedAhead(
                    "СЛОВАРЬ", "Введи,дружок,услышанное слово", "", *typed);
                typed.reset();
                return answer;
            },
        .beep = [this] { beep(); },
        .remind = [this](const QString& term) { windows().FormError.Remind(term); },
        .seed = [this] { return clock_.seed(); },
    });
    // The test works on a copy of the list, so the window's list stays the
    // whole dictionary whatever happens meanwhile; every way out of the test
    // reloads it from the dictionary file all the same, as the file may have
    // changed.
    Dictation::Outcome outcome;
    try {
        outcome = dictation.run(working);
        if (outcome.completed)
            EnterFolder(HomeDir);
    } catch (...) {
        RestoreTerms();
        throw;
    }
    if (!outcome.completed) {
        RestoreTerms();
        Expand();
        return;
    }
    TVicForm& result = windows().VicForm;
    result.WordCount = wordCount;
    result.ErrorsTotal = outcome.errorsTotal;
    result.WrongTries = outcome.wrongTries;
    result.DictFile = DictFile;
    result.RestoreTerms = [this] { RestoreTerms(); };
    result.Execute();
}

void TForm1::HardWordsClick()
{
    if (DictFile.isEmpty())
        return;
    if (!hardForm_)
        hardForm_ = std::make_unique<THardForm>(dialogs_);
    const std::optional<QStringList> drill =
        hardForm_->Execute(ErrorRecord::pathFor(DictFile), terms(), clock_.now());
    if (drill)
        runTest(*drill);
}

void TForm1::N15Click()
{
    EnterFolder(HomeDir);
    windows().TopForm.Execute();
    if (!DictDir.isEmpty())
        EnterFolder(DictDir);
}

// --- Term playback -----------------------------------------------------------------

void TForm1::ListBox1Click()
{
    forgetUnheard();
    EnterFolder(DictDir);
    Sound(selectedTerm() + ".Wav", PlayedFrom::List);
    if (!SoundFailed)
        sayWhenUnheard();
    runRule(Trigger::TermPlayed);
}

void TForm1::ListBox1KeyDown(int key)
{
    if (key == TermList::enterKey)
        ListBox1Click();
}

void TForm1::closePlayer()
{
    MediaPlayer->close();
}

void TForm1::sayWhenUnheard()
{
    if (!MediaPlayer->outputMissing() || unheardSaid_)
        return;
    unheardSaid_ = true;
    dialogs_.warning("Звук не слышен: нет устройства вывода.");
}

void TForm1::beep()
{
    beeper_.beep();
}

bool TForm1::Sound(const QString& file, PlayedFrom from)
{
    SoundFailed = !playToEnd(file);
    if (SoundFailed && from == PlayedFrom::List && selectedIndex() >= 0) {
        dialogs_.warning("Соответствующий звуковой файл не найден! Термин удаляется!");
        removeSelectedTerm(false);
    }
    return !SoundFailed;
}

bool TForm1::playToEnd(const QString& file)
{
    try {
        MediaPlayer->close();
        // Sound files are named without regard to letter case; a term that is
        // no file name has no sound, rather than a path to somewhere else.
        const QString found = FindFile(file);
        if (found.isEmpty())
            return false;
        MediaPlayer->setFileName(found);
        MediaPlayer->open();
        MediaPlayer->play(true);
        // It stays open until the next playback, but need not stay in memory.
        MediaPlayer->unload();
        return true;
    } catch (const Failure&) {
        // A sound that cannot be opened is no error here: the callers act on
        // SoundFailed.
        return false;
    }
}
