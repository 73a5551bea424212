#pragma once

#include <memory>

class TForm1;
class TFormError;
class TTopForm;
class TVicForm;
class TRecForm;

// The program's windows, created at start-up in their fixed order and living
// until exit; the global window pointers refer to them meanwhile.
class Program {
public:
    Program();
    ~Program();
    // Shows the main window collapsed.
    void start();

private:
    std::unique_ptr<TForm1> form1_;
    std::unique_ptr<TFormError> formError_;
    std::unique_ptr<TTopForm> topForm_;
    std::unique_ptr<TVicForm> vicForm_;
    std::unique_ptr<TRecForm> recForm_;
};
