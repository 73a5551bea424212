#include "ui/InputBox.h"

#include "media/Beep.h"
#include "store/LineFile.h"
#include "ui/WindowGeometry.h"
#include "ui/Windows.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>
#include <functional>

namespace {

bool isBreakOrNul(QChar c)
{
    return c == u'\r' || c == u'\n' || c == QChar(0);
}

// Keeps the field to one line of text that the dictionary files and the
// results log can store (Windows-1251, no CR, LF or NUL). A line pasted with
// its line break keeps the line; anything else is refused whole, instead of
// turning into "?" or into a second line on save, and the field says so.
class OneLineValidator : public QValidator {
public:
    OneLineValidator(QLineEdit* edit, std::function<void(const QString&)> refused)
        : QValidator(edit), refused_(std::move(refused))
    {
    }

    State validate(QString& input, int& cursor) const override
    {
        // The text before a change never holds a break, so a break just before
        // the cursor ends what was just inserted.
        int end = cursor;
        if (end > 0 && input[end - 1] == u'\n')
            --end;
        if (end > 0 && input[end - 1] == u'\r')
            --end;
        if (std::any_of(input.cbegin(), input.cbegin() + end, isBreakOrNul) ||
            std::any_of(input.cbegin() + cursor, input.cend(), isBreakOrNul)) {
            refused_("Можно ввести только одну строку.");
            return Invalid;
        }
        // Some input methods send й and ё as the base letter followed by its
        // combining mark, and text copied from elsewhere may hold them so: the
        // field takes them as the letters they are, the cursor after them.
        const QString before = LineFile::composed(input.left(end));
        const QString line = LineFile::composed(before + input.mid(cursor));
        if (!LineFile::representable(line)) {
            refused_("Такие знаки ввести нельзя.");
            return Invalid;
        }
        input = line;
        cursor = int(std::min(before.size(), line.size()));
        return Acceptable;
    }

private:
    std::function<void(const QString&)> refused_;
};

} // namespace

InputBox::InputBox(const QString& caption, const QString& prompt, const QString& value,
                   Beeper& refusal, QWidget* parent)
    : QDialog(parent), default_(value), refusal_(refusal), edit_(new QLineEdit(value, this))
{
    // With no title of its own, Qt would put the program's file name in the
    // title bar; the box shows the program's name instead.
    setWindowTitle(caption.isEmpty() ? programName() : caption);
    // A fixed dialog border: a caption and a close box, nothing to resize with.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto* label = new QLabel(prompt, this);
    label->setObjectName("Prompt");
    label->setTextFormat(Qt::PlainText);
    edit_->setObjectName("Edit");
    label->setBuddy(edit_); // the prompt is the field's accessible name
    edit_->setMaxLength(255);
    edit_->setValidator(new OneLineValidator(edit_, [this](const QString& why) { refuse(why); }));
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

void InputBox::refuse(const QString& why)
{
    // A refused keystroke or paste changes nothing in the field, so the box
    // tells why, briefly, just under the box, where it hides none of it.
    refusal_.beep();
    QToolTip::showText(mapToGlobal(QPoint(edit_->x(), height())), why, edit_, {}, 4000);
}

QString InputBox::answer() const
{
    return QDialog::result() == Accepted ? edit_->text() : default_;
}

void InputBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    centreOnScreen(this);
    refitOnceFramed(this, [this] { centreOnScreen(this); });
    edit_->selectAll();
    edit_->setFocus();
}
