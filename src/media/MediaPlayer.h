#pragma once

#include "media/Sound.h"

#include <QObject>
#include <QString>
#include <memory>

class AudioDevice;

// The program's media player: one sound file at a time, played on and
// recorded from an audio device. Positions and lengths are in milliseconds.
// Playing, recording and saving with nothing open fail with "No MCI device open".
class MediaPlayer : public QObject {
    Q_OBJECT
public:
    explicit MediaPlayer(AudioDevice& device, QObject* parent = nullptr);
    ~MediaPlayer() override;

    // The file the next open and save use; a relative name is taken against
    // the working folder at the time of that call.
    QString fileName() const { return fileName_; }
    void setFileName(const QString& fileName) { fileName_ = fileName; }

    // Closes what is open, then loads fileName(); throws the load's Error.
    void open();
    // Stops playing and recording and lets the sound go.
    void close();
    bool isOpen() const { return sound_ != nullptr; }

    // Plays from the position, from the start when the position is at the end.
    // With `wait`, returns once the rest has been heard, handling no user input
    // meanwhile but still painting; at the latest playMarginMs after the
    // rest's length, whatever the device says.
    void play(bool wait);
    static constexpr qint64 playMarginMs = 2000;
    // Records from the position, replacing what follows it, until seekToStart
    // or close. Recording again while recording goes on as before.
    void record();
    // Ends recording (with the data already captured) and playback; position 0.
    void seekToStart();
    // Writes the whole sound to fileName() in its own format, atomically.
    void save();

    qint64 position() const;
    qint64 length() const;

private:
    void requireOpen() const;
    qint64 currentFrame() const;
    // Moves the frames the device has captured into the sound.
    void collectCaptured() const;

    AudioDevice& device_;
    QString fileName_;
    // Shared with the device while it plays; copied before a change then, so
    // that the device's audio thread never sees the samples move. Mutable
    // because reading the length brings in what the device has captured.
    mutable std::shared_ptr<Sound> sound_;
    qint64 frame_ = 0;
    bool playing_ = false;
    bool recording_ = false;
};
