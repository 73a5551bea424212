#include "TestMain.h"

#include "media/SdlAudio.h"
#include "media/SoundPlayer.h"
#include "support/SoundFiles.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <SDL.h>

// The SDL back end on SDL's file-backed "disk" driver, which paces itself like
// hardware, writes what it plays to SDL_DISKAUDIOFILE and captures from
// SDL_DISKAUDIOFILEIN, both raw samples in the device's format. The device is
// opened in one fixed format: 32-bit float, stereo, 48000 Hz.
class SdlAudioTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QFile in(dir_.filePath("in.raw"));
        QVERIFY(in.open(QIODevice::WriteOnly));
        const std::vector<float> quarter(11025, 0.25f);
        in.write(reinterpret_cast<const char*>(quarter.data()), qint64(quarter.size() * 4));
        in.close();
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(dir_.filePath("out.raw")));
        qputenv("SDL_DISKAUDIOFILEIN", QFile::encodeName(dir_.filePath("in.raw")));
    }
    void init() { sdl_.emplace(); }
    void cleanup() { sdl_.reset(); }

    // SDL's audio is set up when the first stream opens, once for all the
    // devices that share it, and shut down with the system, after them.
    void setUpAtTheFirstStreamAndShutDownAfterTheDevices()
    {
        QVERIFY(!SDL_WasInit(SDL_INIT_AUDIO));
        {
            SdlAudio first(*sdl_);
            SdlAudio second(*sdl_);
            QVERIFY(!SDL_WasInit(SDL_INIT_AUDIO));
            first.prepareCapture(22050, 1);
            QVERIFY(SDL_WasInit(SDL_INIT_AUDIO));
            second.prepareCapture(22050, 1);
        }
        QVERIFY(SDL_WasInit(SDL_INIT_AUDIO));
        sdl_.reset();
        QVERIFY(!SDL_WasInit(SDL_INIT_AUDIO));
    }

    void playWithWaitLastsTheSound()
    {
        const QString path = dir_.filePath("тон.wav");
        SoundFiles::write(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050,
                          SoundFiles::sine(11025, 1, 0.02, 0.5f));
        SdlAudio device(*sdl_);
        SoundPlayer player(device);
        player.setFileName(path);
        player.open();
        QElapsedTimer clock;
        clock.start();
        player.play(true);
        QVERIFY2(clock.elapsed() >= 400, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(device.playbackFinished());
        QCOMPARE(player.position(), 500);
        player.close();

        QFile out(dir_.filePath("out.raw"));
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QByteArray bytes = out.readAll();
        QVERIFY2(bytes.size() >= 11025 * 4, qPrintable(QString::number(bytes.size())));
        const auto* samples = reinterpret_cast<const float*>(bytes.constData());
        float peak = 0;
        for (qsizetype i = 0; i < bytes.size() / 4; ++i)
            peak = std::max(peak, std::abs(samples[i]));
        QVERIFY2(peak > 0.45f && peak < 0.55f, qPrintable(QString::number(peak)));
    }

    // Every frame of a sound is heard, whatever its rate: its whole length,
    // converted to the device's 48000 Hz, is in what the device played.
    void theWholeSoundIsPlayed_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addRow("11025 Hz") << 11025 << 1;
        QTest::addRow("22050 Hz") << 22050 << 1;
        QTest::addRow("44100 Hz stereo") << 44100 << 2;
        QTest::addRow("48000 Hz") << 48000 << 1;
    }
    void theWholeSoundIsPlayed()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        const QString path = dir_.filePath("целиком.wav");
        const qint64 frames = rate * 4 / 10;
        SoundFiles::write(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, channels, rate,
                          SoundFiles::sine(frames, channels, 440.0 / rate, 0.5f));
        {
            SdlAudio device(*sdl_);
            SoundPlayer player(device);
            player.setFileName(path);
            player.open();
            player.play(true);
        }
        QFile out(dir_.filePath("out.raw"));
        QVERIFY(out.open(QIODevice::ReadOnly));
        const QByteArray bytes = out.readAll();
        const auto* samples = reinterpret_cast<const float*>(bytes.constData());
        const qsizetype outFrames = bytes.size() / 8;
        qsizetype first = -1, last = -1;
        for (qsizetype i = 0; i < outFrames; ++i) {
            if (std::abs(samples[2 * i]) > 0.05f) {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        QVERIFY(first >= 0);
        // 0.4 s at 48000 Hz, give or take a millisecond for where the tone
        // first and last rises above the threshold.
        const qsizetype heard = last - first + 1;
        QVERIFY2(std::abs(heard - 19200) <= 48, qPrintable(QString::number(heard)));
    }

    // The output stays open from one sound to the next, whatever their
    // formats, and is let go once nothing has played for the idle delay.
    void outputStaysOpenBetweenPlaysAndClosesWhenIdle()
    {
        const QString slow = dir_.filePath("медленно.wav");
        SoundFiles::write(slow, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 11025,
                          SoundFiles::sine(1103, 1, 0.02, 0.5f));
        const QString fast = dir_.filePath("быстро.wav");
        SoundFiles::write(fast, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000,
                          SoundFiles::sine(4800, 2, 0.02, 0.5f));
        SdlAudio device(*sdl_);
        device.setIdleDelay(std::chrono::hours(1));
        SoundPlayer player(device);
        QVERIFY(!device.outputOpen());

        for (const QString& path : {slow, fast, slow}) {
            player.setFileName(path);
            player.open();
            player.play(true);
            QCOMPARE(player.position(), player.length());
            QVERIFY(device.outputOpen());
            // The wait may see the end before the device's own notice of it
            // has been handled; the idle countdown starts with that notice.
            QTRY_VERIFY(device.outputClosing());
        }
        // Once played, the sound is the player's alone.
        player.close();
        QVERIFY(device.outputOpen());

        device.setIdleDelay(std::chrono::milliseconds(0));
        player.setFileName(fast);
        player.open();
        player.play(true);
        QTRY_VERIFY(device.outputClosing());
        QTRY_VERIFY(!device.outputOpen());
        QVERIFY(!device.outputClosing());
        QVERIFY(device.playbackFinished());

        // A sound after the idle closing opens the output again.
        player.play(true);
        QCOMPARE(player.position(), player.length());
        QTRY_VERIFY(!device.outputOpen());
    }

    // Left to itself the output goes a moment after the sound has ended, so
    // that nothing is held while the program waits for its user.
    void outputGoesSoonAfterTheSound()
    {
        const QString path = dir_.filePath("коротко.wav");
        SoundFiles::write(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050,
                          SoundFiles::sine(2205, 1, 0.02, 0.5f));
        SdlAudio device(*sdl_);
        SoundPlayer player(device);
        player.setFileName(path);
        player.open();
        player.play(true);
        QTRY_VERIFY(device.outputClosing());
        QTRY_VERIFY(!device.outputOpen());
    }

    // Once a playback has ended the device keeps nothing of the sound.
    void theDeviceLetsAPlayedSoundGo()
    {
        const QString path = dir_.filePath("отпусти.wav");
        SoundFiles::write(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000,
                          SoundFiles::sine(2400, 2, 0.02, 0.5f));
        SdlAudio device(*sdl_);
        device.setIdleDelay(std::chrono::hours(1));
        auto sound = std::make_shared<const SoundData>(SoundData::load(path));
        const std::weak_ptr<const SoundData> played = sound;
        QEventLoop loop;
        connect(&device, &AudioDevice::playbackEnded, &loop, &QEventLoop::quit);
        device.play(std::move(sound), 0);
        while (!device.playbackFinished())
            loop.exec();
        QVERIFY(device.outputOpen());
        QTRY_VERIFY(played.expired());
    }

    void recordingAppendsCapturedFrames()
    {
        const QString path = dir_.filePath("Nado.wav");
        SoundFiles::write(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050,
                          std::vector<float>(4410, 0.f));
        SdlAudio device(*sdl_);
        SoundPlayer player(device);
        player.setFileName(path);
        player.open();
        player.play(true);
        player.record();
        QTRY_VERIFY_WITH_TIMEOUT(player.length() >= 500, 10000);
        player.seekToStart();
        const qint64 length = player.length();
        QTest::qWait(200);
        QCOMPARE(player.length(), length);
        player.save();

        const SoundFiles::Contents saved = SoundFiles::read(path);
        QCOMPARE(saved.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        QVERIFY(saved.info.frames >= 4410 + 6615);
        // The input file first, then the driver's silence once it has run out.
        for (std::size_t i = 4410; i < 4410 + 4096; ++i)
            QCOMPARE(saved.samples[i], 0.25f);
    }

    void preparedCaptureKeepsOnlyFromTheStart()
    {
        SdlAudio device(*sdl_);
        device.prepareCapture(22050, 1);
        // The stream runs meanwhile and its samples are dropped.
        QTest::qWait(300);
        QVERIFY(device.takeCaptured().empty());
        device.startCapture(22050, 1);
        QTest::qWait(500);
        device.stopCapture();
        const std::vector<float> captured = device.takeCaptured();
        // The input file went on while the stream was prepared: only its end
        // is in the take, followed by the driver's silence.
        const auto quarters = std::count(captured.begin(), captured.end(), 0.25f);
        QVERIFY2(quarters > 0 && quarters < 11025 - 2205, qPrintable(QString::number(quarters)));
        QVERIFY(captured.size() > std::size_t(quarters));
        QCOMPARE(captured.front(), 0.25f);
        QVERIFY(device.takeCaptured().empty());
    }

private:
    QTemporaryDir dir_;
    // Each test sets SDL up afresh and shuts it down at its end.
    std::optional<SdlAudioSystem> sdl_;
};

ORFELIK_TEST_MAIN(SdlAudioTest)
#include "test_sdlaudio.moc"
