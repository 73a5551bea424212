#pragma once

#include <memory>

class AudioDevice;

// The program's windows, created at start-up in their fixed order and living
// until exit.
class Program {
public:
    Program();
    ~Program();
    // Creates the windows and shows the main window collapsed.
    void start();
};
