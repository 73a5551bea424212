// The memory a heard sound keeps: the resident set of the program a second
// after it has played a 60 s, 48 kHz float stereo sound (on a device that plays
// in no time), beside the program that played nothing. (The memory of start-up
// is in bench_startup.) Each figure is the median of several new processes of
// this program.
#include "support/CountingBeeper.h"
#include "support/FakeAudioDevice.h"
#include "support/FixedClock.h"
#include "support/Measure.h"
#include "support/ScriptedDialogs.h"
#include "support/SoundFiles.h"

#include "app/Application.h"
#include "app/Program.h"
#include "support/EscapedFailures.h"
#include "ui/Dict.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sndfile.h>
#include <vector>

namespace {

// Written a second at a time: one 23 MB buffer freed here would raise the
// allocator's threshold for giving memory back, and so the figure measured.
void writeLongSound(const QString& path)
{
    SoundFiles::writeRepeated(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000,
                              SoundFiles::sine(48000, 2, 0.005, 0.3f), 60);
}

// Prints the resident set a second after the window showed, then quits.
void reportWhenSettled()
{
    QTimer::singleShot(1000, [] {
        std::printf("%.2f\n", statusMb("VmRSS:"));
        std::fflush(stdout);
        QCoreApplication::quit();
    });
}

int child(int argc, char** argv, const QByteArray& mode)
{
    EscapedFailures escaped;
    Application app(argc, argv, escaped);
    ScriptedDialogs script;
    CountingBeeper beeps;
    FixedClock clock;
    Program program({.makeAudio =
                         [] {
                             // Keeps nothing of what it plays: the figure is the program's.
                             auto device = std::make_unique<FakeAudioDevice>();
                             device->setInstantPlayback(true);
                             device->setKeepHistory(false);
                             return device;
                         },
                     .dialogs = script,
                     .beeper = beeps,
                     .clock = clock});
    program.start();
    program.createWindows();
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    writeLongSound("долгий.wav");
    if (mode == "heard")
        program.form1().Sound("долгий.wav", TForm1::PlayedFrom::Test);
    reportWhenSettled();
    return app.exec();
}

double medianMb(const QString& self, const QString& mode, int runs)
{
    std::vector<double> values;
    for (int i = 0; i < runs; ++i) {
        QProcess process;
        process.start(self, {mode});
        process.waitForFinished(30000);
        values.push_back(process.readAllStandardOutput().trimmed().toDouble());
    }
    return median(std::move(values));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1)
        return child(argc, argv, argv[1]);
    const QString self = QString::fromLocal8Bit(argv[0]);
    const int runs = 5;
    std::printf("| %-44s | %9s | %-36s | %9s | %6s |\n", "measure", "RSS", "floor", "floor RSS",
                "ratio");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(11, '-').c_str(),
                std::string(38, '-').c_str(), std::string(11, '-').c_str(),
                std::string(8, '-').c_str());
    const double silent = medianMb(self, "silent", runs);
    const double heard = medianMb(self, "heard", runs);
    std::printf("| %-44s | %6.1f MB | %-36s | %6.1f MB | %5.2fx |\n",
                "a 60 s 48 kHz float stereo sound heard", heard, "the same program, nothing heard",
                silent, heard / silent);
    return 0;
}
