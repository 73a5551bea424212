#pragma once

#include "ui/Clock.h"

// A moment that does not pass, and seeds that count up from 0: each draw of a
// dictation has a seed of its own, the same in every run.
class FixedClock : public Clock {
public:
    QDateTime time{QDate(2024, 5, 12), QTime(10, 30)};
    quint32 nextSeed = 0;

    QDateTime now() const override { return time; }
    quint32 seed() override { return nextSeed++; }
};
