/*
 * Plays and records through SoundPlayer on SdlAudio with a driver name SDL does not know, checking
 * that playback lands at the sound's end and recording adds nothing.
 */
#include "TestMain.h"

#include "media/SdlAudio.h"
#include "media/SoundPlayer.h"
#include "support/SoundFiles.h"

#include <QTemporaryDir>

// The SDL back end where SDL has no sound device at all.
class SdlNoDeviceTest : public QObject {
    Q_OBJECT
private slots:
    // SDL reads this variable when its audio starts, so it is set before the test makes an
    // SdlAudioSystem.
    void initTestCase() { qputenv("SDL_AUDIODRIVER", "no-such-driver"); }

    void playEndsAtOnceAndRecordingRecordsNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("слово.wav");
        SoundFiles::write(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050,
                          SoundFiles::sine(220500, 1, 0.02, 0.5f));
        SdlAudioSystem sdl;
        SdlAudio device(sdl);
        SoundPlayer player(device);
        player.setFileName(path);
        player.open();
        player.play(true);
        // 220500 frames at 22050 Hz last 10 s, so the end is at 10000 ms.
        QCOMPARE(player.position(), 10000);
        player.play(false);
        QVERIFY(device.playbackFinished());
        player.record();
        QTest::qWait(100);
        player.seekToStart();
        QCOMPARE(player.length(), 10000);
    }
};

ORFELIK_TEST_MAIN(SdlNoDeviceTest)
#include "test_sdlnodevice.moc"
