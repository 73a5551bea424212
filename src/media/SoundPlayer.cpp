/*
 * Keeps one sound in memory and moves its frames to and from an audio device, turning frame counts
 * into milliseconds for callers. Captured samples wait in the device until collectCaptured appends
 * them, which the length, peak, play and save calls trigger, so even const readers can grow the
 * sound. An unloaded sound keeps its format, length and position but no samples, and reload must
 * run before anything needs them.
 */
#include "media/SoundPlayer.h"

#include "media/AudioDevice.h"
#include "media/TakeCheck.h"
#include "store/Failure.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

SoundPlayer::SoundPlayer(AudioDevice& device, QObject* parent) : QObject(parent), device_(device) {}

SoundPlayer::~SoundPlayer()
{
    close();
}

void SoundPlayer::open()
{
    close();
    sound_ = std::make_shared<SoundData>(SoundData::load(fileName_));
    // The absolute path lets reload find the same file after setFileName or a change of working
    // folder.
    loadedFrom_ = QFileInfo(fileName_).absoluteFilePath();
    frame_ = 0;
}

void SoundPlayer::unload()
{
    // A changed sound stays in memory, because reading the file again would lose the recording.
    if (!loaded() || changed_ || recording_ || (playing_ && !device_.playbackFinished()))
        return;
    // Position and length must be taken before the samples go: currentFrame asks the device only
    // while playing_ is set, and clamps to the present length.
    frame_ = currentFrame();
    playing_ = false;
    unloadedFrames_ = sound_->frames();
    sound_ =
        std::make_shared<SoundData>(sound_->channels(), sound_->sampleRate(), sound_->format());
    unloaded_ = true;
}

void SoundPlayer::reload()
{
    if (!unloaded_)
        return;
    // If the load throws, unloaded_ is still set, so the sound stays open and a later call tries
    // again.
    sound_ = std::make_shared<SoundData>(SoundData::load(loadedFrom_));
    unloaded_ = false;
    // The file may have become shorter since it was unloaded.
    frame_ = std::min(frame_, sound_->frames());
}

void SoundPlayer::close()
{
    if (!sound_)
        return;
    if (recording_ || captureReady_) {
        device_.stopCapture();
        device_.takeCaptured();
    }
    captureReady_ = false;
    device_.stopPlayback();
    sound_.reset();
    frame_ = 0;
    playing_ = false;
    recording_ = false;
    changed_ = false;
    unloaded_ = false;
}

void SoundPlayer::play(bool wait)
{
    requireOpen();
    reload();
    collectCaptured();
    qint64 from = currentFrame();
    // While recording, the position is the end, so playing then starts at frame 0.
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
    // Tested before the first exec too, since a playback that has already ended may send no more
    // signals. With 96000 frames left at 48 kHz the deadline is 2000 + 2000 = 4000 ms.
    while (!device.playbackFinished() && !deadline.hasExpired())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void SoundPlayer::prepareRecording()
{
    requireOpen();
    device_.prepareCapture(sound_->sampleRate(), sound_->channels());
    captureReady_ = true;
}

void SoundPlayer::record()
{
    requireOpen();
    reload();
    if (recording_) {
        collectCaptured();
        return;
    }
    // Taken before stopPlayback and before recording_ is set, as both change what currentFrame
    // reads.
    const qint64 from = currentFrame();
    // The take begins at this call: the capture first, then whatever it
    // takes to stop the playback.
    device_.startCapture(sound_->sampleRate(), sound_->channels());
    captureReady_ = false;
    device_.stopPlayback();
    playing_ = false;
    if (from < sound_->frames()) {
        // The device may still share these samples, so the cut is made on a copy.
        if (sound_.use_count() > 1)
            sound_ = std::make_shared<SoundData>(*sound_);
        sound_->truncate(from);
    }
    recording_ = true;
    changed_ = true;
    // Recording from frame 48000 of 100000 cuts the sound to 48000, and the take starts there; in
    // stereo that is sample 96000.
    recordedFrom_ = sound_->frames();
}

void SoundPlayer::endRecording()
{
    if (!sound_)
        return;
    if (recording_) {
        device_.stopCapture();
        // Must run while recording_ is still set, or collectCaptured returns at once and the last
        // samples are lost.
        collectCaptured();
        recording_ = false;
        const auto& samples = sound_->samples();
        // An empty take also counts as nothing, since all_of is true for an empty range.
        recordedNothing_ = std::all_of(samples.begin() + recordedFrom_ * sound_->channels(),
                                       samples.end(), [](float sample) { return sample == 0.0f; });
        takeFault_ =
            checkTake(samples.data() + recordedFrom_ * sound_->channels(),
                      sound_->frames() - recordedFrom_, sound_->channels(), sound_->sampleRate());
    } else if (captureReady_) {
        device_.stopCapture();
        device_.takeCaptured();
    }
    captureReady_ = false;
}

void SoundPlayer::seekToStart()
{
    if (!sound_)
        return;
    endRecording();
    device_.stopPlayback();
    playing_ = false;
    frame_ = 0;
}

void SoundPlayer::save()
{
    requireOpen();
    reload();
    collectCaptured();
    sound_->save(fileName_);
}

float SoundPlayer::takePeak()
{
    collectCaptured();
    return std::exchange(peak_, 0.0f);
}

qint64 SoundPlayer::position() const
{
    if (!sound_)
        return 0;
    if (recording_)
        return length();
    return sound_->milliseconds(currentFrame());
}

qint64 SoundPlayer::length() const
{
    if (!sound_)
        return 0;
    collectCaptured();
    return sound_->milliseconds(frames());
}

void SoundPlayer::requireOpen() const
{
    if (!sound_)
        throw Failure("No MCI device open");
}

qint64 SoundPlayer::currentFrame() const
{
    if (recording_)
        return sound_->frames();
    const qint64 frame = playing_ ? device_.playbackFrame() : frame_;
    // Uses frames(), not the sound's own count, which is 0 while unloaded.
    return std::clamp<qint64>(frame, 0, frames());
}

void SoundPlayer::collectCaptured() const
{
    if (!recording_)
        return;
    std::vector<float> captured = device_.takeCaptured();
    if (captured.empty())
        return;
    for (float sample : captured)
        peak_ = std::max(peak_, std::abs(sample));
    if (sound_.use_count() > 1)
        sound_ = std::make_shared<SoundData>(*sound_);
    sound_->append(captured);
}
