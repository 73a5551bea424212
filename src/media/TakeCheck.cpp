/*
 * Judges a recorded take from its samples alone and returns the first fault found. checkTake runs
 * its tests in a fixed order over the interleaved buffer, which they only read, and nothing is
 * kept between calls. Clipping and loudness are judged channel by channel, while the test of the
 * take's end goes through rms, which pools the channels.
 */
#include "media/TakeCheck.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool clipped(const float* samples, qint64 frames, int channels)
{
    for (int channel = 0; channel < channels; ++channel) {
        int run = 0;
        for (qint64 frame = 0; frame < frames; ++frame) {
            run = std::abs(samples[frame * channels + channel]) >= TakeLimits::clipLevel ? run + 1
                                                                                         : 0;
            if (run >= TakeLimits::clippedRun)
                return true;
        }
    }
    return false;
}

// The loudest level that clippedRun samples in a row of one channel reach: a
// click, a sample or two of a touch of the microphone, is no word however
// loud it is.
float heldPeak(const float* samples, qint64 frames, int channels)
{
    float loudest = 0;
    for (int channel = 0; channel < channels; ++channel) {
        // A take shorter than clippedRun frames never enters this loop, so its peak stays 0 and
        // checkTake calls it TooQuiet.
        for (qint64 frame = 0; frame + TakeLimits::clippedRun <= frames; ++frame) {
            float held = std::abs(samples[frame * channels + channel]);
            for (int k = 1; k < TakeLimits::clippedRun; ++k)
                held = std::min(held, std::abs(samples[(frame + k) * channels + channel]));
            loudest = std::max(loudest, held);
        }
    }
    return loudest;
}

// The root mean square of frames [from, from + count), all channels together.
double rms(const float* samples, qint64 from, qint64 count, int channels)
{
    double sum = 0;
    for (qint64 i = from * channels; i < (from + count) * channels; ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(count * channels));
}

bool cutAtEnd(const float* samples, qint64 frames, int channels, int sampleRate)
{
    const auto block = qint64(TakeLimits::roomSeconds * sampleRate);
    const auto tail = qint64(TakeLimits::tailSeconds * sampleRate);
    // With a block of 0 frames the loop below would never advance and rms would divide by zero. At
    // 8000 Hz block is 80 and tail 240 frames, so a take under 320 frames is not judged.
    if (block <= 0 || frames < tail + block)
        return false;
    double room = std::numeric_limits<double>::max();
    for (qint64 from = 0; from + block <= frames - tail; from += block)
        room = std::min(room, rms(samples, from, block, channels));
    const double end = rms(samples, frames - tail, tail, channels);
    // Both limits must be passed: with room at 0.01 the end has to exceed 0.0316, while after pure
    // digital silence room is 0 and tailFloor alone decides.
    return end > TakeLimits::tailFloor && end > room * TakeLimits::tailOverRoom;
}

} // namespace

TakeFault checkTake(const float* samples, qint64 frames, int channels, int sampleRate)
{
    if (frames <= 0 || channels <= 0)
        return TakeFault::None;
    if (clipped(samples, frames, channels))
        return TakeFault::Clipped;
    if (heldPeak(samples, frames, channels) < TakeLimits::quietPeak)
        return TakeFault::TooQuiet;
    if (cutAtEnd(samples, frames, channels, sampleRate))
        return TakeFault::CutAtEnd;
    return TakeFault::None;
}
