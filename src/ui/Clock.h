#pragma once

#include <QDateTime>

// What the program reads of the time: the date of a results row, the time of
// the record of wrong tries and of the hard words' periods, and a fresh seed
// for each draw of a dictation.
class Clock {
public:
    virtual ~Clock() = default;
    // The local date and time.
    virtual QDateTime now() const = 0;
    virtual quint32 seed() = 0;
};
