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
        std::shared_ptr<const Sound> sound;
        qint64 from = 0;
    };

    void setInstantPlayback(bool instant) { instant_ = instant; }
    // A device that never says a playback has ended.
    void setEndlessPlayback(bool endless) { endless_ = endless; }
    void setCaptureFrames(std::vector<float> samples) { script_ = std::move(samples); }

    int playCount() const { return int(playbacks_.size()); }
    const std::vector<Playback>& playbacks() const { return playbacks_; }
    int captureCount() const { return captures_; }
    bool capturing() const { return capturing_; }
    int captureRate() const { return captureRate_; }
    int captureChannels() const { return captureChannels_; }

    void play(std::shared_ptr<const Sound> sound, qint64 from) override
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

    void startCapture(int sampleRate, int channels) override
    {
        ++captures_;
        capturing_ = true;
        captureRate_ = sampleRate;
        captureChannels_ = channels;
        captured_ = script_;
    }
    std::vector<float> takeCaptured() override { return std::exchange(captured_, {}); }
    void stopCapture() override { capturing_ = false; }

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
    std::shared_ptr<const Sound> current_;
    qint64 frame_ = 0;
    bool finished_ = true;
    quint64 generation_ = 0;
    int captures_ = 0;
    bool capturing_ = false;
    int captureRate_ = 0;
    int captureChannels_ = 0;
    std::vector<float> captured_;
};
