#include "ui/Dialogs.h"

#include "ui/Handler.h"
#include "ui/InputBox.h"
#include "ui/TypeAhead.h"
#include "ui/WindowGeometry.h"
#include "ui/Windows.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

namespace {

// A message box centred once it has settled its size: Qt's box fits its text
// as it shows, after the program could have placed it (a warning that wraps
// came out far left and low).
class CentredMessageBox : public QMessageBox {
public:
    CentredMessageBox(Icon icon, const QString& title, const QString& text)
        : QMessageBox(icon, title, text, NoButton)
    {
        // A caption and a close box, nothing to minimize, maximize or resize.
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint |
                       Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        // Messages quote terms and file names, which are the user's text, not markup.
        setTextFormat(Qt::PlainText);
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        centreOnScreen(this);
        refitOnceFramed(this, [this] { centreOnScreen(this); });
    }
};

void runCentred(QMessageBox& box)
{
    box.winId(); // a native window, so the frame is known before centring
    keepWithMainWindow(&box);
    box.exec();
}

// While a path is typed, the dialog selects in its list every folder the text
// names on the way, the shown folder itself included; a whole path through
// the shown folder then left that folder selected beside the file, and the
// dialog refused the two names with Open greyed out. Only entries of the shown
// folder stay selected.
void keepListToShownFolder(QFileDialog& dialog)
{
    auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
    auto* files = dialog.findChild<QAbstractItemView*>("listView");
    if (!name || !files)
        return;
    QObject::connect(name, &QLineEdit::textChanged, &dialog, [files] {
        QItemSelectionModel* selection = files->selectionModel();
        for (const QModelIndex& selected : selection->selectedIndexes()) {
            if (selected.parent() != files->rootIndex())
                selection->select(selected, QItemSelectionModel::Deselect);
        }
    });
}

// Once the folder is read, the list's size, type and date columns are as
// wide as what they show (in Russian "46 байт", "Текстовый документ" and the
// date were cut), and the dialog as much wider (and centred again), so the
// names keep their room.
void fitColumnsToContents(QFileDialog& dialog)
{
    auto* view = dialog.findChild<QTreeView*>("treeView");
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (!view || !model)
        return;
    QObject::connect(model, &QFileSystemModel::directoryLoaded, view, [&dialog, view] {
        int grown = 0;
        for (int column = 1; column < view->header()->count(); ++column) {
            const int before = view->columnWidth(column);
            const int wanted =
                std::max({before, static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column),
                          view->header()->sectionSizeHint(column)});
            view->setColumnWidth(column, wanted);
            grown += wanted - before;
        }
        if (grown <= 0)
            return;
        const QScreen* screen = dialog.screen();
        const int room = screen ? screen->availableGeometry().width() : QWIDGETSIZE_MAX;
        dialog.resize(std::min(dialog.width() + grown, room), dialog.height());
        centreOnScreen(&dialog);
    });
}

} // namespace

QString QtDialogs::inputBox(const QString& caption, const QString& prompt, const QString& value)
{
    InputBox box(caption, prompt, value, refusal_);
    keepWithMainWindow(&box);
    box.exec();
    return box.answer();
}

QString QtDialogs::inputBoxTypedAhead(const QString& caption, const QString& prompt,
                                      const QString& value, TypeAhead& typed)
{
    InputBox box(caption, prompt, value, refusal_);
    keepWithMainWindow(&box);
    typed.handTo(box.edit());
    box.exec();
    return box.answer();
}

void QtDialogs::warning(const QString& text)
{
    CentredMessageBox box(QMessageBox::Warning, "Warning", text);
    QPushButton* ok = box.addButton("OK", QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    runCentred(box);
}

bool QtDialogs::confirm(const QString& text)
{
    CentredMessageBox box(QMessageBox::Question, "Confirm", text);
    QPushButton* yes = box.addButton("&Yes", QMessageBox::YesRole);
    QPushButton* no = box.addButton("&No", QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    runCentred(box);
    return box.clickedButton() == yes;
}

void QtDialogs::error(const QString& title, const QString& text)
{
    CentredMessageBox box(QMessageBox::Critical, title, text);
    QPushButton* ok = box.addButton("OK", QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    runCentred(box);
}

std::optional<QString> QtDialogs::openDictionary(const QString& initialPath)
{
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name of a file that does not exist is accepted; the load reports it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({"Файлы словарей (*.ttt)", "Все файлы (*)"});
    keepListToShownFolder(dialog);
    fitColumnsToContents(dialog);
    keepWithMainWindow(&dialog);
    // Centred as the boxes are. Qt would centre it on the collapsed main
    // window, counting no frame, which put its title bar above the screen.
    dialog.winId();
    centreOnScreen(&dialog);
    refitOnceFramed(&dialog, [&dialog] { centreOnScreen(&dialog); });
    // Only what the program tells it: Qt would otherwise open the folder where
    // the last dialog was left.
    if (initialPath.isEmpty()) {
        dialog.setDirectory(QDir::currentPath());
    } else {
        dialog.setDirectory(QFileInfo(initialPath).absolutePath());
        dialog.selectFile(initialPath);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

void QtDialogs::runModal(QDialog& window)
{
    keepWithMainWindow(&window);
    window.exec();
}

bool QtDialogs::waitFor(const QString& text, const std::function<bool()>& done)
{
    if (done())
        return true;
    CentredMessageBox box(QMessageBox::Information, errorTitle(), text);
    QPushButton* cancel = box.addButton("Cancel", QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    bool over = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &box, [&] {
        if (!over && done()) {
            over = true;
            box.done(QDialog::Accepted);
        }
    });
    poll.start(100);
    runCentred(box);
    return over;
}

LockWait lockWaitWith(Dialogs& dialogs, const QString& file)
{
    return [&dialogs, file](bool otherComputer, const std::function<bool()>& tryAgain) {
        const QString where = otherComputer ? "другим компьютером" : "другой копией программы";
        return dialogs.waitFor(QString("%1 занят %2, подожди…").arg(file, where), tryAgain);
    };
}
