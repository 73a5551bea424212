#pragma once

#include "media/Beep.h"

// Counts beeps instead of sounding them.
class CountingBeeper : public Beeper {
public:
    int count = 0;
    void beep() override { ++count; }
};
