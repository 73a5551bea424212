#include "ui/Dialogs.h"

#include "app/Application.h"
#include "ui/InputBox.h"
#include "ui/Windows.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

void runCentred(QMessageBox& box)
{
    // Messages quote terms and file names, which are the user's text, not markup.
    box.setTextFormat(Qt::PlainText);
    box.winId(); // a native window, so the frame is known before centring
    box.adjustSize();
    centreOnScreen(&box);
    box.exec();
}

} // namespace

QString QtDialogs::inputBox(const QString& caption, const QString& prompt, const QString& value)
{
    InputBox box(caption, prompt, value);
    box.exec();
    return box.result();
}

void QtDialogs::warning(const QString& text)
{
    QMessageBox box(QMessageBox::Warning, "Warning", text, QMessageBox::NoButton);
    QPushButton* ok = box.addButton("OK", QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    runCentred(box);
}

bool QtDialogs::confirm(const QString& text)
{
    QMessageBox box(QMessageBox::Question, "Confirm", text, QMessageBox::NoButton);
    QPushButton* yes = box.addButton("&Yes", QMessageBox::YesRole);
    QPushButton* no = box.addButton("&No", QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    runCentred(box);
    return box.clickedButton() == yes;
}

void QtDialogs::error(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::NoButton);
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
    if (!initialPath.isEmpty())
        dialog.selectFile(initialPath);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

void QtDialogs::runModal(QDialog& window)
{
    window.exec();
}

Dialogs& dialogs()
{
    return Application::instance()->dialogs();
}
