#include "ui/Dict.h"

#include "media/Beep.h"
#include "media/MediaPlayer.h"
#include "store/Error.h"
#include "store/Folders.h"
#include "store/LineFile.h"
#include "ui/About.h"
#include "ui/Dialogs.h"
#include "ui/Error.h"
#include "ui/Handler.h"
#include "ui/RecFile.h"
#include "ui/Top.h"
#include "ui/TypeAhead.h"
#include "ui/Vic.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QMenuBar>
#include <QRandomGenerator>
#include <QShortcut>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>
#include <optional>

TForm1* Form1 = nullptr;

namespace {

constexpr int expandedHeight = 300;
constexpr int minimumCollapsedHeight = 76;
constexpr int toolbarHeight = 33;
constexpr int startClientHeight = 34;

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
            onKeyDown(13);
        return;
    }
    const QModelIndex before = currentIndex();
    // Without a current term Qt would take End to the first one.
    if (!before.isValid() && event->key() == Qt::Key_End && model()->rowCount() > 0)
        selectionModel()->setCurrentIndex(model()->index(0, 0), QItemSelectionModel::NoUpdate);
    QListView::keyPressEvent(event);
    // Arrows, paging, Home/End and typing a first letter select by moving.
    if (currentIndex() != before && currentIndex().isValid() && onClick)
        onClick();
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
    if (event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid() &&
        onClick)
        onClick();
}

void TermList::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is one more click on the term.
    mousePressEvent(event);
}

// --- TForm1 -----------------------------------------------------------------

TForm1::TForm1(AudioDevice& audio, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      MediaPlayer(new ::MediaPlayer(audio, this)), terms_(new QStringListModel(this))
{
    setObjectName("Form1");
    setWindowTitle("Орфелик");

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* panel = new QFrame(central);
    panel->setObjectName("Panel1");
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setFixedHeight(toolbarHeight);
    buildToolbar(panel);
    layout->addWidget(panel);

    ListBox1 = new TermList(central);
    ListBox1->setObjectName("ListBox1");
    ListBox1->setAccessibleName("Термины словаря");
    ListBox1->setModel(terms_);
    // The collapsed window hides the list entirely.
    ListBox1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    ListBox1->onClick = [this] { runHandler([this] { ListBox1Click(); }); };
    ListBox1->onKeyDown = [this](int key) { runHandler([this, key] { ListBox1KeyDown(key); }); };
    layout->addWidget(ListBox1, 1);
    setCentralWidget(central);

    buildMenus();
    bindShortcuts();

    move(299, 113);
    resize(342, menuBar()->sizeHint().height() + startClientHeight);
    OpenSpeed->setFocus();

    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate()
{
    HomeDir = CurrentFolder();
}

void TForm1::buildToolbar(QWidget* panel)
{
    struct Spec {
        QToolButton** button;
        const char* name;
        int x;
        const char* tip;
        const char* glyph;
        void (TForm1::*command)();
    };
    const Spec specs[] = {
        {&OpenSpeed, "OpenSpeed", 4, "Открыть словарь", "open", &TForm1::N11Click},
        {&GreateButton, "GreateButton", 32, "Создать словарь", "create", &TForm1::N18Click},
        {&ExitSpeed, "ExitSpeed", 60, "Выход из программы", "exit", &TForm1::N17Click},
        {&AddTerm, "AddTerm", 96, "Добавить термин в словарь", "add", &TForm1::N102Click},
        {&EraseTerm, "EraseTerm", 124, "Удалить выделенный термин", "erase", &TForm1::N101Click},
        {&StartSpeed, "StartSpeed", 172, "Начать тест", "start", &TForm1::N22Click},
        {&TopSpeedButton, "TopSpeedButton", 200, "Результаты теста", "results", &TForm1::N15Click},
    };
    for (const Spec& spec : specs) {
        auto* button = new QToolButton(panel);
        button->setObjectName(spec.name);
        button->setGeometry(spec.x, 4, 25, 25);
        button->setIcon(QIcon(QString(":/glyphs/%1.svg").arg(spec.glyph)));
        button->setIconSize(QSize(16, 16));
        button->setToolTip(spec.tip);
        button->setAccessibleName(spec.tip);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::TabFocus);
        connectHandler(button, &QToolButton::clicked, this,
                       [this, c = spec.command] { (this->*c)(); });
        *spec.button = button;
    }
    AddTerm->setEnabled(false);
    EraseTerm->setEnabled(false);
}

void TForm1::buildMenus()
{
    auto command = [this](QMenu* menu, const QString& text, const char* name,
                          void (TForm1::*run)()) {
        QAction* action = menu->addAction(text);
        action->setObjectName(name);
        connectHandler(action, &QAction::triggered, this, [this, run] { (this->*run)(); });
        return action;
    };

    // The shortcut texts are shown in the menus; the keys themselves are bound
    // in bindShortcuts, since each first runs its menu's rule.
    QMenu* dictionary = menuBar()->addMenu("Словарь");
    dictionary->setObjectName("N31");
    N11 = command(dictionary, "Открыть", "N11", &TForm1::N11Click);
    N13 = command(dictionary, "Закрыть", "N13", &TForm1::N13Click);
    N18 = command(dictionary, "Создать", "N18", &TForm1::N18Click);
    dictionary->addSeparator();
    N17 = command(dictionary, "Выход\tEsc", "N17", &TForm1::N17Click);
    N13->setEnabled(false);
    connectHandler(dictionary, &QMenu::aboutToShow, this, [this] { N31Click(); });

    QMenu* term = menuBar()->addMenu("Термин");
    term->setObjectName("N1");
    N102 = command(term, "Добавить термин\tF3", "N102", &TForm1::N102Click);
    N101 = command(term, "Удалить термин\tF4", "N101", &TForm1::N101Click);
    connectHandler(term, &QMenu::aboutToShow, this, [this] { N1Click(); });

    QMenu* test = menuBar()->addMenu("Тест");
    test->setObjectName("TestMenu");
    N22 = command(test, "Начать\tF2", "N22", &TForm1::N22Click);
    test->addSeparator();
    N15 = command(test, "Результаты", "N15", &TForm1::N15Click);

    N43 = menuBar()->addAction("О программе");
    N43->setObjectName("N43");
    connectHandler(N43, &QAction::triggered, this, [this] { N43Click(); });

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName("PopupMenu");
    PopupErase = command(PopupMenu, "Удалить термин", "PopupErase", &TForm1::N101Click);
    PopupAdd = command(PopupMenu, "Добавить термин", "PopupAdd", &TForm1::N102Click);
    PopupErase->setEnabled(false);
    connectHandler(PopupMenu, &QMenu::aboutToShow, this, [this] { PopupMenuPopup(); });
    // A right click or the context-menu key, also while collapsed.
    connect(ListBox1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu->exec(ListBox1->viewport()->mapToGlobal(pos)); });
}

void TForm1::bindShortcuts()
{
    // A shortcut acts as if its menu had just been opened: the menu's rule runs
    // first, and the command only if its item is then enabled. A disabled
    // QAction would not even see its key, so the keys are separate shortcuts.
    // They work from every window of the program while no modal window is open.
    auto bind = [this](const QKeySequence& key, std::function<void()> rule, QAction* item,
                       void (TForm1::*run)()) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::ApplicationShortcut);
        shortcuts_.push_back(shortcut);
        connectHandler(shortcut, &QShortcut::activated, this, [this, rule, item, run] {
            if (rule)
                rule();
            if (item->isEnabled())
                (this->*run)();
        });
    };
    bind(
        Qt::Key_Escape, [this] { N31Click(); }, N17, &TForm1::N17Click);
    bind(Qt::Key_F2, nullptr, N22, &TForm1::N22Click);
    bind(
        Qt::Key_F3, [this] { N1Click(); }, N102, &TForm1::N102Click);
    bind(
        Qt::Key_F4, [this] { N1Click(); }, N101, &TForm1::N101Click);
    qApp->installEventFilter(this);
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

QString TForm1::selectedTerm() const
{
    const int index = selectedIndex();
    if (index < 0)
        throw Error(QString("List index out of bounds (%1)").arg(index));
    return terms_->index(index).data().toString();
}

void TForm1::LoadTerms(const QString& path)
{
    terms_->setStringList(LineFile::load(path));
    ListBox1->setCurrentIndex(QModelIndex());
}

void TForm1::SaveTerms(const QString& path)
{
    LineFile::save(path, terms_->stringList());
}

// --- Window states and availability -------------------------------------------

int TForm1::collapsedHeight() const
{
    // Under a window manager the frame and the menu bar may need more than 76
    // pixels; the collapsed window always shows the whole toolbar.
    const int frame = frameGeometry().height() - geometry().height();
    return std::max(minimumCollapsedHeight, frame + menuBar()->sizeHint().height() + toolbarHeight);
}

void TForm1::setOuterHeight(int outerHeight)
{
    const int frame = frameGeometry().height() - geometry().height();
    const int clientHeight = outerHeight - frame;
    if (height() == clientHeight)
        return;
    resize(width(), clientHeight);
    // The rule must not wait for the window system's resize notice.
    FormResize();
}

void TForm1::Collapse()
{
    expanded_ = false;
    setOuterHeight(collapsedHeight());
}

void TForm1::Expand()
{
    expanded_ = true;
    setOuterHeight(expandedHeight);
}

void TForm1::Raz()
{
    Collapse();
    Expand();
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    runHandler([this] { FormResize(); });
}

void TForm1::setStartTestEnabled(bool enabled)
{
    N22->setEnabled(enabled);
    StartSpeed->setEnabled(enabled);
}

void TForm1::FormResize()
{
    setStartTestEnabled(terms_->rowCount() > 0);
    AddTerm->setEnabled(expanded_);
}

void TForm1::N31Click()
{
    N13->setEnabled(expanded_);
}

void TForm1::N1Click()
{
    N102->setEnabled(expanded_);
    N101->setEnabled(selectedIndex() >= 0);
}

void TForm1::PopupMenuPopup()
{
    PopupErase->setEnabled(selectedIndex() >= 0);
}

// --- Commands -------------------------------------------------------------------

void TForm1::N11Click()
{
    Collapse();
    if (const std::optional<QString> chosen = dialogs().openDictionary(DictFile)) {
        DictFile = QFileInfo(*chosen).absoluteFilePath();
        // Like the system's open dialog, picking a file moves the working
        // folder to the file's folder; the dictionary's sounds are found there.
        QDir::setCurrent(QFileInfo(DictFile).absolutePath());
        LoadTerms(DictFile);
        DictDir = CurrentFolder();
    }
    if (!DictFile.isEmpty())
        Expand();
}

void TForm1::N13Click()
{
    DictFile.clear();
    terms_->setStringList({});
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
    auto box = std::make_unique<TAboutBox>();
    box->show();
    aboutBoxes_.push_back(std::move(box));
}

// --- Dictionary editing ---------------------------------------------------------

void TForm1::recordTerm(const QString& term)
{
    // The main window's player may still hold the term's old sound open.
    closePlayer();
    RecForm->HomeDir = HomeDir;
    RecForm->DictDir = DictDir;
    RecForm->TargetName = term + ".wav";
    RecForm->Execute();
}

void TForm1::appendTerm(const QString& term)
{
    const int row = terms_->rowCount();
    terms_->insertRows(row, 1);
    terms_->setData(terms_->index(row), term);
}

void TForm1::removeTerm(int index)
{
    terms_->removeRows(index, 1);
    ListBox1->setCurrentIndex(QModelIndex());
}

void TForm1::N18Click()
{
    DictFile.clear();
    terms_->setStringList({});
    Raz();
    const QString name = dialogs().inputBox("", "Введите название словаря:", "");
    if (!name.isEmpty()) {
        EnterFolder(HomeDir);
        if (!MakeDictionaryFolder(name)) {
            dialogs().warning("Словарь с этим именем уже существует!");
            Collapse();
            return;
        }
        EnterFolder(name);
        DictDir = CurrentFolder();
        for (;;) {
            const QString term = dialogs().inputBox("", "Введите термин:", "");
            if (term.isEmpty())
                break;
            appendTerm(term);
            recordTerm(term);
        }
        DictFile = DictDir + '/' + name + ".ttt";
        SaveTerms(DictFile);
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
    const QString term = dialogs().inputBox("", "Введите термин:", "");
    if (!term.isEmpty()) {
        appendTerm(term);
        recordTerm(term);
        SaveTerms(DictFile);
    }
    if (terms_->rowCount() > 0)
        setStartTestEnabled(true);
}

void TForm1::N101Click()
{
    if (dialogs().confirm("Действительно удалить термин?")) {
        closePlayer();
        EnterFolder(DictDir);
        const QString term = selectedTerm();
        DeleteSoundFile(term);
        removeTerm(selectedIndex());
        SaveTerms(DictFile);
    }
    EraseTerm->setEnabled(false);
}

// --- The dictation -----------------------------------------------------------------

void TForm1::RestoreTerms()
{
    try {
        LoadTerms(DictFile);
    } catch (const Error&) {
        // Never keep a half-consumed list that a later command could write
        // over the dictionary: without its file the dictionary is closed.
        N13Click();
        throw;
    }
}

void TForm1::N22Click()
{
    EnterFolder(DictDir);
    setStartTestEnabled(false);
    const int wordCount = terms_->rowCount();
    Collapse();

    // The test consumes the term list; every way out of it restores the list
    // from the dictionary file.
    int errorsTotal = 0;
    bool completed = false;
    try {
        completed = askEveryTerm(errorsTotal);
        if (completed)
            EnterFolder(HomeDir);
    } catch (...) {
        RestoreTerms();
        throw;
    }
    if (!completed) {
        RestoreTerms();
        Expand();
        return;
    }
    VicForm->WordCount = wordCount;
    VicForm->ErrorsTotal = errorsTotal;
    VicForm->DictFile = DictFile;
    VicForm->RestoreTerms = [this] { RestoreTerms(); };
    VicForm->Execute();
}

bool TForm1::askEveryTerm(int& errorsTotal)
{
    while (terms_->rowCount() > 0) {
        // Seeded from the clock before every draw.
        QRandomGenerator random(
            quint32(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
        const int pick = int(random.bounded(quint32(terms_->rowCount())));
        const QString term = terms_->index(pick).data().toString();

        int errorsOnWord = 0;
        QString answer;
        do {
            answer = playAndAsk(term);
            if (answer != term && !answer.isEmpty()) {
                if (answer == "0")
                    return false;
                ++errorsOnWord;
                beep();
                ++errorsTotal;
                if (errorsOnWord > 1)
                    FormError->Remind(term);
            }
        } while (answer != term);

        if (errorsOnWord == 0)
            terms_->removeRows(pick, 1);
    }
    return true;
}

QString TForm1::playAndAsk(const QString& term)
{
    // The learner types as soon as the word is heard, before its box is up;
    // that typing is held for the box, and only until the box is done.
    std::optional<TypeAhead> typed(std::in_place);
    Sound(term + ".Wav", PlayedFrom::Test);
    if (!SoundFailed)
        return dialogs().inputBoxTypedAhead("СЛОВАРЬ", "Введи,дружок,услышанное слово", "", *typed);
    typed.reset(); // the warning takes its keys itself
    dialogs().warning("Звуковой файл, соответствующий термину " + term + ", не найден!");
    return term;
}

void TForm1::N15Click()
{
    EnterFolder(HomeDir);
    TopForm->Execute();
    if (!DictDir.isEmpty())
        EnterFolder(DictDir);
}

// --- Term playback -----------------------------------------------------------------

void TForm1::ListBox1Click()
{
    EnterFolder(DictDir);
    Sound(selectedTerm() + ".Wav", PlayedFrom::List);
    EraseTerm->setEnabled(true);
}

void TForm1::ListBox1KeyDown(int key)
{
    if (key == 13)
        ListBox1Click();
}

void TForm1::closePlayer()
{
    MediaPlayer->close();
}

void TForm1::beep()
{
    beeper().beep();
}

void TForm1::Sound(const QString& file, PlayedFrom from)
{
    bool opened = false;
    try {
        MediaPlayer->close();
        // Sound files are named without regard to letter case; a term that is
        // no file name has no sound, rather than a path to somewhere else.
        if (const QString found = FindFile(file); !found.isEmpty()) {
            MediaPlayer->setFileName(found);
            MediaPlayer->open();
            MediaPlayer->play(true);
            opened = true;
        }
    } catch (const Error&) {
        // A sound that cannot be opened is no error here: the callers act on
        // SoundFailed.
    }
    if (!opened) {
        if (from == PlayedFrom::List && selectedIndex() >= 0) {
            dialogs().warning("Соответствующий звуковой файл не найден! Термин удаляется!");
            removeTerm(selectedIndex());
            SaveTerms(DictFile);
        }
        SoundFailed = true;
        return;
    }
    SoundFailed = false;
}
