#pragma once

#include "Measure.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QTimer>
#include <cstdio>

// Once the window's first paint is done says "painted" on standard output; a
// second later prints the peak resident set in MB and quits. The filter sees
// the paint event before the window draws, and a label loads the fonts only
// as it draws its text: "painted" waits for the drawing to end.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [] {
                    std::printf("painted\n");
                    std::fflush(stdout);
                    QTimer::singleShot(1000, [] {
                        std::printf("%.2f\n", statusMb("VmHWM:"));
                        std::fflush(stdout);
                        QCoreApplication::quit();
                    });
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool painted_ = false;
};
