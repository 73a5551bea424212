#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

// A sound in memory: interleaved float samples with the channel count, the
// sample rate and the libsndfile format (SF_INFO.format) of the file it came
// from, so that saving writes it back the way it was.
class Sound {
public:
    Sound() = default;
    Sound(int channels, int sampleRate, int format, std::vector<float> samples = {});

    // Reads a whole sound file; Error "Cannot open sound file NAME: CAUSE".
    static Sound load(const QString& path);
    // Replaces the file atomically in the sound's own format; on failure the
    // old file stays as it was and Error "Cannot save sound file NAME: CAUSE".
    void save(const QString& path) const;

    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    int format() const { return format_; }
    qint64 frames() const { return channels_ ? qint64(samples_.size()) / channels_ : 0; }
    qint64 milliseconds(qint64 frames) const;

    const std::vector<float>& samples() const { return samples_; }
    // Drops every frame from `frame` on.
    void truncate(qint64 frame);
    // Appends interleaved samples; a trailing partial frame is dropped.
    void append(const std::vector<float>& samples);

private:
    int channels_ = 0;
    int sampleRate_ = 0;
    int format_ = 0;
    std::vector<float> samples_;
};
