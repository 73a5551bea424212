/*
 * Starts one private PulseAudio daemon for the whole run, with its socket and its files in a
 * temporary folder, and talks to it through libpulse. Each test gets a fresh main loop and context
 * from init, which passes once the context is ready, and cleanup frees both. The loop turns while
 * runUntil runs it, so callbacks come at no other time. PULSE_SERVER is set to the same socket for
 * clients that are given no address.
 */
#include "TestMain.h"

#include "media/PulseServer.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/operation.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

// The program's stand-in for libpulse's pa_context_get_server_info, called
// as SDL calls it, on a private PulseAudio server with no devices at all.
class PulseServerTest : public QObject {
    Q_OBJECT
    QTemporaryDir folder;
    QProcess server;
    QByteArray address;
    pa_mainloop* loop = nullptr;
    pa_context* context = nullptr;

    // Filled in by onInfo through the user pointer. It lives on a test's stack, so the operation
    // has to be done or cancelled before the test returns.
    struct Answer {
        int calls = 0;
        bool namesGiven = false;
    };
    static void onInfo(pa_context*, const pa_server_info* info, void* user)
    {
        auto* answer = static_cast<Answer*>(user);
        ++answer->calls;
        // libpulse passes a null info when the request fails, so that is looked at first. An empty
        // name counts as given, a null one does not.
        answer->namesGiven = info && info->default_sink_name && info->default_source_name;
    }

    // Runs the loop until done() holds; false when it has not after 10 s.
    template <class Done> bool runUntil(Done done)
    {
        const QDeadlineTimer deadline(10000);
        while (!done()) {
            // The timeout is in microseconds: poll wakes after 0.1 s at the latest, so the
            // deadline is noticed even when the server stays silent.
            if (deadline.hasExpired() || pa_mainloop_prepare(loop, 100000) < 0 ||
                pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0)
                return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        const QString pulseaudio = QStandardPaths::findExecutable("pulseaudio");
        if (pulseaudio.isEmpty())
            QSKIP("pulseaudio is not installed");
        const QString socket = folder.filePath("native");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", folder.path());
        environment.insert("PULSE_RUNTIME_PATH", folder.filePath("runtime"));
        environment.insert("PULSE_STATE_PATH", folder.filePath("state"));
        server.setProcessEnvironment(environment);
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // With -n no default script is run, so the module named after -L is what the server starts
        // with. The idle time of -1 keeps the daemon up between tests, while no client is
        // connected.
        server.start(pulseaudio,
                     {"--daemonize=no", "--exit-idle-time=-1", "-n", "--system=false",
                      "--use-pid-file=no", "--disable-shm=yes", "--log-target=stderr", "-L",
                      "module-native-protocol-unix auth-anonymous=1 socket=" + socket});
        QVERIFY(server.waitForStarted());
        // waitForStarted tells that the process runs, not that it listens. The wait also ends
        // early when the daemon exits, instead of using up its 20 s.
        const QDeadlineTimer deadline(20000);
        while (!QFileInfo::exists(socket) && server.state() == QProcess::Running &&
               !deadline.hasExpired())
            QTest::qWait(20);
        QVERIFY2(QFileInfo::exists(socket), "the server made no socket");
        address = "unix:" + QFile::encodeName(socket);
        qputenv("PULSE_SERVER", address);
    }

    void cleanupTestCase()
    {
        server.terminate();
        if (!server.waitForFinished(10000))
            server.kill();
    }

    void init()
    {
        loop = pa_mainloop_new();
        context = pa_context_new(pa_mainloop_get_api(loop), "test_pulseserver");
        QVERIFY(pa_context_connect(context, address.constData(), PA_CONTEXT_NOAUTOSPAWN, nullptr) >=
                0);
        // A failed or closed context ends the wait too, so the comparison below reports its state
        // rather than a timeout.
        QVERIFY(runUntil([this] {
            return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) ||
                   pa_context_get_state(context) == PA_CONTEXT_READY;
        }));
        QCOMPARE(pa_context_get_state(context), PA_CONTEXT_READY);
    }

    void cleanup()
    {
        // The context works through the loop's API, so it is released before the loop is freed.
        if (context) {
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        if (loop)
            pa_mainloop_free(loop);
        context = nullptr;
        loop = nullptr;
    }

    void theCallerGetsEmptyNamesWhereTheServerHasNone()
    {
        Answer answer;
        pa_operation* operation = pa_context_get_server_info(context, onInfo, &answer);
        QVERIFY(operation);
        QVERIFY(runUntil([&] { return answer.calls > 0; }));
        QCOMPARE(pa_operation_get_state(operation), PA_OPERATION_DONE);
        pa_operation_unref(operation);
        QCOMPARE(answer.calls, 1);
        QVERIFY(answer.namesGiven);
    }

    // Nothing of the call is left behind (LeakSanitizer tells at exit), and
    // the caller is not called.
    void aCallCancelledByADisconnectEnds()
    {
        Answer answer;
        pa_operation* operation = pa_context_get_server_info(context, onInfo, &answer);
        QVERIFY(operation);
        // The loop has not turned since the request, so no reply can have reached onInfo yet and
        // the operation is still running when the disconnect cancels it.
        pa_context_disconnect(context);
        QCOMPARE(pa_operation_get_state(operation), PA_OPERATION_CANCELLED);
        pa_operation_unref(operation);
        QCOMPARE(answer.calls, 0);
    }

    void aServerWithoutDevicesIsIncomplete()
    {
        QCOMPARE(askPulseServer(std::chrono::seconds(10)), PulseServer::Incomplete);
    }
};

ORFELIK_TEST_MAIN(PulseServerTest)
#include "test_pulseserver.moc"
