#include "media/SoundData.h"

#include "store/Failure.h"
#include "store/Folders.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <sndfile.h>
#include <unistd.h>

namespace {

QString systemCause(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// libsndfile's messages end with a full stop; ours go after a colon.
QString libraryCause(SNDFILE* file)
{
    QString cause = QString::fromUtf8(sf_strerror(file)).trimmed();
    if (cause.endsWith(u'.'))
        cause.chop(1);
    return cause;
}

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

// libsndfile writes through the Qt file so that QSaveFile does the atomic
// replace. Writing WAV only seeks and writes; reads are refused.
struct WriteTarget {
    QIODevice* device;
    // The system's reason for the first write that failed, 0 while none has.
    // Qt keeps only "Unknown error" for it, and libsndfile then stops with
    // "No Error" of its own.
    int failure = 0;
};
QIODevice* deviceOf(void* user)
{
    return static_cast<WriteTarget*>(user)->device;
}
sf_count_t ioLength(void* user)
{
    return deviceOf(user)->size();
}
sf_count_t ioSeek(sf_count_t offset, int whence, void* user)
{
    QIODevice* device = deviceOf(user);
    qint64 target = offset;
    if (whence == SEEK_CUR)
        target += device->pos();
    else if (whence == SEEK_END)
        target += device->size();
    if (target < 0 || !device->seek(target))
        return -1;
    return device->pos();
}
sf_count_t ioRead(void*, sf_count_t, void*)
{
    return 0;
}
sf_count_t ioWrite(const void* data, sf_count_t bytes, void* user)
{
    auto* target = static_cast<WriteTarget*>(user);
    const char* const from = static_cast<const char*>(data);
    // A write cut short (the disk filling up under it) is followed by one for
    // the rest, which fails with the system's reason.
    sf_count_t written = 0;
    while (written < bytes) {
        errno = 0;
        const qint64 now = target->device->write(from + written, bytes - written);
        if (now <= 0) {
            if (target->failure == 0)
                target->failure = errno != 0 ? errno : EIO;
            break;
        }
        written += now;
    }
    return written;
}
sf_count_t ioTell(void* user)
{
    return deviceOf(user)->pos();
}

} // namespace

SoundData::SoundData(int channels, int sampleRate, int format, std::vector<float> samples)
    : channels_(channels), sampleRate_(sampleRate), format_(format), samples_(std::move(samples))
{
    if (channels_ > 0)
        samples_.resize(samples_.size() - samples_.size() % channels_);
}

qint64 SoundData::milliseconds(qint64 frames) const
{
    return sampleRate_ > 0 ? frames * 1000 / sampleRate_ : 0;
}

SoundData SoundData::load(const QString& path)
{
    try {
        return read(path);
    } catch (const std::bad_alloc&) {
        throw Failure(QString("Cannot open sound file %1: %2").arg(path, systemCause(ENOMEM)));
    }
}

SoundData SoundData::read(const QString& path)
{
    const auto fail = [&](const QString& cause) {
        return Failure(QString("Cannot open sound file %1: %2").arg(path, cause));
    };
    QString cause;
    const int fd = OpenRegularFile(path, maxFileBytes, &cause);
    if (fd < 0)
        throw fail(cause);

    SF_INFO info{};
    SndfileHandle file(sf_open_fd(fd, SFM_READ, &info, SF_TRUE));
    if (!file)
        throw fail(libraryCause(nullptr));
    // A rate no recording has would make a play of a few bytes last minutes.
    if (info.channels <= 0 || info.samplerate < minSampleRate || info.samplerate > maxSampleRate)
        throw fail("Not a sound");

    // The frame count in the header may be anything; read until the data ends.
    // 8 K samples a read, whatever channel count (up to 1024) the header claims:
    // a buffer small enough for the allocator to reuse without new pages.
    const sf_count_t chunkFrames = std::max<sf_count_t>(1, 8192 / info.channels);
    std::vector<float> samples;
    // Up to 16 MB on the header's word, so that growing the vector costs nothing
    // for ordinary files.
    constexpr sf_count_t trustedSamples = sf_count_t(1) << 22;
    samples.reserve(
        std::size_t(std::clamp<sf_count_t>(info.frames, 0, trustedSamples / info.channels)) *
        info.channels);
    std::vector<float> chunk(std::size_t(chunkFrames) * info.channels);
    for (;;) {
        const sf_count_t got = sf_readf_float(file.get(), chunk.data(), chunkFrames);
        if (got <= 0)
            break;
        // Compressed data may decode to far more samples than its bytes.
        if (samples.size() + std::size_t(got * info.channels) > maxSamples)
            throw fail(systemCause(EFBIG));
        samples.insert(samples.end(), chunk.begin(), chunk.begin() + got * info.channels);
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR)
        throw fail(libraryCause(file.get()));
    return SoundData(info.channels, info.samplerate, info.format, std::move(samples));
}

void SoundData::save(const QString& path) const
{
    const auto fail = [&](const QString& cause) {
        return Failure(QString("Cannot save sound file %1: %2").arg(path, cause));
    };
    // QSaveFile writes through a symbolic link into whatever it points at. A
    // link at path is replaced instead: the sound goes to a fresh file beside
    // it, which is then renamed over the link.
    const QFileInfo where(path);
    // Nor is a device, a FIFO or a socket ever replaced by a sound.
    if (!where.isSymLink() && IsSpecialFile(path))
        throw fail(where.isDir() ? systemCause(EISDIR) : QString("Not a regular file"));
    std::unique_ptr<QTemporaryFile> fresh;
    QString target = path;
    if (where.isSymLink()) {
        fresh = std::make_unique<QTemporaryFile>(where.absolutePath() + "/.sound-XXXXXX");
        if (!fresh->open())
            throw fail(fresh->errorString());
        target = fresh->fileName();
        fresh->close();
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        throw fail(out.errorString());
    // Every step after a write the disk refused fails for that one: the
    // first failure of the file is the cause.
    WriteTarget written{&out};
    const auto causeOr = [&](const QString& otherwise) {
        if (written.failure != 0)
            return systemCause(written.failure);
        return out.error() != QFileDevice::NoError ? out.errorString() : otherwise;
    };

    SF_INFO info{};
    info.channels = channels_;
    info.samplerate = sampleRate_;
    info.format = format_;
    if (!sf_format_check(&info))
        throw fail("Unsupported sound format");
    SF_VIRTUAL_IO io{ioLength, ioSeek, ioRead, ioWrite, ioTell};
    SndfileHandle file(sf_open_virtual(&io, SFM_WRITE, &info, &written));
    if (!file)
        throw fail(causeOr(libraryCause(nullptr)));
    // Recorded samples may overshoot full scale; clip rather than wrap.
    sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    if (sf_writef_float(file.get(), samples_.data(), frames()) != frames())
        throw fail(causeOr(libraryCause(file.get())));
    const int closed = sf_close(file.release());
    if (closed != 0)
        throw fail(causeOr(QString::fromUtf8(sf_error_number(closed))));
    // The commit would ignore a failure to write out what is still buffered,
    // a failure to sync, and one that only the close tells (NFS writes back
    // on every close of the file, and says then that the server refused the
    // data): a disk that fails then has not kept the sound. Since the commit
    // closes the file itself, a duplicate of it is closed for that.
    if (!out.flush() || out.error() != QFileDevice::NoError)
        throw fail(causeOr(systemCause(EIO)));
    if (::fsync(out.handle()) != 0 && errno != EINVAL)
        throw fail(systemCause(errno));
    const int duplicate = ::dup(out.handle());
    if (duplicate < 0 || ::close(duplicate) != 0)
        throw fail(systemCause(errno));
    if (!out.commit())
        throw fail(causeOr(out.errorString()));
    if (fresh) {
        if (::rename(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) !=
            0)
            throw fail(systemCause(errno));
        fresh->setAutoRemove(false);
    }
    SyncFolderOf(where.absoluteFilePath());
}

void SoundData::truncate(qint64 frame)
{
    if (frame >= 0 && frame < frames())
        samples_.resize(std::size_t(frame) * channels_);
}

void SoundData::append(const std::vector<float>& samples)
{
    if (channels_ <= 0)
        return;
    const std::size_t whole = samples.size() - samples.size() % channels_;
    samples_.insert(samples_.end(), samples.begin(), samples.begin() + whole);
}
