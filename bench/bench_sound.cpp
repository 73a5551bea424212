// Opening a word's sound: a 2-second 22050 Hz 16-bit mono WAV, through
// SoundData::load and through the media player on SDL's dummy driver, against
// the floor of reading the same file's bytes with QFile.
#include "media/SdlAudio.h"
#include "media/SoundData.h"
#include "media/SoundPlayer.h"
#include "support/Measure.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sndfile.h>
#include <vector>

namespace {

// medianMs answers in milliseconds; a median of 0.05 ms becomes 50.
double medianMicroseconds(int runs, const std::function<void()>& run)
{
    return medianMs(runs, run) * 1000;
}

} // namespace

int main(int argc, char** argv)
{
    // SDL reads this when its audio starts, so it must be set before SdlAudioSystem is built. No
    // sound card is then needed.
    qputenv("SDL_AUDIODRIVER", "dummy");
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath("слово.wav");
    {
        SF_INFO info{};
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        info.channels = 1;
        info.samplerate = 22050;
        SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
        // 44,100 samples at 22,050 a second make the two seconds. The wave, about 175 Hz, peaks at
        // 0.5, within the -1 to 1 that libsndfile scales to 16 bits.
        std::vector<float> samples(44100);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = float(0.5 * std::sin(i * 0.05));
        sf_writef_float(file, samples.data(), sf_count_t(samples.size()));
        // Closing completes the header and writes out what is buffered, so it must come before the
        // first timed read.
        sf_close(file);
    }

    constexpr int runs = 500;
    // Every timed step adds its result here and the exit code depends on the sum, so the compiler
    // cannot drop the work. A sum of zero, when nothing was read, ends the program with 1.
    qint64 sink = 0;
    const double floor = medianMicroseconds(runs, [&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        sink += file.readAll().size();
    });
    const double load = medianMicroseconds(runs, [&] { sink += SoundData::load(path).frames(); });
    SdlAudioSystem sdl;
    // Each object is built on the one before and destroyed in reverse order, so the player goes
    // before its device and the device before the SDL system.
    SdlAudio device(sdl);
    SoundPlayer player(device);
    player.setFileName(path);
    // The same player opens the same file 500 times; the file name is set once, outside the timer.
    const double open = medianMicroseconds(runs, [&] {
        player.open();
        sink += player.length();
    });

    std::printf("2 s, 22050 Hz, 16-bit mono WAV; median of %d runs\n", runs);
    std::printf("%-28s %10s %8s\n", "step", "us", "x floor");
    std::printf("%-28s %10.1f %8.2f\n", "QFile read (floor)", floor, 1.0);
    std::printf("%-28s %10.1f %8.2f\n", "SoundData::load", load, load / floor);
    std::printf("%-28s %10.1f %8.2f\n", "SoundPlayer::open", open, open / floor);
    return sink > 0 ? 0 : 1;
}
