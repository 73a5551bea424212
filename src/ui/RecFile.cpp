#include "ui/RecFile.h"

#include "ui/Dialogs.h"

TRecForm* RecForm = nullptr;

TRecForm::TRecForm(AudioDevice&, QWidget* parent) : QDialog(parent)
{
    setObjectName("RecForm");
}

void TRecForm::Execute()
{
    dialogs().runModal(*this);
}
