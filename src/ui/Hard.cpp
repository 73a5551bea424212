/*
 * Lets the user filter a dictionary's recorded mistakes by learner and period, and optionally pick
 * the words found for a dictation. Execute loads the record, resets both choices and runs the
 * window modally; each change of a choice rebuilds the table from the loaded record without
 * reading the file again. The words on display are kept beside the table, and the drill button
 * copies them into the result. Closing the window any other way leaves the result empty.
 */
#include "ui/Hard.h"

#include "ui/Dialogs.h"
#include "ui/Handler.h"
#include "ui/WindowGeometry.h"
#include "ui/Windows.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The order must match both the header labels set in the constructor and the strings given to each
// row in showWords.
enum Column { TermColumn, TriesColumn, LearnersColumn, MisspellingsColumn };

// Two misspellings typed twice and once read "карова (2), корава (1)", in the order the record
// gives them; none gives an empty cell.
QString misspellingsText(const ErrorRecord::HardWord& word)
{
    QStringList parts;
    for (const auto& [typed, count] : word.misspellings)
        parts << QString("%1 (%2)").arg(typed).arg(count);
    return parts.join(", ");
}

QLabel* labelFor(QWidget* field, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(field); // the label is the field's accessible name
    return label;
}

} // namespace

THardForm::THardForm(Dialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      LearnerBox(new QComboBox(this)), PeriodBox(new QComboBox(this)),
      HardTable(new QTreeWidget(this)), EmptyLabel(new QLabel(this)),
      DrillButton(new QPushButton("Диктант по трудным словам", this)),
      CloseButton(new QPushButton("Хорошо", this)), dialogs_(dialogs)
{
    setObjectName("HardForm");
    setWindowTitle("Трудные слова");

    LearnerBox->setObjectName("LearnerBox");
    LearnerBox->setAccessibleName("Ученик");
    PeriodBox->setObjectName("PeriodBox");
    PeriodBox->setAccessibleName("Срок");
    // showWords tells the periods apart by position, so index 1 must stay the recent one.
    PeriodBox->addItems({"за всё время", QString("за последние %1 дней").arg(recentDays)});

    HardTable->setObjectName("HardTable");
    HardTable->setAccessibleName("Трудные слова");
    HardTable->setHeaderLabels({"Слово", "Ошибок", "Учеников", "Как писали"});
    HardTable->setRootIsDecorated(false);
    HardTable->setUniformRowHeights(true);
    HardTable->setSelectionMode(QAbstractItemView::NoSelection);
    HardTable->header()->setStretchLastSection(true);
    HardTable->header()->setSectionsMovable(false);
    HardTable->setMinimumSize(480, 240);

    EmptyLabel->setObjectName("EmptyLabel");
    EmptyLabel->setWordWrap(true);

    DrillButton->setObjectName("DrillButton");
    CloseButton->setObjectName("CloseButton");
    // Enter closes the window rather than starting a dictation, unless another button has the
    // focus.
    CloseButton->setDefault(true);

    auto* choices = new QHBoxLayout;
    choices->addWidget(labelFor(LearnerBox, "Ученик:", this));
    choices->addWidget(LearnerBox, 1);
    choices->addSpacing(12);
    choices->addWidget(labelFor(PeriodBox, "Срок:", this));
    choices->addWidget(PeriodBox, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(DrillButton);
    buttons->addWidget(CloseButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(HardTable, 1);
    layout->addWidget(EmptyLabel);
    layout->addLayout(buttons);

    for (QComboBox* box : {LearnerBox, PeriodBox}) {
        // Either choice refilters at once. Execute has to block these signals while it fills the
        // boxes.
        connectHandler(box, &QComboBox::currentIndexChanged, this, dialogs_,
                       [this] { showWords(); });
    }
    connectHandler(DrillButton, &QPushButton::clicked, this, dialogs_,
                   [this] { DrillButtonClick(); });
    // Rejecting never touches drill_, so Execute then returns no list.
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(LearnerBox, PeriodBox);
    setTabOrder(PeriodBox, HardTable);
    setTabOrder(HardTable, DrillButton);
    setTabOrder(DrillButton, CloseButton);
}

// The window object is reused between calls, so everything left by the previous one is reset
// before anything is shown. The result is empty unless the drill button was pressed; otherwise it
// holds the terms that were on display at that moment.
std::optional<QStringList> THardForm::Execute(const QString& recordPath, const QStringList& terms,
                                              const QDateTime& now)
{
    terms_ = terms;
    now_ = now;
    drill_.reset();
    // Cleared before loading, so that a failed load leaves an empty record instead of the previous
    // dictionary's mistakes.
    record_ = {};
    // A record that cannot be read is reported, and the window shows none.
    runHandler(dialogs_, [&] { record_ = ErrorRecord::Record::load(recordPath); });

    {
        // Clearing and refilling change the current index, which would run showWords on
        // half-filled boxes; the blockers end with this scope and showWords then runs once.
        const QSignalBlocker blockLearners(LearnerBox);
        const QSignalBlocker blockPeriod(PeriodBox);
        LearnerBox->clear();
        LearnerBox->addItem("Все ученики");
        LearnerBox->addItems(ErrorRecord::learners(record_.entries()));
        PeriodBox->setCurrentIndex(0);
    }
    showWords();
    // Comes after showWords, because the size is taken from whichever of the table and the empty
    // label is visible.
    placeOnce();
    HardTable->setFocus();
    dialogs_.runModal(*this);
    // The entries are needed only while the window is open; drill_ holds its own copy of the
    // terms.
    record_ = {};
    return drill_;
}

void THardForm::showWords()
{
    ErrorRecord::Filter filter;
    // Decided by position, not text: index 0 is the entry for all learners and leaves the filter
    // unset, so a learner who happened to bear that entry's name would still be filtered
    // correctly.
    if (LearnerBox->currentIndex() > 0)
        filter.learner = LearnerBox->currentText();
    if (PeriodBox->currentIndex() == 1)
        filter.since = ErrorRecord::daysBefore(now_, recentDays);
    const QList<ErrorRecord::HardWord> words =
        ErrorRecord::hardWords(record_.entries(), terms_, filter);

    HardTable->clear();
    // shown_ mirrors the table's rows in the same order and must be rebuilt with them, as it is
    // what a dictation receives.
    shown_.clear();
    QList<QTreeWidgetItem*> rows;
    for (const ErrorRecord::HardWord& word : words) {
        auto* row = new QTreeWidgetItem({word.term, QString::number(word.wrongTries),
                                         QString::number(word.learners), misspellingsText(word)});
        for (const Column number : {TriesColumn, LearnersColumn})
            row->setTextAlignment(number, Qt::AlignRight | Qt::AlignVCenter);
        rows << row;
        shown_ << word.term;
    }
    // The rows have no parent until this call hands them to the table, which deletes them at the
    // next clear().
    HardTable->addTopLevelItems(rows);
    // Each column as wide as what it holds, and a little more, so a word
    // never runs into the next column's numbers.
    const int gap = 2 * HardTable->fontMetrics().averageCharWidth();
    for (const Column column : {TermColumn, TriesColumn, LearnersColumn}) {
        HardTable->resizeColumnToContents(column);
        HardTable->setColumnWidth(column, HardTable->columnWidth(column) + gap);
    }

    // With no filter set, an empty result means that nothing is recorded for these terms at all;
    // with either filter set, it says only that this selection has no mistakes.
    const bool everything = !filter.learner && filter.since.isEmpty();
    EmptyLabel->setText(everything ? "В этом словаре пока нет трудных слов: ошибок не записано."
                                   : "За выбранный срок у выбранных учеников ошибок нет.");
    EmptyLabel->setVisible(words.isEmpty());
    HardTable->setVisible(!words.isEmpty());
    DrillButton->setEnabled(!words.isEmpty());
}

void THardForm::DrillButtonClick()
{
    if (shown_.isEmpty())
        return;
    // Copied before accept() closes the window, so Execute finds the list when the modal run ends.
    drill_ = shown_;
    accept();
}

void THardForm::placeOnce()
{
    // Only the first showing sizes and centres the window; later ones keep the size and place the
    // user gave it.
    if (placed_)
        return;
    adjustSize();
    centreOnScreen(this);
    refitOnceFramed(this, [this] { centreOnScreen(this); });
    placed_ = true;
}
