/*
 * Holds one loaded sound and a position in it, and passes samples between the sound and the
 * device. The position is the sound's end while recording, the device's frame once a playback has
 * started, and frame_ otherwise. Captured samples wait in the device until collectCaptured appends
 * them to the sound, so the calls that need them run it first.
 */
#include "media/MediaPlayer.h"

#include "media/AudioDevice.h"
#include "store/Error.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

MediaPlayer::MediaPlayer(AudioDevice& device, QObject* parent) : QObject(parent), device_(device) {}

MediaPlayer::~MediaPlayer()
{
    close();
}

void MediaPlayer::open()
{
    close();
    // The old sound is already gone here, so a load that throws leaves the player closed.
    sound_ = std::make_shared<Sound>(Sound::load(fileName_));
    frame_ = 0;
}

void MediaPlayer::close()
{
    if (!sound_)
        return;
    if (recording_) {
        device_.stopCapture();
        device_.takeCaptured();
    }
    device_.stopPlayback();
    sound_.reset();
    frame_ = 0;
    playing_ = false;
    recording_ = false;
}

void MediaPlayer::play(bool wait)
{
    requireOpen();
    collectCaptured();
    qint64 from = currentFrame();
    if (from >= sound_->frames())
        from = 0;
    device_.play(sound_, from);
    playing_ = true;
    if (!wait)
        return;

    // A device that never says it has finished holds the program no longer
    // than the sound lasts, and a little time to start.
    const QDeadlineTimer deadline(sound_->milliseconds(sound_->frames() - from) + playMarginMs);
    // Handlers that run meanwhile may close or even destroy this player;
    // from here on only the device is used.
    AudioDevice& device = device_;
    QEventLoop loop;
    connect(&device, &AudioDevice::playbackEnded, &loop, &QEventLoop::quit);
    // In case a device goes quiet without saying so.
    QTimer check;
    connect(&check, &QTimer::timeout, &loop, [&] {
        if (device.playbackFinished() || deadline.hasExpired())
            loop.quit();
    });
    check.start(100);
    // Checked again after every wake-up, since a late playbackEnded from an earlier playback also
    // quits the loop.
    while (!device.playbackFinished() && !deadline.hasExpired())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void MediaPlayer::record()
{
    requireOpen();
    if (recording_) {
        collectCaptured();
        return;
    }
    // Read before playing_ is cleared: afterwards currentFrame would return frame_, not the point
    // the playback reached. At frame 400 of 1000, the last 600 are cut and the capture follows
    // frame 400.
    const qint64 from = currentFrame();
    device_.stopPlayback();
    playing_ = false;
    if (from < sound_->frames()) {
        if (sound_.use_count() > 1)
            sound_ = std::make_shared<Sound>(*sound_);
        sound_->truncate(from);
    }
    device_.startCapture(sound_->sampleRate(), sound_->channels());
    recording_ = true;
}

void MediaPlayer::seekToStart()
{
    if (!sound_)
        return;
    if (recording_) {
        // The order matters: stopping lets the last data arrive, and collectCaptured does nothing
        // once recording_ is false.
        device_.stopCapture();
        collectCaptured();
        recording_ = false;
    }
    device_.stopPlayback();
    playing_ = false;
    frame_ = 0;
}

void MediaPlayer::save()
{
    requireOpen();
    collectCaptured();
    sound_->save(fileName_);
}

qint64 MediaPlayer::position() const
{
    if (!sound_)
        return 0;
    if (recording_)
        return length();
    return sound_->milliseconds(currentFrame());
}

qint64 MediaPlayer::length() const
{
    if (!sound_)
        return 0;
    collectCaptured();
    return sound_->milliseconds(sound_->frames());
}

void MediaPlayer::requireOpen() const
{
    if (!sound_)
        throw Error("No MCI device open");
}

qint64 MediaPlayer::currentFrame() const
{
    if (recording_)
        return sound_->frames();
    // playing_ stays true after a playback ends by itself, so the device still gives the position
    // then.
    const qint64 frame = playing_ ? device_.playbackFrame() : frame_;
    return std::clamp<qint64>(frame, 0, sound_->frames());
}

void MediaPlayer::collectCaptured() const
{
    if (!recording_)
        return;
    std::vector<float> captured = device_.takeCaptured();
    if (captured.empty())
        return;
    if (sound_.use_count() > 1)
        sound_ = std::make_shared<Sound>(*sound_);
    sound_->append(captured);
}
