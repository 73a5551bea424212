#pragma once

#include "media/Beep.h"

// Counts beeps instead of sounding them. Install with CountingBeeper::Installed.
class CountingBeeper : public Beeper {
public:
    int count = 0;
    void beep() override { ++count; }

    class Installed;
};

class CountingBeeper::Installed : public CountingBeeper {
public:
    Installed() { setBeeper(this); }
    ~Installed() override { setBeeper(nullptr); }
};
