#pragma once

#include "media/AudioDevice.h"

#include <QMetaObject>
#include <functional>

// A device on which every playback ends at once and nothing of it is kept;
// onPlay, when set, runs as each playback starts.
class InstantDevice : public AudioDevice {
public:
    std::function<void()> onPlay;

    void play(std::shared_ptr<const SoundData> sound, qint64) override
    {
        if (onPlay)
            onPlay();
        frame_ = sound->frames();
        QMetaObject::invokeMethod(
            this, [this] { emit playbackEnded(); }, Qt::QueuedConnection);
    }
    void stopPlayback() override {}
    bool playbackFinished() const override { return true; }
    qint64 playbackFrame() const override { return frame_; }
    void startCapture(int, int) override {}
    std::vector<float> takeCaptured() override { return {}; }
    void stopCapture() override {}

private:
    qint64 frame_ = 0;
};
