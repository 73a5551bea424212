#include "app/Application.h"
#include "app/Program.h"

int main(int argc, char** argv)
{
    Application app(argc, argv);
    if (app.reportLaunchFailure())
        return 1;
    Program program;
    program.start();
    return app.exec();
}
