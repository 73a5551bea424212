#include "app/Application.h"
#include "app/DesktopServices.h"

int main(int argc, char** argv)
{
    Application app(argc, argv);
    DesktopServices desktop;
    if (Application::reportLaunchFailure(desktop.dialogs))
        return 1;
    Program program(desktop.services());
    program.start();
    return app.exec();
}
