#include "ui/Vic.h"

#include "store/ResultsLog.h"
#include "ui/Clock.h"
#include "ui/Dialogs.h"
#include "ui/Fit.h"
#include "ui/Handler.h"
#include "ui/WindowGeometry.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

TVicForm::TVicForm(Dialogs& dialogs, const Clock& clock, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      Label1(new QLabel(this)), Button1(new QPushButton("Хорошо", this)), dialogs_(dialogs),
      clock_(clock)
{
    setObjectName("VicForm");
    setWindowTitle("Результат.");
    move(220, 130);
    resize(352, 122);

    Label1->setObjectName("Label1");
    Label1->move(60, 16);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);

    Button1->setObjectName("Button1");
    Button1->setGeometry(120, 56, 75, 25);
    Button1->setDefault(true);
    growToTexts(Button1);
    connect(Button1, &QPushButton::clicked, this, &QWidget::close);
}

void TVicForm::Execute()
{
    unfixFrame();
    runHandler(dialogs_, [this] { FormShow(); });
    held_ = size();
    fitFrame();
    // Fitted again from the size that holds the texts, as a frame known late
    // (or told wrong) changes what is left of the drawn size.
    refitOnceFramed(this, [this] {
        fixClientSize(this, held_);
        fitFrame();
    });
    dialogs_.runModal(*this);
}

// The drawn size and place are outer ones, frame included, and the frame is
// known only once the window exists. The showing starts from the drawn size
// and ends fixed (no resize, no maximize), outer where the contents kept the
// drawn size.
void TVicForm::unfixFrame()
{
    restoreNormalState(this);
    unfixSize(this);
    resize(352, 122);
}

void TVicForm::fitFrame()
{
    fixDrawnSize(this, {352, 122});
    placeOnScreen(this, {220, 130});
}

void TVicForm::FormShow()
{
    // One moment for the row and the record of wrong tries: a name typed past
    // midnight must not date the two on different days.
    const QDateTime ended = clock_.now();
    const QString date = ResultsLog::rowDate(ended.date());
    const QString name = dialogs_.inputBox("", "Ваше имя, филолог.", "Полиглот");
    Label1->setText(QString("Слов - %1. Ошибок - %2").arg(WordCount).arg(ErrorsTotal));
    Label1->adjustSize();
    fitTexts();
    ResultsLog::prepend(ResultsLog::fileName,
                        ResultsLog::makeRow(date, name, WordCount, ErrorsTotal, DictFile),
                        lockWaitWith(dialogs_, "Журнал"));
    // Only once the row is safely in the log: the record is the teacher's
    // extra, the row the learner's result.
    ErrorRecord::append(ErrorRecord::pathFor(DictFile), ended, name, WrongTries,
                        lockWaitWith(dialogs_, "Журнал ошибок"));
}

void TVicForm::fitTexts()
{
    // A large system font makes the summary taller and wider than drawn.
    keepBelow(Button1, Label1, 8);
    resize(sizeToHold(*this, size(), 16));
}

void TVicForm::FormClose()
{
    if (RestoreTerms)
        RestoreTerms();
}

void TVicForm::closeEvent(QCloseEvent* event)
{
    // Closes even when the restore fails: the learner is never trapped here.
    runHandler(dialogs_, [this] { FormClose(); });
    event->accept();
    QDialog::done(Accepted);
}

// Esc closes like the button, so the term list is restored then too.
void TVicForm::reject()
{
    close();
}
