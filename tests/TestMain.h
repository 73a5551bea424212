#pragma once

#include "support/EscapedFailures.h"

#include "app/Application.h"

#include <QTest>

// Like QTEST_MAIN, but with the program's own application object, so the
// tests run with its settings, key repeats and last-resort catch; a failure
// that gets as far as that catch fails the test.
#define ORFELIK_TEST_MAIN(TestClass)                                                               \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        EscapedFailures escaped;                                                                   \
        Application app(argc, argv, escaped);                                                      \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
