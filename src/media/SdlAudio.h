#pragma once

#include "media/AudioDevice.h"

#include <QTimer>
#include <SDL_audio.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// SDL's audio subsystem, which the program's devices share. It is set up when
// the first of them opens a stream, not before: that reaches the sound
// server, which the first paint need not wait for. It is shut down with this
// object, which outlives every device made with it.
class SdlAudioSystem {
public:
    SdlAudioSystem() = default;
    ~SdlAudioSystem();
    SdlAudioSystem(const SdlAudioSystem&) = delete;
    SdlAudioSystem& operator=(const SdlAudioSystem&) = delete;

    // Sets the subsystem up at the first call; whether it can be used.
    bool ready();
    // Whether SDL plays on a PulseAudio server whose only output is its
    // stand-in for none; asked afresh at each call, as outputs come and go.
    bool outputIsDummy();

private:
    std::optional<bool> ready_;
    // Set up with SDL's other back ends, not through SDL_InitSubSystem.
    bool withoutPulse_ = false;
};

// The sound hardware through SDL2's audio subsystem: the default output and
// the default capture device. The output is opened once in one fixed format
// and each sound is converted to it as it plays, so that it can stay open from
// one sound to the next whatever their formats; it is closed once it has been
// idle for the idle delay. The capture is opened in the sound's own format. SDL
// converts to whatever the hardware takes. Without a usable device a playback
// ends at once and a capture records nothing.
class SdlAudio : public AudioDevice {
    Q_OBJECT
public:
    static constexpr int outputRate = 48000;
    static constexpr int outputChannels = 2;

    explicit SdlAudio(SdlAudioSystem& system, QObject* parent = nullptr);
    ~SdlAudio() override;

    void play(std::shared_ptr<const SoundData> sound, qint64 from) override;
    void stopPlayback() override;
    bool playbackFinished() const override;
    qint64 playbackFrame() const override;
    bool outputOpen() const override { return output_ != 0; }
    bool outputMissing() const override { return outputMissing_; }

    // How long the output stays open once nothing plays: long enough for the
    // sound server to play out what it still holds of the sound, and for one
    // sound to follow another without a new stream.
    static constexpr std::chrono::milliseconds idleMargin{200};
    void setIdleDelay(std::chrono::milliseconds delay);
    // True while the idle output waits for its closing.
    bool outputClosing() const { return idleTimer_.isActive(); }

    void prepareCapture(int sampleRate, int channels) override;
    void startCapture(int sampleRate, int channels) override;
    std::vector<float> takeCaptured() override;
    void stopCapture() override;

private:
    // A stream of the default device; 0 when there is none or SDL is not usable.
    SDL_AudioDeviceID openDevice(bool capture, int sampleRate, int channels, Uint16 frames,
                                 SDL_AudioCallback callback);
    static void playCallback(void* user, Uint8* stream, int bytes);
    static void captureCallback(void* user, Uint8* stream, int bytes);
    // Fills `bytes` of the device's format from the sound; returns how many it filled.
    int convertPlaying(Uint8* stream, int bytes);
    // In the GUI thread, once the callback has seen the end.
    void onPlaybackEnded();
    // Lets the sound and its converter go, the device locked.
    void dropPlaying();
    void closeOutputWhenIdle();
    // Closes the output in the background; finishClosing waits for that, so
    // that SDL never opens a device while it closes one.
    void closeOutput();
    void finishClosing();

    SdlAudioSystem& system_;
    SDL_AudioDeviceID output_ = 0;
    // Set by the GUI thread while the output device is locked (or closed);
    // the callback reads them and moves the converter and the frame on.
    std::shared_ptr<const SoundData> playing_;
    SDL_AudioStream* converter_ = nullptr;
    bool flushed_ = false;
    std::atomic<qint64> frame_{0};
    std::atomic<bool> finished_{true};
    bool outputMissing_ = false;
    QTimer idleTimer_;
    std::thread closing_;

    // Opens the capture stream, keeping nothing yet.
    void openCapture(int sampleRate, int channels);

    SDL_AudioDeviceID input_ = 0;
    int inputRate_ = 0;
    int inputChannels_ = 0;
    Uint32 captureMs_ = 0;
    // Guarded by the capture device's lock, which SDL holds around the callback.
    std::vector<float> captured_;
    bool keeping_ = false;
    // Samples that reach the callback first after startCapture left the
    // microphone no later than the callback; of those, the ones from before
    // this moment are dropped.
    std::chrono::steady_clock::time_point keepFrom_;
    bool trimmed_ = false;
    // Counts capture callbacks, so that stopCapture can wait for the next one.
    std::mutex callbackMutex_;
    std::condition_variable callbackDone_;
    quint64 captureCallbacks_ = 0;
};
