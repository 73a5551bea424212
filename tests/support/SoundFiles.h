#pragma once

#include <QFile>
#include <QString>
#include <algorithm>
#include <cmath>
#include <sndfile.h>
#include <stdexcept>
#include <vector>

// Sound fixtures for tests, written and read with libsndfile itself.
namespace SoundFiles {

inline std::vector<float> sine(qint64 frames, int channels, double cyclesPerFrame, float peak)
{
    std::vector<float> samples;
    samples.reserve(std::size_t(frames) * channels);
    for (qint64 i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples.push_back(float(peak * std::sin(2 * M_PI * cyclesPerFrame * (i + 7 * c))));
    return samples;
}

// A take as a microphone gives it, mono: room noise at `room` (its RMS), a
// word of `word` seconds after `before` seconds, then `after` seconds of the
// room again. The word is a 220 Hz voice with its second harmonic, fading in
// and out over 20 ms (unless cut by the end), peaking near `peak`; louder
// than full scale it is clipped, as a microphone's converter clips it.
inline std::vector<float> take(int rate, double before, double word, double after, float peak,
                               float room)
{
    const auto lead = qint64(before * rate), length = qint64(word * rate);
    const auto frames = lead + length + qint64(after * rate);
    const double fade = 0.020 * rate;
    std::vector<float> samples(static_cast<std::size_t>(frames));
    quint32 noise = 12345;
    for (qint64 i = 0; i < frames; ++i) {
        noise = noise * 1664525u + 1013904223u;
        // Uniform in [-1, 1) has an RMS of 1/sqrt(3).
        double sample = room * std::sqrt(3.0) * (double(noise) / 2147483648.0 - 1.0);
        const qint64 at = i - lead;
        if (at >= 0 && at < length) {
            const double t = double(at) / rate;
            const double rise = std::min(1.0, at / fade);
            const double fall = after > 0 ? std::min(1.0, (length - at) / fade) : 1.0;
            sample += peak / 1.3 * rise * fall *
                      (std::sin(2 * M_PI * 220 * t) + 0.5 * std::sin(2 * M_PI * 440 * t));
        }
        samples[std::size_t(i)] = float(std::clamp(sample, -1.0, 1.0));
    }
    return samples;
}

// `chunk` written `times` over, one chunk at a time: a long sound without
// the memory of one buffer that holds it all.
inline void writeRepeated(const QString& path, int format, int channels, int sampleRate,
                          const std::vector<float>& chunk, int times)
{
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = sampleRate;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        throw std::runtime_error(sf_strerror(nullptr));
    for (int i = 0; i < times; ++i)
        sf_writef_float(file, chunk.data(), sf_count_t(chunk.size() / channels));
    sf_close(file);
}

inline void write(const QString& path, int format, int channels, int sampleRate,
                  const std::vector<float>& samples)
{
    writeRepeated(path, format, channels, sampleRate, samples, 1);
}

struct Contents {
    SF_INFO info{};
    std::vector<float> samples;
};

inline Contents read(const QString& path)
{
    Contents contents;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &contents.info);
    if (!file)
        throw std::runtime_error(sf_strerror(nullptr));
    contents.samples.resize(std::size_t(contents.info.frames) * contents.info.channels);
    contents.samples.resize(
        std::size_t(sf_readf_float(file, contents.samples.data(), contents.info.frames)) *
        contents.info.channels);
    sf_close(file);
    return contents;
}

inline float largestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    float largest = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

} // namespace SoundFiles
