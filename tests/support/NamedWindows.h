#pragma once

#include "app/Program.h"
#include "ui/Dict.h"
#include "ui/Error.h"
#include "ui/RecFile.h"
#include "ui/Top.h"
#include "ui/Vic.h"

// The windows of the program a test runs, under the names the program knows
// them by, so that a test reads like a user's session.
inline TForm1* Form1 = nullptr;
inline TFormError* FormError = nullptr;
inline TTopForm* TopForm = nullptr;
inline TVicForm* VicForm = nullptr;
inline TRecForm* RecForm = nullptr;

// Names the windows of a program for its lifetime, making those it leaves for
// after the first paint at once.
class NamedWindows {
public:
    explicit NamedWindows(Program& program)
    {
        program.createWindows();
        Form1 = &program.form1();
        FormError = program.formError();
        TopForm = program.topForm();
        VicForm = program.vicForm();
        RecForm = program.recForm();
    }
    ~NamedWindows()
    {
        Form1 = nullptr;
        FormError = nullptr;
        TopForm = nullptr;
        VicForm = nullptr;
        RecForm = nullptr;
    }
    NamedWindows(const NamedWindows&) = delete;
    NamedWindows& operator=(const NamedWindows&) = delete;
};
