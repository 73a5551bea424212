#include "ui/Error.h"

#include "ui/Dialogs.h"

#include <QLabel>
#include <QPushButton>

TFormError* FormError = nullptr;

TFormError::TFormError(QWidget* parent)
    : QDialog(parent), LabelError(new QLabel(this)), ButtonError(new QPushButton("Хорошо", this))
{
    setObjectName("FormError");
    LabelError->setObjectName("LabelError");
    ButtonError->setObjectName("ButtonError");
    connect(ButtonError, &QPushButton::clicked, this, &QDialog::accept);
}

void TFormError::Remind(const QString& term)
{
    LabelError->setText(term);
    dialogs().runModal(*this);
}
