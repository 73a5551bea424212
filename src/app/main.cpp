/*
 * Builds the desktop services first because the application takes their dialogs; a reported launch
 * failure ends the program with code 1.
 */
#include "app/Application.h"
#include "app/DesktopServices.h"
#include "app/WaylandFrames.h"

int main(int argc, char** argv)
{
    useProgramDecorationOnWayland();
    DesktopServices desktop;
    const Services services = desktop.services();
    Application app(argc, argv, services.dialogs);
    if (Application::reportLaunchFailure(services.dialogs))
        return 1;
    Program program(services);
    program.start();
    return app.exec();
}
