#pragma once

#include "media/SoundData.h"

#include <QObject>
#include <memory>
#include <vector>

// The sound hardware as the media player sees it: one playback stream and one
// capture stream. All calls come from the GUI thread.
class AudioDevice : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~AudioDevice() override;

    // Plays `sound` from frame `from`, replacing any playback. The device
    // keeps the sound alive until the playback ends or is stopped.
    virtual void play(std::shared_ptr<const SoundData> sound, qint64 from) = 0;
    virtual void stopPlayback() = 0;
    // True when nothing plays: ended, stopped, or never started.
    virtual bool playbackFinished() const = 0;
    // The frame of the sound the playback has reached; at the end once finished.
    virtual qint64 playbackFrame() const = 0;
    // True when the last play found no output to play on (no sound server
    // with an output, no sound card): the sound ended at once, unheard.
    virtual bool outputMissing() const { return false; }

    // True while the playback stream is open. It stays open for a moment
    // after a playback, and is then let go, so that a program waiting for
    // its user (an answer in a dictation, as much as an idle one) holds no
    // stream on the sound server.
    virtual bool outputOpen() const { return !playbackFinished(); }

    // Opens the capture stream ahead of a startCapture in the same format, so
    // that the capture then keeps what arrives from its call on. Nothing is
    // kept before it. A device whose capture opens at once needs nothing.
    virtual void prepareCapture(int /*sampleRate*/, int /*channels*/) {}
    // Starts capturing interleaved float frames at this rate and channel count.
    virtual void startCapture(int sampleRate, int channels) = 0;
    // Hands over the samples captured since the last call.
    virtual std::vector<float> takeCaptured() = 0;
    // Ends the capture once the data already captured has arrived; that data
    // stays for takeCaptured. Closes a prepared capture stream too.
    virtual void stopCapture() = 0;

signals:
    // Emitted in the GUI thread when a playback has reached its end. It may
    // arrive late, after another playback has started: check playbackFinished.
    void playbackEnded();
};
