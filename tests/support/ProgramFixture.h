#pragma once

#include "support/CountingBeeper.h"
#include "support/FakeAudioDevice.h"
#include "support/Files.h"
#include "support/FixedClock.h"
#include "support/NamedWindows.h"
#include "support/ScriptedDialogs.h"
#include "support/SoundFiles.h"

#include "app/Program.h"
#include "media/SoundPlayer.h"
#include "store/Folders.h"
#include "store/LineFile.h"
#include "ui/Dict.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <sndfile.h>

// The whole program on scripted dialogs and instant sound, in a home folder of
// its own with an empty results log and a dictionary folder beside it.
struct ProgramFixture {
    QTemporaryDir root;
    QString home = root.filePath("home");
    QString dictionaries = root.filePath("dictionaries");
    ScriptedDialogs script;
    // The program's dialogs: the script unless a test points them elsewhere.
    RelayDialogs dialogs{script};
    CountingBeeper beeps;
    FixedClock clock;
    std::unique_ptr<Program> program;
    std::optional<NamedWindows> named;

    ProgramFixture()
    {
        QDir().mkpath(home);
        QDir().mkpath(dictionaries);
        writeFile(home + "/Top.top", {});
        writeSound(home + "/Nado.wav", 441);
        QDir::setCurrent(home);
        program = std::make_unique<Program>(Services{
            .makeAudio =
                [this] {
                    auto device = std::make_unique<FakeAudioDevice>();
                    device->setInstantPlayback(true);
                    devices_.push_back(device.get());
                    return device;
                },
            .dialogs = dialogs,
            .beeper = beeps,
            .clock = clock,
        });
        program->start();
        named.emplace(*program);
    }
    ~ProgramFixture()
    {
        named.reset();
        program.reset();
        QDir::setCurrent(QDir::tempPath());
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        Files::writeBytes(path, bytes);
    }
    static QByteArray readFile(const QString& path) { return Files::readBytes(path); }
    static void writeSound(const QString& path, qint64 frames = 2205)
    {
        SoundFiles::write(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050,
                          SoundFiles::sine(frames, 1, 0.01, 0.5));
    }

    // A dictionary folder beside the home folder with a sound for every term
    // except those in `silent`; returns the dictionary file.
    QString makeDictionary(const QString& name, const QStringList& terms,
                           const QStringList& silent = {})
    {
        const QString folder = dictionaries + '/' + name;
        QDir().mkpath(folder);
        LineFile::save(folder + '/' + name + ".ttt", terms);
        for (const QString& term : terms) {
            if (!silent.contains(term) && IsPlainFileName(term + ".wav"))
                writeSound(folder + '/' + term + ".wav");
        }
        return folder + '/' + name + ".ttt";
    }

    void open(const QString& dictFile)
    {
        script.opens.push_back(dictFile);
        Form1->N11Click();
    }

    // From now on every device of the program plays each sound for as long
    // as it lasts, as a real one does.
    void playInRealTime()
    {
        for (FakeAudioDevice* device : devices_) {
            device->setInstantPlayback(false);
            device->setRealTimePlayback(true);
        }
    }

    // The main window's audio device (it is made first).
    FakeAudioDevice& audio() const { return *devices_.front(); }

    // The term whose sound the main window played last.
    QString lastPlayed() const
    {
        return QFileInfo(Form1->MediaPlayer->fileName()).completeBaseName();
    }

private:
    std::vector<FakeAudioDevice*> devices_;
};
