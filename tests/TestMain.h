#pragma once

#include "support/EscapedFailures.h"
#include "support/TestCopies.h"

#include "app/Application.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// The unit tests run on a developer's desktop as they run in CI: in a runtime
// folder of their own, out of reach of the desktop's sound server, session
// bus, display and locale, on Qt's offscreen platform and SDL's silent driver
// unless the test run asks for others. A test that needs a sound server
// starts one; one that needs a locale names it.
inline void leaveTheDesktop()
{
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("LANG", "C.UTF-8");
    qunsetenv("LANGUAGE");
    static QTemporaryDir runtime(QDir::tempPath() + "/orfelik-test-runtime-XXXXXX");
    const QByteArray folder = QFile::encodeName(runtime.path());
    qputenv("XDG_RUNTIME_DIR", folder);
    qputenv("PIPEWIRE_RUNTIME_DIR", folder);
    // A server named but not there: no client looks for another or starts one.
    qputenv("PULSE_SERVER", "unix:" + folder + "/no-sound-server");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder + "/no-session-bus");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
}

// Runs the tests of TestClass, in main, with the program's own application
// object, so the tests run with its settings, key repeats and last-resort
// catch; a failure that gets as far as that catch fails the test.
#define ORFELIK_RUN_TESTS(TestClass)                                                               \
    EscapedFailures escaped;                                                                       \
    Application app(argc, argv, escaped);                                                          \
    app.setAttribute(Qt::AA_Use96Dpi, true);                                                       \
    TestClass test;                                                                                \
    QTEST_SET_MAIN_SOURCE_PATH                                                                     \
    return QTest::qExec(&test, argc, argv);

// Like QTEST_MAIN, with the program's application object.
#define ORFELIK_TEST_MAIN(TestClass)                                                               \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        leaveTheDesktop();                                                                         \
        ORFELIK_RUN_TESTS(TestClass)                                                               \
    }

// The same for tests that start copies of themselves (support/TestCopies.h):
// started with copyFlag and two arguments, the program runs work instead.
#define ORFELIK_TEST_MAIN_WITH_COPIES(TestClass, copyFlag, work)                                   \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        leaveTheDesktop();                                                                         \
        if (TestCopies::isCopy(argc, argv, copyFlag))                                              \
            return TestCopies::runCopy(argc, argv, work);                                          \
        ORFELIK_RUN_TESTS(TestClass)                                                               \
    }
