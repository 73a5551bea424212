#include "ui/Top.h"

#include "ui/Dialogs.h"

TTopForm* TopForm = nullptr;

TTopForm::TTopForm(QWidget* parent) : QDialog(parent)
{
    setObjectName("TopForm");
}

void TTopForm::Execute()
{
    dialogs().runModal(*this);
}
