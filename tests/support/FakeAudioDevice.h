#pragma once

#include "media/AudioDevice.h"

#include <QMetaObject>
#include <utility>
#include <vector>

// A scripted audio device for tests. A playback takes no time: it ends on the
// next turn of the event loop (at once with setInstantPlayback). A capture
// delivers the frames set with setCaptureFrames, all at its start.
class FakeAudioDevice : public AudioDevice {
public:
    struct Playback {
        std::shared_ptr<const SoundData> sound;
        qint64 from = 0;
    };

    void setInstantPlayback(bool instant) { instant_ = instant; }
    // A device that never says a playback has ended.
    void setEndlessPlayback(bool endless) { endless_ = endless; }
    void setCaptureFrames(std::vector<float> samples) { script_ = std::move(samples); }

    int playCount() const { return int(playbacks_.size()); }
    // Forgets the sounds played so far (the fake keeps every one otherwise).
    void clearPlaybacks() { playbacks_.clear(); }
    const std::vector<Playback>& playbacks() const { return playbacks_; }
    int captureCount() const { return captures_; }
    bool capturing() const { return capturing_; }
    int captureRate() const { return captureRate_; }
    int captureChannels() const { return captureChannels_; }

    void play(std::shared_ptr<const SoundData> sound, qint64 from) override
    {
        const qint64 end = sound->frames();
        playbacks_.push_back({sound, from});
        current_ = std::move(sound);
        frame_ = from;
        finished_ = false;
        const quint64 generation = ++generation_;
        if (endless_)
            return;
        if (instant_) {
            finish(end);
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
    qint64 playbackFrame() const override { return frame_; }
    // The output is open while a playback runs or while it is held; the
    // fake lets it go at once when neither holds.
    void holdOutput(bool hold) override
    {
        held_ = hold;
        holds_.push_back(hold);
    }
    bool outputOpen() const override { return held_ || !finished_; }
    bool held() const { return held_; }
    // Every holdOutput call, in order.
    const std::vector<bool>& holds() const { return holds_; }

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
        captured_ = script_;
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
    bool endless_ = false;
    std::vector<float> script_;
    std::vector<Playback> playbacks_;
    std::shared_ptr<const SoundData> current_;
    qint64 frame_ = 0;
    bool finished_ = true;
    bool held_ = false;
    std::vector<bool> holds_;
    quint64 generation_ = 0;
    int captures_ = 0;
    bool capturing_ = false;
    bool captureOpen_ = false;
    int captureOpens_ = 0;
    int captureRate_ = 0;
    int captureChannels_ = 0;
    std::vector<float> captured_;
};
