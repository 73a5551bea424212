#include "ui/InputBox.h"

#include "store/LineFile.h"
#include "ui/Windows.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValidator>

namespace {

// Refuses a keystroke or paste that the dictionary files could not store,
// instead of letting it turn into "?" on save.
class Cp1251Validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        return LineFile::representable(input) ? Acceptable : Invalid;
    }
};

} // namespace

InputBox::InputBox(const QString& caption, const QString& prompt, const QString& value,
                   QWidget* parent)
    : QDialog(parent), default_(value), edit_(new QLineEdit(value, this))
{
    // With no title of its own, Qt would put the program's file name in the
    // title bar; the box shows the program's name instead.
    setWindowTitle(caption.isEmpty() ? programName() : caption);
    // A fixed dialog border: a caption and a close box, nothing to resize with.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto* label = new QLabel(prompt, this);
    label->setObjectName("Prompt");
    edit_->setObjectName("Edit");
    label->setBuddy(edit_); // the prompt is the field's accessible name
    edit_->setMaxLength(255);
    edit_->setValidator(new Cp1251Validator(edit_));
    edit_->setMinimumWidth(320);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText("OK");
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setText("Cancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(edit_);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString InputBox::result() const
{
    return QDialog::result() == Accepted ? edit_->text() : default_;
}

void InputBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    centreOnScreen(this);
    edit_->selectAll();
    edit_->setFocus();
}
