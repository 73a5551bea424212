#pragma once

#include "media/AudioDevice.h"

#include <QMetaObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The one fake sound device of the tests, the benchmarks and the fuzzers. A
// playback takes no time: it ends on the next turn of the event loop (at once
// with setInstantPlayback, after the sound's own length with
// setRealTimePlayback). A capture delivers the frames set with
// setCaptureFrames (or setCaptureFill), all at its start.
class FakeAudioDevice : public AudioDevice {
public:
    struct Playback {
        std::shared_ptr<const SoundData> sound;
        qint64 from = 0;
    };

    // Runs as each playback starts.
    std::function<void()> onPlay;

    void setInstantPlayback(bool instant) { instant_ = instant; }
    // A playback that lasts as long as its sound, as on a real device: it
    // ends by a timer, however the event loop turns meanwhile.
    void setRealTimePlayback(bool realTime) { realTime_ = realTime; }
    // A device that never says a playback has ended.
    void setEndlessPlayback(bool endless) { endless_ = endless; }
    // Off, the device keeps neither the sounds played nor the holds, only
    // their count: a benchmark's figures are then the program's alone.
    void setKeepHistory(bool keep) { keepHistory_ = keep; }
    void setCaptureFrames(std::vector<float> samples) { script_ = std::move(samples); }
    // A capture delivers `frames` frames of `sample`, in whatever channels
    // it was started with.
    void setCaptureFill(qint64 frames, float sample)
    {
        fillFrames_ = frames;
        fillSample_ = sample;
    }
    // A device with no output: every playback ends at once, unheard.
    void setOutputMissing(bool missing) { outputMissing_ = missing; }

    int playCount() const { return plays_; }
    // Forgets the sounds played so far (the fake keeps every one otherwise).
    void clearPlaybacks()
    {
        playbacks_.clear();
        plays_ = 0;
    }
    const std::vector<Playback>& playbacks() const { return playbacks_; }
    int captureCount() const { return captures_; }
    bool capturing() const { return capturing_; }
    int captureRate() const { return captureRate_; }
    int captureChannels() const { return captureChannels_; }

    void play(std::shared_ptr<const SoundData> sound, qint64 from) override
    {
        if (onPlay)
            onPlay();
        const qint64 end = sound->frames();
        ++plays_;
        if (keepHistory_)
            playbacks_.push_back({sound, from});
        current_ = std::move(sound);
        frame_ = from;
        finished_ = false;
        const quint64 generation = ++generation_;
        if (endless_)
            return;
        if (instant_ || outputMissing_) {
            finish(end);
            return;
        }
        if (realTime_) {
            QTimer::singleShot(current_->milliseconds(end - from), this, [this, generation, end] {
                if (generation == generation_ && !finished_)
                    finish(end);
            });
            return;
        }
        QMetaObject::invokeMethod(
            this,
            [this, generation, end] {
                if (generation == generation_ && !finished_)
                    finish(end);
            },
            Qt::QueuedConnection);
    }
    void stopPlayback() override
    {
        ++generation_;
        current_.reset();
        finished_ = true;
    }
    bool playbackFinished() const override { return finished_; }
    bool outputMissing() const override { return outputMissing_; }
    qint64 playbackFrame() const override { return frame_; }

    // Whether a capture stream is open, prepared or capturing, and how many
    // times one was opened.
    bool captureOpen() const { return captureOpen_; }
    int captureOpens() const { return captureOpens_; }

    void prepareCapture(int sampleRate, int channels) override
    {
        if (captureOpen_ && sampleRate == captureRate_ && channels == captureChannels_)
            return;
        ++captureOpens_;
        captureOpen_ = true;
        captureRate_ = sampleRate;
        captureChannels_ = channels;
    }
    void startCapture(int sampleRate, int channels) override
    {
        prepareCapture(sampleRate, channels);
        ++captures_;
        capturing_ = true;
        captured_ = fillFrames_ > 0
                        ? std::vector<float>(std::size_t(fillFrames_) * channels, fillSample_)
                        : script_;
    }
    std::vector<float> takeCaptured() override { return std::exchange(captured_, {}); }
    void stopCapture() override
    {
        capturing_ = false;
        captureOpen_ = false;
    }

private:
    void finish(qint64 end)
    {
        frame_ = end;
        finished_ = true;
        current_.reset();
        emit playbackEnded();
    }

    bool instant_ = false;
    bool realTime_ = false;
    bool endless_ = false;
    bool keepHistory_ = true;
    bool outputMissing_ = false;
    std::vector<float> script_;
    qint64 fillFrames_ = 0;
    float fillSample_ = 0;
    std::vector<Playback> playbacks_;
    int plays_ = 0;
    std::shared_ptr<const SoundData> current_;
    qint64 frame_ = 0;
    bool finished_ = true;
    quint64 generation_ = 0;
    int captures_ = 0;
    bool capturing_ = false;
    bool captureOpen_ = false;
    int captureOpens_ = 0;
    int captureRate_ = 0;
    int captureChannels_ = 0;
    std::vector<float> captured_;
};
