#pragma once

#include <QFile>
#include <QString>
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
