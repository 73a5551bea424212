#pragma once

#include "media/AudioDevice.h"
#include "media/SoundData.h"
#include "media/TakeCheck.h"

#include <QObject>
#include <QString>
#include <memory>

// The program's media player: one sound file at a time, played on and
// recorded from an audio device. Positions and lengths are in milliseconds.
// Playing, recording and saving with nothing open fail with "No MCI device open".
class SoundPlayer : public QObject {
    Q_OBJECT
public:
    explicit SoundPlayer(AudioDevice& device, QObject* parent = nullptr);
    ~SoundPlayer() override;

    // The file the next open and save use; a relative name is taken against
    // the working folder at the time of that call.
    QString fileName() const { return fileName_; }
    void setFileName(const QString& fileName) { fileName_ = fileName; }

    // Closes what is open, then loads fileName(); throws the load's Failure.
    void open();
    // Lets the samples of a sound that nothing plays and that has not been
    // recorded into go, keeping it open with its length and position: a long
    // sound need not stay in memory after it has been heard. Playing,
    // recording or saving it later reads the file again.
    void unload();
    bool loaded() const { return sound_ && !unloaded_; }
    // Stops playing and recording and lets the sound go.
    void close();
    bool isOpen() const { return sound_ != nullptr; }
    bool isRecording() const { return recording_; }

    // Plays from the position, from the start when the position is at the end.
    // With `wait`, returns once the rest has been heard, handling no user input
    // meanwhile but still painting; at the latest playMarginMs after the
    // rest's length, whatever the device says.
    void play(bool wait);
    // Opens the device's capture in the sound's format, so that a record()
    // keeps what the microphone hears from its very call. Nothing is kept
    // before it; endRecording or close lets the capture go again.
    void prepareRecording();
    static constexpr qint64 playMarginMs = 2000;
    // Records from the position, replacing what follows it, until seekToStart
    // or close. Recording again while recording goes on as before.
    void record();
    // Ends a recording as seekToStart does, without touching the playback,
    // and lets a prepared capture go.
    void endRecording();
    // Ends recording (with the data already captured) and playback; position 0.
    void seekToStart();
    // Whether the recording that ended last got nothing from the device: no
    // sample at all, or only digital silence, as from a missing microphone or
    // a sound server that has gone.
    bool recordedNothing() const { return recordedNothing_; }
    // What is wrong with the recording that ended last, if anything.
    TakeFault takeFault() const { return takeFault_; }
    // The largest magnitude among the samples recorded since the last call,
    // 0 to 1; brings in what the device has captured.
    float takePeak();
    // Writes the whole sound to fileName() in its own format, atomically.
    void save();

    // Whether the last play had no output to play on, so nothing was heard.
    bool outputMissing() const { return device_.outputMissing(); }

    qint64 position() const;
    qint64 length() const;

private:
    void requireOpen() const;
    // Reads the file again after unload; throws the load's Failure.
    void reload();
    qint64 frames() const { return unloaded_ ? unloadedFrames_ : sound_->frames(); }
    qint64 currentFrame() const;
    // Moves the frames the device has captured into the sound.
    void collectCaptured() const;

    AudioDevice& device_;
    QString fileName_;
    // Shared with the device while it plays; copied before a change then, so
    // that the device's audio thread never sees the samples move. Mutable
    // because reading the length brings in what the device has captured.
    mutable std::shared_ptr<SoundData> sound_;
    qint64 frame_ = 0;
    bool playing_ = false;
    bool recording_ = false;
    // Where the sound was loaded from, and whether anything changed it since.
    QString loadedFrom_;
    bool changed_ = false;
    bool unloaded_ = false;
    qint64 unloadedFrames_ = 0;
    bool captureReady_ = false;
    qint64 recordedFrom_ = 0;
    bool recordedNothing_ = false;
    TakeFault takeFault_ = TakeFault::None;
    mutable float peak_ = 0;
};
