#include "ui/Vic.h"

#include "ui/Dialogs.h"

#include <QLabel>
#include <QPushButton>

TVicForm* VicForm = nullptr;

TVicForm::TVicForm(QWidget* parent)
    : QDialog(parent), Label1(new QLabel(this)), Button1(new QPushButton("Хорошо", this))
{
    setObjectName("VicForm");
    Label1->setObjectName("Label1");
    Button1->setObjectName("Button1");
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
}

void TVicForm::Execute()
{
    dialogs().runModal(*this);
    if (RestoreTerms)
        RestoreTerms();
}
