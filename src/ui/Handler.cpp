#include "ui/Handler.h"

#include "app/Application.h"

void runHandler(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& failure) {
        Application::reportFailure(failure);
    }
}
