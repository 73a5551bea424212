#pragma once

#include <QtGlobal>

// What is wrong with a take, as far as its samples tell: the one fault the
// recorder names after it (the first that holds, in this order), or none.
enum class TakeFault {
    None,
    Clipped,  // the microphone's level hit full scale: the word is distorted
    TooQuiet, // too faint to be heard well at a normal volume
    CutAtEnd, // still sounding when the button was released
};

namespace TakeLimits {
// A clipped wave has flat tops at full scale: this many samples in a row of
// one channel at or above this level. A clean loud word touches it, if ever,
// for a sample.
constexpr float clipLevel = 0.99f;
constexpr int clippedRun = 3;
// -30 dBFS: a peak below it is a word said far from the microphone or with
// its level turned down; played back it is hard to make out. The peak is a
// level held for clippedRun samples, so that clicks do not count.
constexpr float quietPeak = 0.0316f;
// The room's level is the quietest stretch of this length in the take, the
// pause before the word (a take with none is not judged for its end).
constexpr double roomSeconds = 0.010;
// A word that goes on into the release leaves its last 30 ms 10 dB or more
// above the room, and above -50 dBFS, below which nothing is heard as speech.
constexpr double tailSeconds = 0.030;
constexpr double tailOverRoom = 3.16; // 10 dB
constexpr double tailFloor = 0.00316; // -50 dBFS
} // namespace TakeLimits

// Judges a take of `frames` interleaved frames.
TakeFault checkTake(const float* samples, qint64 frames, int channels, int sampleRate);
