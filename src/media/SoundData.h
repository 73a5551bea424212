#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

// A sound in memory: interleaved float samples with the channel count, the
// sample rate and the libsndfile format (SF_INFO.format) of the file it came
// from, so that saving writes it back the way it was.
class SoundData {
public:
    SoundData() = default;
    SoundData(int channels, int sampleRate, int format, std::vector<float> samples = {});

    // The bounds of what is taken for a sound. A ten-minute recording at
    // 48 kHz in stereo is 115 MB as 16-bit samples, 230 MB as floats, and 58 M
    // samples; a term's recording lasts seconds.
    static constexpr qint64 maxFileBytes = qint64(256) << 20;
    static constexpr std::size_t maxSamples = std::size_t(1) << 26;
    static constexpr int minSampleRate = 1000;
    static constexpr int maxSampleRate = 768000;

    // Reads a whole sound file; Failure "Cannot open sound file NAME: CAUSE",
    // also for anything but a regular file, a file over maxFileBytes or
    // maxSamples, and a sample rate outside minSampleRate..maxSampleRate.
    static SoundData load(const QString& path);
    // Replaces the file atomically in the sound's own format; on failure the
    // old file stays as it was and Failure "Cannot save sound file NAME: CAUSE".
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
    static SoundData read(const QString& path);

    int channels_ = 0;
    int sampleRate_ = 0;
    int format_ = 0;
    std::vector<float> samples_;
};
