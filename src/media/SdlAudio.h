#pragma once

#include "media/AudioDevice.h"

#include <SDL_audio.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// The sound hardware through SDL2's audio subsystem: the default output and
// the default capture device, each opened in the sound's own rate and channel
// count with SDL converting to whatever the hardware takes. Without a usable
// device a playback ends at once and a capture records nothing.
class SdlAudio : public AudioDevice {
    Q_OBJECT
public:
    explicit SdlAudio(QObject* parent = nullptr);
    ~SdlAudio() override;

    void play(std::shared_ptr<const Sound> sound, qint64 from) override;
    void stopPlayback() override;
    bool playbackFinished() const override;
    qint64 playbackFrame() const override;

    void prepareCapture(int sampleRate, int channels) override;
    void startCapture(int sampleRate, int channels) override;
    std::vector<float> takeCaptured() override;
    void stopCapture() override;

private:
    static void playCallback(void* user, Uint8* stream, int bytes);
    static void captureCallback(void* user, Uint8* stream, int bytes);

    SDL_AudioDeviceID output_ = 0;
    int outputRate_ = 0;
    int outputChannels_ = 0;
    // Set by the GUI thread while the output device is locked (or closed);
    // the callback only reads it.
    std::shared_ptr<const Sound> playing_;
    std::atomic<qint64> frame_{0};
    std::atomic<bool> finished_{true};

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
