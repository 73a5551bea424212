// Feeds arbitrary bytes to the sound loader as a term's recording, then does
// with whatever loads what the program does with a sound: measures it, plays
// and records on it through the media player, and saves and reloads it.
#include "media/SoundData.h"
#include "media/SoundPlayer.h"
#include "store/Failure.h"
#include "support/FakeAudioDevice.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <sndfile.h>
#include <utility>

namespace {

// Formats whose frame count survives a save and a reload exactly.
bool keepsFrames(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
        return (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV;
    default:
        return false;
    }
}

QTemporaryDir* folder = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    // Memory-backed when there is such a place: every run saves a file.
    const bool shm = QFileInfo("/dev/shm").isDir() && QFileInfo("/dev/shm").isWritable();
    folder = shm ? new QTemporaryDir("/dev/shm/fuzz_sound-XXXXXX") : new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = folder->filePath("слово.wav");
    const QString copy = folder->filePath("копия.wav");
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            std::abort();
    }

    SoundData sound;
    try {
        sound = SoundData::load(input);
    } catch (const Failure&) {
        return 0;
    }
    if (sound.channels() <= 0 || sound.sampleRate() <= 0 ||
        qint64(sound.samples().size()) != sound.frames() * sound.channels())
        std::abort();
    if (sound.milliseconds(sound.frames()) < 0)
        std::abort();

    try {
        sound.save(copy);
        const SoundData again = SoundData::load(copy);
        if (again.channels() != sound.channels() || again.sampleRate() != sound.sampleRate())
            std::abort();
        if (keepsFrames(sound.format()) && again.frames() != sound.frames())
            std::abort();
    } catch (const Failure&) {
        // A format libsndfile reads but cannot write is refused with a message.
    }

    // Plays in no time and captures a few frames.
    FakeAudioDevice device;
    device.setInstantPlayback(true);
    device.setCaptureFill(64, 0.25f);
    SoundPlayer player(device);
    player.setFileName(input);
    try {
        player.open();
        const qint64 length = player.length();
        player.play(false);
        if (player.position() != length)
            std::abort();
        // Recording from the end keeps the whole sound and adds to it.
        player.record();
        if (player.length() < length)
            std::abort();
        player.seekToStart();
        player.setFileName(copy);
        player.save();
    } catch (const Failure&) {
    }
    player.close();
    QFile::remove(copy);
    return 0;
}
