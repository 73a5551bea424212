// The program's own delay in a dictation: from the learner's answer leaving
// the input box to the next term's sound being handed to the audio device.
// The device only notes the time of each play() and ends it at once; the floor
// is a bare call through a std::function (what the fastest possible program
// would add), and, beside it, loading the term's sound file, which any program
// has to do.
#include "support/CountingBeeper.h"
#include "support/FakeAudioDevice.h"
#include "support/FixedClock.h"
#include "support/Measure.h"
#include "support/ScriptedDialogs.h"
#include "support/SoundFiles.h"

#include "app/Application.h"
#include "app/Program.h"
#include "media/SoundPlayer.h"
#include "store/LineFile.h"
#include "support/EscapedFailures.h"
#include "ui/Dict.h"
#include "ui/Vic.h"

#include <QTemporaryDir>
#include <QToolButton>
#include <chrono>
#include <cmath>
#include <sndfile.h>

namespace {

using SteadyClock = std::chrono::steady_clock;

// Set by the device's onPlay hook and read by the answer callback in main. At namespace scope both
// reach it without a capture.
SteadyClock::time_point lastPlay;

// One second, as a spoken word.
void writeSound(const QString& path)
{
    SoundFiles::write(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050,
                      SoundFiles::sine(22050, 1, 0.011, 0.3f));
}

} // namespace

int main(int argc, char** argv)
{
    // Qt chooses its platform when the application object is built, so this must come before
    // Application; without a display the windows are drawn offscreen.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    EscapedFailures escaped;
    Application app(argc, argv, escaped);
    QTemporaryDir dir;
    // Relative names, such as Top.top below, now land in the temporary folder, which goes away
    // with dir.
    QDir::setCurrent(dir.path());
    LineFile::save("Top.top", {});
    ScriptedDialogs script;
    CountingBeeper beeps;
    FixedClock clock;
    Program program({.makeAudio =
                         [] {
                             auto device = std::make_unique<FakeAudioDevice>();
                             device->setInstantPlayback(true);
                             device->setKeepHistory(false);
                             device->onPlay = [] { lastPlay = SteadyClock::now(); };
                             return device;
                         },
                     .dialogs = script,
                     .beeper = beeps,
                     .clock = clock});
    program.start();
    program.createWindows();
    TForm1* const Form1 = &program.form1();

    std::printf("| %-40s | %9s | %-34s | %9s | %8s |\n", "measure", "time", "floor", "floor",
                "ratio");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(42, '-').c_str(), std::string(11, '-').c_str(),
                std::string(36, '-').c_str(), std::string(11, '-').c_str(),
                std::string(10, '-').c_str());
    // Takes both times in milliseconds and prints microseconds. The ratio needs no conversion:
    // 0.25 ms over a floor of 0.1 ms prints 250.0 us, 100.00 us and 2.50x. A floor of zero prints
    // 0.00x instead of dividing by it.
    const auto row = [](const QString& what, double ms, const char* floorName, double floorMs) {
        std::printf("| %-40s | %6.1f us | %-34s | %6.2f us | %7.2fx |\n", qPrintable(what),
                    ms * 1000, floorName, floorMs * 1000, floorMs > 0 ? ms / floorMs : 0.0);
    };
    for (int terms : {100, 1000}) {
        const QString folder = dir.filePath(QString("d%1").arg(terms));
        QDir().mkpath(folder);
        QStringList list;
        // Each sound is named after its term and lies in the dictionary's folder; the answer
        // callback below relies on that name to know the term.
        for (int i = 0; i < terms; ++i) {
            list << QString("слово%1").arg(i);
            writeSound(folder + '/' + list.back() + ".wav");
        }
        const QString dictFile = folder + QString("/d%1.ttt").arg(terms);
        LineFile::save(dictFile, list);

        std::vector<double> delays; // ms
        SteadyClock::time_point answered{};
        // When an answer is asked for, lastPlay belongs to the term now being asked and answered
        // to the term before it, so their difference is one delay. The first question of a round
        // has no answer before it and adds nothing: with each of 100 terms asked once, a round
        // gives 99 delays and three rounds 297.
        script.answerDictation(
            [&] {
                if (answered != SteadyClock::time_point{})
                    delays.push_back(
                        std::chrono::duration<double, std::milli>(lastPlay - answered).count());
                // The player's file gives the right answer in whatever order the terms come:
                // d100/слово7.wav yields слово7.
                const QString term = QFileInfo(Form1->MediaPlayer->fileName()).completeBaseName();
                // Read last, so that working out the term is not counted in the delay.
                answered = SteadyClock::now();
                return term;
            },
            [] { return "Иван"; });
        for (int round = 0; round < 3; ++round) {
            // Without this reset the first delay of a round would also hold the end of the last
            // dictation and the opening of the file.
            answered = {};
            script.opens.push_back(dictFile);
            Form1->OpenSpeed->click();
            // The loop counts on click() returning only when the dictation is over: the next round
            // resets answered, and the medians are taken right after the last one.
            Form1->StartSpeed->click();
        }
        const QString what = QString("answer to next sound, %1 terms").arg(terms);

        std::function<void()> bare = [] {};
        const double call = medianMs(1001, [&] { bare(); });
        const QString sample = folder + "/слово7.wav";
        const double load = medianMs(201, [&] {
            // The volatile result keeps the compiler from dropping the load as unused. Term 7
            // exists in both dictionaries.
            volatile qint64 frames = SoundData::load(sample).frames();
            (void)frames;
        });
        row(what, median(delays), "a bare function call", call);
        row(what, median(delays), "loading the term's sound (1 s)", load);
    }
    return 0;
}
