// The measuring end of bench/e2e_sound.sh: times sound on a PulseAudio server
// against commands it runs itself, with the one steady clock of this process.
//
//   sound_probe heard SOURCE CMD...
//       Records SOURCE (a monitor: what is heard), runs CMD, and prints the
//       milliseconds from starting CMD to the first audible sample.
//   sound_probe gaps SOURCE SECONDS CMD...
//       Records SOURCE for SECONDS from starting CMD and prints "FIRST GAPS
//       LONGEST": the milliseconds until the first audible sample, and how many
//       stretches of silence longer than 1 ms lie between the first and the
//       last audible sample, and the longest of them in milliseconds: breaks in
//       what should be one unbroken tone.
//   sound_probe tone SINK SOURCE HOLD_MS PRESS_CMD -- RELEASE_CMD
//       Feeds SINK (the microphone's feed, or the pipe of a pipe source when
//       it is a path, written at the clock's pace in 1 ms blocks) a 500 Hz tone whose amplitude
//       rises evenly from 0.1 to 0.9 over 3 s, starting it as PRESS_CMD is run, runs RELEASE_CMD
//       HOLD_MS later, and prints "FLOOR RELEASE": the milliseconds until the tone is heard on
//       SOURCE (the microphone) and from the press to the release.
//   sound_probe ramp FILE SKIP_SECONDS
//       Finds that tone in a recording after its first SKIP_SECONDS and prints
//       "LOST LEAD LAST": how many milliseconds of the tone are missing before
//       its first recorded sample, how many of silence come before that, and
//       how far into the tone its last one lies.
//
// Each sample recorded is timed by the moment its read returned, less the
// stream's latency and the samples after it in the same read.
#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int rate = 48000;
constexpr double toneHz = 500;
constexpr double rampSeconds = 3;
constexpr float audible = 0.02f;

double amplitudeAt(double seconds)
{
    return 0.1 + 0.8 * std::clamp(seconds / rampSeconds, 0.0, 1.0);
}

pa_simple* connect(pa_stream_direction_t direction, const char* device, int fragmentMs)
{
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, rate, 1};
    pa_buffer_attr attr;
    std::memset(&attr, 0xff, sizeof attr);
    const uint32_t bytes = uint32_t(rate * fragmentMs / 1000 * sizeof(float));
    if (direction == PA_STREAM_RECORD)
        attr.fragsize = bytes;
    else
        attr.tlength = bytes;
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, "sound_probe", direction, device, "probe", &spec,
                                      nullptr, &attr, &error);
    if (!stream) {
        std::fprintf(stderr, "sound_probe: %s: %s\n", device, pa_strerror(error));
        std::exit(2);
    }
    return stream;
}

pid_t run(char** argv)
{
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) {
        std::perror(argv[0]);
        std::exit(2);
    }
    return pid;
}

// Records a source in the background and notes the first audible sample that
// arrived after `after`.
class Listener {
public:
    explicit Listener(const char* source) : stream_(connect(PA_STREAM_RECORD, source, 2))
    {
        thread_ = std::thread([this] { loop(); });
    }
    ~Listener()
    {
        stop_ = true;
        thread_.join();
        pa_simple_free(stream_);
    }
    void listenFrom(Clock::time_point after)
    {
        after_ = after.time_since_epoch().count();
        heard_ = 0;
    }
    // Keeps every sample from now on, for taken().
    void keep()
    {
        std::lock_guard lock(keptMutex_);
        kept_.clear();
        keeping_ = true;
    }
    std::vector<float> taken()
    {
        std::lock_guard lock(keptMutex_);
        keeping_ = false;
        return std::move(kept_);
    }
    // The first audible sample, or nothing within the timeout.
    bool waitHeard(std::chrono::milliseconds timeout, Clock::time_point& when) const
    {
        const auto deadline = Clock::now() + timeout;
        while (heard_ == 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        when = Clock::time_point(Clock::duration(heard_.load()));
        return heard_ != 0;
    }

private:
    void loop()
    {
        std::vector<float> chunk(rate / 1000);
        while (!stop_) {
            int error = 0;
            if (pa_simple_read(stream_, chunk.data(), chunk.size() * sizeof(float), &error) < 0)
                return;
            {
                std::lock_guard lock(keptMutex_);
                if (keeping_)
                    kept_.insert(kept_.end(), chunk.begin(), chunk.end());
            }
            const auto now = Clock::now();
            const auto latency = std::chrono::microseconds(pa_simple_get_latency(stream_, &error));
            const auto after = after_.load();
            if (after == 0 || heard_ != 0)
                continue;
            for (std::size_t i = 0; i < chunk.size(); ++i) {
                const auto at = now - latency -
                                std::chrono::microseconds((chunk.size() - 1 - i) * 1000000 / rate);
                if (at.time_since_epoch().count() > after && std::abs(chunk[i]) > audible) {
                    heard_ = at.time_since_epoch().count();
                    break;
                }
            }
        }
    }

    pa_simple* stream_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<Clock::rep> after_{0};
    std::atomic<Clock::rep> heard_{0};
    std::mutex keptMutex_;
    std::vector<float> kept_;
    bool keeping_ = false;
};

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

int heard(const char* source, char** command)
{
    Listener listener(source);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = Clock::now();
    listener.listenFrom(start);
    const pid_t pid = run(command);
    Clock::time_point when;
    const bool ok = listener.waitHeard(std::chrono::seconds(5), when);
    waitpid(pid, nullptr, 0);
    if (!ok) {
        std::fprintf(stderr, "sound_probe: nothing heard on %s\n", source);
        return 1;
    }
    std::printf("%.1f\n", msBetween(start, when));
    return 0;
}

int gaps(const char* source, double seconds, char** command)
{
    Listener listener(source);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    listener.keep();
    const auto start = Clock::now();
    listener.listenFrom(start);
    const pid_t pid = run(command);
    Clock::time_point when;
    const bool ok = listener.waitHeard(std::chrono::seconds(5), when);
    std::this_thread::sleep_until(start + std::chrono::duration<double>(seconds));
    waitpid(pid, nullptr, 0);
    const std::vector<float> samples = listener.taken();
    if (!ok) {
        std::fprintf(stderr, "sound_probe: nothing heard on %s\n", source);
        return 1;
    }
    const auto audibleAt = [&](std::size_t i) { return std::abs(samples[i]) > audible; };
    std::size_t first = 0, last = samples.size();
    while (first < samples.size() && !audibleAt(first))
        ++first;
    while (last > first && !audibleAt(last - 1))
        --last;
    // A tone's own zero crossings are silent for a few microseconds only.
    constexpr float silent = 0.005f;
    const std::size_t gapFrames = rate / 1000;
    int count = 0;
    std::size_t quiet = 0, longest = 0;
    for (std::size_t i = first; i < last; ++i) {
        if (std::abs(samples[i]) < silent) {
            ++quiet;
            continue;
        }
        if (quiet > gapFrames) {
            ++count;
            longest = std::max(longest, quiet);
        }
        quiet = 0;
    }
    std::printf("%.1f %d %.1f\n", msBetween(start, when), count, 1000.0 * double(longest) / rate);
    return 0;
}

int tone(const char* sink, const char* source, int holdMs, char** press, char** release)
{
    // The feed and its recorder as short as the server allows, so that the
    // tone reaches the microphone at once; the commands keep their defaults.
    setenv("PULSE_LATENCY_MSEC", "2", 1);
    // A path is the pipe of a pipe source, which passes on what is written
    // as it comes: written at the clock's pace, it is a microphone.
    const bool pipe = sink[0] == '/';
    pa_simple* feed = pipe ? nullptr : connect(PA_STREAM_PLAYBACK, sink, 2);
    const int fifo = pipe ? open(sink, O_WRONLY) : -1;
    if (pipe && fifo < 0) {
        std::perror(sink);
        return 2;
    }
    // A pipe source delivers nothing once the feed stops, so the listener,
    // which reads until told to stop, goes first.
    std::optional<Listener> listener(std::in_place, source);
    unsetenv("PULSE_LATENCY_MSEC");
    std::atomic<bool> on{false}, stop{false};
    std::thread feeder([&] {
        std::vector<float> chunk(rate / 1000);
        long n = 0;
        const auto begin = Clock::now();
        for (long block = 0; !stop; ++block) {
            if (pipe)
                std::this_thread::sleep_until(begin + std::chrono::milliseconds(block));
            for (float& sample : chunk) {
                if (on) {
                    const double t = double(n++) / rate;
                    sample = float(amplitudeAt(t) * std::sin(2 * M_PI * toneHz * t));
                } else {
                    sample = 0;
                }
            }
            const std::size_t bytes = chunk.size() * sizeof(float);
            int error = 0;
            if (pipe ? write(fifo, chunk.data(), bytes) != ssize_t(bytes)
                     : pa_simple_write(feed, chunk.data(), bytes, &error) < 0)
                return;
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = Clock::now();
    listener->listenFrom(start);
    on = true;
    const pid_t pressed = run(press);
    std::this_thread::sleep_until(start + std::chrono::milliseconds(holdMs));
    const auto released = Clock::now();
    const pid_t releasing = run(release);
    Clock::time_point when;
    const bool ok = listener->waitHeard(std::chrono::seconds(5), when);
    waitpid(pressed, nullptr, 0);
    waitpid(releasing, nullptr, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    listener.reset();
    stop = true;
    feeder.join();
    if (feed)
        pa_simple_free(feed);
    if (fifo >= 0)
        close(fifo);
    if (!ok) {
        std::fprintf(stderr, "sound_probe: the tone was not heard on %s\n", source);
        return 1;
    }
    std::printf("%.1f %.1f\n", msBetween(start, when), msBetween(start, released));
    return 0;
}

// The tone's time at the middle of a stretch of a recording, from its amplitude.
double toneSecondsAt(const std::vector<float>& samples, long from, long count)
{
    double sum = 0;
    for (long i = from; i < from + count; ++i)
        sum += double(samples[i]) * samples[i];
    const double amplitude = std::sqrt(2 * sum / double(count));
    return (amplitude - 0.1) / 0.8 * rampSeconds;
}

int ramp(const char* path, double skipSeconds)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (!file) {
        std::fprintf(stderr, "sound_probe: %s: %s\n", path, sf_strerror(nullptr));
        return 2;
    }
    std::vector<float> all(std::size_t(info.frames * info.channels));
    sf_readf_float(file, all.data(), info.frames);
    sf_close(file);
    std::vector<float> samples(std::size_t(info.frames));
    for (sf_count_t i = 0; i < info.frames; ++i)
        samples[i] = all[std::size_t(i * info.channels)];
    const long skip = long(skipSeconds * info.samplerate);
    const long window = info.samplerate / 50; // ten periods of the tone
    long first = -1, last = -1;
    for (long i = skip; i < long(samples.size()); ++i) {
        if (std::abs(samples[i]) > 0.05f) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0 || last - first < 2 * window) {
        std::fprintf(stderr, "sound_probe: no tone in %s\n", path);
        return 1;
    }
    // A take that began before the tone arrived lost none of it.
    const double half = 0.5 * window / info.samplerate;
    const double lost = first - skip > window / 10
                            ? 0
                            : std::max(0.0, toneSecondsAt(samples, first, window) - half);
    const double end = toneSecondsAt(samples, last - window, window) + half;
    const double lead = double(first - skip) / info.samplerate;
    std::printf("%.1f %.1f %.1f\n", 1000 * lost, 1000 * lead, 1000 * end);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "heard") == 0)
        return heard(argv[2], argv + 3);
    if (argc >= 5 && std::strcmp(argv[1], "gaps") == 0)
        return gaps(argv[2], std::atof(argv[3]), argv + 4);
    if (argc == 4 && std::strcmp(argv[1], "ramp") == 0)
        return ramp(argv[2], std::atof(argv[3]));
    if (argc >= 8 && std::strcmp(argv[1], "tone") == 0) {
        char** press = argv + 5;
        char** split = std::find_if(press, argv + argc,
                                    [](const char* a) { return std::strcmp(a, "--") == 0; });
        if (split != argv + argc && split != press && split + 1 != argv + argc) {
            *split = nullptr;
            return tone(argv[2], argv[3], std::atoi(argv[4]), press, split + 1);
        }
    }
    std::fprintf(stderr, "usage: sound_probe heard SOURCE CMD... | gaps SOURCE SECONDS CMD... | "
                         "tone SINK SOURCE HOLD_MS "
                         "PRESS_CMD -- RELEASE_CMD | ramp FILE SKIP_SECONDS\n");
    return 2;
}
