#include "app/Program.h"

#include "ui/Dict.h"
#include "ui/Error.h"
#include "ui/RecFile.h"
#include "ui/Top.h"
#include "ui/Vic.h"

Program::Program()
{
    form1_ = std::make_unique<TForm1>();
    Form1 = form1_.get();
    formError_ = std::make_unique<TFormError>();
    FormError = formError_.get();
    topForm_ = std::make_unique<TTopForm>();
    TopForm = topForm_.get();
    vicForm_ = std::make_unique<TVicForm>();
    VicForm = vicForm_.get();
    recForm_ = std::make_unique<TRecForm>();
    RecForm = recForm_.get();
}

Program::~Program()
{
    RecForm = nullptr;
    VicForm = nullptr;
    TopForm = nullptr;
    FormError = nullptr;
    Form1 = nullptr;
}

void Program::start()
{
    Form1->show();
}
