#include "media/SdlAudio.h"

#include "media/PulseServer.h"

#include <SDL.h>
#include <algorithm>
#include <chrono>

namespace {

// About 85 ms at the output's rate: what the sound server holds of the stream
// ahead of what is heard. On a machine with every core busy, 256 frames (5 ms)
// broke 30 plays of 30 with gaps of up to 47 ms, 1024 frames 11 of 30, 2048
// frames 6 of 30, 4096 none; a word still starts as soon, since a stream is
// opened afresh for it and starts once its first buffer is in. The output
// runs at outputRate whatever the sound's rate, so this is the same time for
// every sound. 8192 frames broke no fewer plays with the machine loaded three
// times over (the one break was the server's own) and started a word later.
constexpr Uint16 outputFrames = 4096;
// The sound goes to the converter in pieces of this many frames: in pieces of
// 4096, SDL 2.26's converter dropped the last 20 ms of a resampled sound.
constexpr qint64 convertFrames = 256;

// A local sound server answers within milliseconds; one that takes longer is
// taken for none, and SDL finds out for itself.
constexpr std::chrono::milliseconds pulseAskTimeout{500};

// Capture in blocks of about 20 ms, so that a take's last words arrive soon
// after the release.
Uint16 captureFrames(int sampleRate)
{
    Uint16 frames = 256;
    while (frames < 4096 && frames * 50 < sampleRate)
        frames *= 2;
    return frames;
}

// Whether SDL would try its PulseAudio back end first, as it does unless the
// environment names another.
bool pulseChosen()
{
    const char* named = SDL_getenv("SDL_AUDIODRIVER");
    return !named || !*named || SDL_strcasecmp(named, "pulseaudio") == 0;
}

// SDL's other back ends that reach real sound, in SDL's own order; the ones
// that only play into a file or into nothing are never taken unasked.
bool initWithoutPulse()
{
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
        const char* name = SDL_GetAudioDriver(i);
        if (SDL_strcmp(name, "pulseaudio") == 0 || SDL_strcmp(name, "disk") == 0 ||
            SDL_strcmp(name, "dummy") == 0)
            continue;
        if (SDL_AudioInit(name) == 0)
            return true;
    }
    return false;
}

} // namespace

SdlAudioSystem::~SdlAudioSystem()
{
    if (!ready_.value_or(false))
        return;
    if (withoutPulse_)
        SDL_AudioQuit();
    else
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioSystem::ready()
{
    if (!ready_) {
        // SDL's SIGINT/SIGTERM handlers would keep the program from being ended.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // A server without an output or an input would crash SDL's PulseAudio
        // back end as it connects; such a server is left alone.
        withoutPulse_ = pulseChosen() && askPulseServer(pulseAskTimeout) == PulseServer::Incomplete;
        ready_ = withoutPulse_ ? initWithoutPulse() : SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    return *ready_;
}

bool SdlAudioSystem::outputIsDummy()
{
    const char* driver = ready() ? SDL_GetCurrentAudioDriver() : nullptr;
    return driver && SDL_strcmp(driver, "pulseaudio") == 0 &&
           askPulseServer(pulseAskTimeout) == PulseServer::DummyOutput;
}

SDL_AudioDeviceID SdlAudio::openDevice(bool capture, int sampleRate, int channels, Uint16 frames,
                                       SDL_AudioCallback callback)
{
    if (!system_.ready() || sampleRate <= 0 || channels <= 0 || channels > 255)
        return 0;
    SDL_AudioSpec wanted{};
    wanted.freq = sampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = Uint8(channels);
    wanted.samples = frames;
    wanted.callback = callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // No allowed changes: SDL converts between this and the hardware's format.
    return SDL_OpenAudioDevice(nullptr, capture, &wanted, &obtained, 0);
}

SdlAudio::SdlAudio(SdlAudioSystem& system, QObject* parent) : AudioDevice(parent), system_(system)
{
    idleTimer_.setSingleShot(true);
    setIdleDelay(idleMargin);
    connect(&idleTimer_, &QTimer::timeout, this, [this] {
        if (finished_)
            closeOutput();
    });
}

SdlAudio::~SdlAudio()
{
    if (input_)
        SDL_CloseAudioDevice(input_);
    closeOutput();
    finishClosing();
}

void SdlAudio::setIdleDelay(std::chrono::milliseconds delay)
{
    idleTimer_.setInterval(delay);
}

void SdlAudio::play(std::shared_ptr<const SoundData> sound, qint64 from)
{
    idleTimer_.stop();
    const qint64 end = sound->frames();
    from = std::clamp<qint64>(from, 0, end);
    // When the output goes, a PulseAudio server ends the stream (SDL then
    // stops the device) and PipeWire moves it to its stand-in for none: an
    // open output is kept only while it still leads to one.
    const bool dummy = system_.outputIsDummy();
    if (output_ && (dummy || SDL_GetAudioDeviceStatus(output_) == SDL_AUDIO_STOPPED))
        closeOutput();
    if (!output_)
        finishClosing();
    if (!output_ && !dummy)
        output_ = openDevice(false, outputRate, outputChannels, outputFrames, playCallback);
    outputMissing_ = !output_;
    SDL_AudioStream* converter =
        output_ ? SDL_NewAudioStream(AUDIO_F32SYS, Uint8(std::clamp(sound->channels(), 0, 255)),
                                     sound->sampleRate(), AUDIO_F32SYS, outputChannels, outputRate)
                : nullptr;
    if (!converter) {
        // Nothing to play on: the playback is over before it began.
        stopPlayback();
        frame_ = end;
        QMetaObject::invokeMethod(this, &SdlAudio::playbackEnded, Qt::QueuedConnection);
        return;
    }
    std::shared_ptr<const SoundData> previous;
    SDL_LockAudioDevice(output_);
    previous = std::exchange(playing_, std::move(sound));
    std::swap(converter_, converter);
    flushed_ = false;
    frame_ = from;
    finished_ = false;
    SDL_UnlockAudioDevice(output_);
    if (converter)
        SDL_FreeAudioStream(converter);
    SDL_PauseAudioDevice(output_, 0);
}

void SdlAudio::stopPlayback()
{
    if (output_) {
        SDL_LockAudioDevice(output_);
        dropPlaying();
        SDL_UnlockAudioDevice(output_);
    }
    finished_ = true;
    closeOutputWhenIdle();
}

bool SdlAudio::playbackFinished() const
{
    return finished_ || !output_ || SDL_GetAudioDeviceStatus(output_) == SDL_AUDIO_STOPPED;
}

qint64 SdlAudio::playbackFrame() const
{
    return frame_;
}

void SdlAudio::onPlaybackEnded()
{
    if (output_ && finished_) {
        // The sound may be large; the player still has it if it needs it.
        SDL_LockAudioDevice(output_);
        if (finished_)
            dropPlaying();
        SDL_UnlockAudioDevice(output_);
        closeOutputWhenIdle();
    }
    emit playbackEnded();
}

void SdlAudio::dropPlaying()
{
    playing_.reset();
    if (converter_)
        SDL_FreeAudioStream(converter_);
    converter_ = nullptr;
}

void SdlAudio::closeOutputWhenIdle()
{
    if (output_)
        idleTimer_.start();
}

void SdlAudio::closeOutput()
{
    idleTimer_.stop();
    if (output_) {
        // The callback plays nothing from here on, so nothing it uses is left.
        SDL_LockAudioDevice(output_);
        dropPlaying();
        SDL_PauseAudioDevice(output_, 1);
        SDL_UnlockAudioDevice(output_);
        // SDL waits for its audio thread to finish the buffer it is in, up to
        // 85 ms: long enough to hold up a press on the record button.
        finishClosing();
        closing_ = std::thread([device = output_] { SDL_CloseAudioDevice(device); });
        output_ = 0;
    }
    dropPlaying();
    finished_ = true;
}

void SdlAudio::finishClosing()
{
    if (closing_.joinable())
        closing_.join();
}

int SdlAudio::convertPlaying(Uint8* stream, int bytes)
{
    const SoundData& sound = *playing_;
    const int channels = sound.channels();
    const qint64 end = sound.frames();
    int filled = 0;
    while (filled < bytes) {
        const int got = SDL_AudioStreamGet(converter_, stream + filled, bytes - filled);
        if (got < 0)
            break;
        filled += got;
        if (got > 0)
            continue;
        const qint64 frame = frame_;
        if (frame < end) {
            const qint64 count = std::min<qint64>(convertFrames, end - frame);
            if (SDL_AudioStreamPut(converter_, sound.samples().data() + frame * channels,
                                   int(count * channels * qint64(sizeof(float)))) < 0)
                break;
            frame_ = frame + count;
        } else if (!flushed_) {
            // The converter holds back the last frames until told there are no more.
            SDL_AudioStreamFlush(converter_);
            flushed_ = true;
        } else {
            break;
        }
    }
    return filled;
}

void SdlAudio::playCallback(void* user, Uint8* stream, int bytes)
{
    auto* self = static_cast<SdlAudio*>(user);
    std::fill_n(stream, bytes, Uint8(0));
    if (!self->playing_ || self->finished_)
        return;
    if (self->convertPlaying(stream, bytes) > 0)
        return;
    // The last frames went out in the previous buffer, which has now had its
    // time to be heard.
    self->frame_ = self->playing_->frames();
    self->finished_ = true;
    QMetaObject::invokeMethod(self, &SdlAudio::onPlaybackEnded, Qt::QueuedConnection);
}

void SdlAudio::openCapture(int sampleRate, int channels)
{
    if (input_)
        SDL_CloseAudioDevice(input_);
    captured_.clear();
    keeping_ = false;
    const Uint16 frames = captureFrames(sampleRate);
    finishClosing();
    input_ = openDevice(true, sampleRate, channels, frames, captureCallback);
    if (!input_)
        return;
    inputRate_ = sampleRate;
    inputChannels_ = channels;
    captureMs_ = Uint32(frames * 1000 / sampleRate);
    SDL_PauseAudioDevice(input_, 0);
}

void SdlAudio::prepareCapture(int sampleRate, int channels)
{
    if (!input_ || inputRate_ != sampleRate || inputChannels_ != channels)
        openCapture(sampleRate, channels);
}

void SdlAudio::startCapture(int sampleRate, int channels)
{
    prepareCapture(sampleRate, channels);
    if (!input_)
        return;
    SDL_LockAudioDevice(input_);
    captured_.clear();
    keepFrom_ = std::chrono::steady_clock::now();
    trimmed_ = false;
    keeping_ = true;
    SDL_UnlockAudioDevice(input_);
}

std::vector<float> SdlAudio::takeCaptured()
{
    std::vector<float> taken;
    if (input_)
        SDL_LockAudioDevice(input_);
    taken.swap(captured_);
    if (input_)
        SDL_UnlockAudioDevice(input_);
    return taken;
}

void SdlAudio::stopCapture()
{
    if (!input_)
        return;
    if (keeping_) {
        // What the hardware holds now arrives with the next callback.
        std::unique_lock lock(callbackMutex_);
        const quint64 seen = captureCallbacks_;
        callbackDone_.wait_for(lock, std::chrono::milliseconds(2 * captureMs_ + 50),
                               [&] { return captureCallbacks_ != seen; });
    }
    SDL_CloseAudioDevice(input_);
    input_ = 0;
    keeping_ = false;
}

void SdlAudio::captureCallback(void* user, Uint8* stream, int bytes)
{
    auto* self = static_cast<SdlAudio*>(user);
    const auto* in = reinterpret_cast<const float*>(stream);
    const std::size_t frames =
        std::size_t(bytes) / sizeof(float) / std::size_t(self->inputChannels_);
    std::size_t keep = self->keeping_ ? frames : 0;
    if (keep && !self->trimmed_) {
        // These frames ended with now at the latest: those further back than
        // the start are from before it.
        const auto since = std::chrono::steady_clock::now() - self->keepFrom_;
        const auto sinceFrames =
            std::size_t(std::chrono::duration_cast<std::chrono::microseconds>(since).count() *
                        self->inputRate_ / 1000000);
        keep = std::min(frames, sinceFrames);
        self->trimmed_ = true;
    }
    const float* from = in + (frames - keep) * std::size_t(self->inputChannels_);
    self->captured_.insert(self->captured_.end(), from,
                           in + frames * std::size_t(self->inputChannels_));
    {
        std::lock_guard lock(self->callbackMutex_);
        ++self->captureCallbacks_;
    }
    self->callbackDone_.notify_all();
}
