/*
 * Checks judging a take, loading and saving sounds, and the player, against real files in
 * temporary folders and a fake audio device. Qt Test runs the private slots as tests; a slot
 * ending in _data fills a table, and its partner runs once for each row. Sounds are generated,
 * written through libsndfile, then passed to the code under test, and the result is compared with
 * an independent read or with what the fake device noted. Expected failures are compared as
 * message text. Tests share no sound, folder or device, but some change the process's working
 * folder or limits and must put them back.
 */
#include "TestMain.h"

#include "media/SoundData.h"
#include "media/SoundPlayer.h"
#include "media/TakeCheck.h"
#include "store/Failure.h"
#include "store/LineFile.h"
#include "support/FakeAudioDevice.h"
#include "support/Files.h"
#include "support/SoundFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// libsndfile packs the container and the sample encoding into one int, so a single comparison with
// this value checks both.
constexpr int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// The message of the Failure the call throws, or a note that it threw none.
template <typename Call> QString errorOf(Call call)
{
    // Only a Failure is caught. Another exception type passes through and fails the test instead
    // of being taken for the expected error.
    try {
        call();
    } catch (const Failure& e) {
        return e.message();
    }
    // Returned as ordinary text, so a test that expected an error shows this note beside the
    // message it wanted.
    return "(no error)";
}

// The program's template: 0.2 s of silence, 22050 Hz, 16-bit, mono.
QString writeTemplate(const QTemporaryDir& dir, const QString& name = "Nado.wav")
{
    const QString path = dir.filePath(name);
    // 4410 frames at 22050 Hz are exactly 200 ms. The player tests count on both numbers, so a
    // change here changes their expected lengths and positions.
    SoundFiles::write(path, wav16, 1, 22050, std::vector<float>(4410, 0.0f));
    return path;
}

// Two channels of one take: the left as given, the right from `right`.
std::vector<float> stereo(const std::vector<float>& left, const std::vector<float>& right)
{
    // Interleaves the channels frame by frame: left {a, b} and right {c, d} give a, c, b, d. The
    // left side sets the length, so the right must have at least as many samples.
    std::vector<float> both;
    for (std::size_t i = 0; i < left.size(); ++i)
        both.insert(both.end(), {left[i], right[i]});
    return both;
}

} // namespace

// Qt needs these to carry the types through the test tables, in addColumn and QFETCH. They must
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(std::vector<float>)
Q_DECLARE_METATYPE(TakeFault)

class MediaTest : public QObject {
    Q_OBJECT
private slots:
    // Generated takes: room noise at -60 dBFS around a word of 0.4 s.
    void takesAreJudged_data()
    {
        QTest::addColumn<std::vector<float>>("samples");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::addColumn<TakeFault>("fault");
        constexpr int rate = 22050;
        const float room = 0.001f;
        // Only the peak, the room after the word and the rate vary between rows. An `after` of 0
        // ends the take on the word itself.
        const auto word = [&](float peak, double after = 0.15, int at = 22050) {
            return SoundFiles::take(at, 0.15, 0.4, after, peak, room);
        };
        // A single sample is raised in the middle of the take, which falls inside the word.
        auto clicked = word(0.5f);
        clicked[clicked.size() / 2] = 1.0f;
        // A click is a sample or two at full scale, as a touch of the
        // microphone or a plug gives it; `count` of them spread over the take,
        // each `shape` (the samples in turn), in every `step`th channel from `first`.
        const auto clicks = [](std::vector<float> samples, int count, std::vector<float> shape,
                               int channels = 1, int first = 0) {
            // Positions are counted in frames, not samples, so a click falls at the same moment
            // whatever the number of channels.
            const std::size_t frames = samples.size() / channels;
            for (int i = 0; i < count; ++i) {
                // Divides the take into count + 1 equal parts and puts a click at each inner
                // border: 3 clicks in 1000 frames start at 250, 500 and 750. None lands on the
                // first frame, and the shape must fit into the part after the last border.
                const std::size_t at = frames * (i + 1) / (count + 1);
                // Successive values go to successive frames of one channel. In stereo with `first`
                // 1, a click at frame 250 writes samples 501, 503 and so on, leaving the left
                // channel alone.
                for (std::size_t k = 0; k < shape.size(); ++k)
                    samples[(at + k) * channels + first] = shape[k];
            }
            return samples;
        };

        QTest::addRow("a word with the room around it")
            << word(0.5f) << 1 << rate << TakeFault::None;
        QTest::addRow("loud, not clipped") << word(0.95f) << 1 << rate << TakeFault::None;
        QTest::addRow("one click at full scale") << clicked << 1 << rate << TakeFault::None;
        QTest::addRow("three clicks")
            << clicks(word(0.5f), 3, {1.0f}) << 1 << rate << TakeFault::None;
        QTest::addRow("clicks of two samples")
            << clicks(word(0.5f), 5, {1.0f, 1.0f}) << 1 << rate << TakeFault::None;
        QTest::addRow("clicks up and down")
            << clicks(word(0.5f), 5, {1.0f, -1.0f}) << 1 << rate << TakeFault::None;
        // Runs of two, two and one at full scale, parted by 0.5. Five loud samples lie close
        // together, yet no run reaches three, so they must not be added up.
        QTest::addRow("clicks in a row, a sample apart")
            << clicks(word(0.5f), 1, {1.0f, 1.0f, 0.5f, -1.0f, -1.0f, 0.5f, 1.0f}) << 1 << rate
            << TakeFault::None;
        // Two hundred samples at full scale in all: the length of a run decides, not the total.
        QTest::addRow("a hundred clicks")
            << clicks(word(0.5f), 100, {-1.0f, -1.0f}) << 1 << rate << TakeFault::None;
        // Clicks are no word: they make a take neither too loud nor loud enough.
        QTest::addRow("clicks in a silent room")
            << clicks(SoundFiles::take(rate, 0.6, 0, 0, 0, room), 4, {1.0f, -1.0f}) << 1 << rate
            << TakeFault::TooQuiet;
        QTest::addRow("a quiet word with clicks")
            << clicks(word(0.02f), 3, {1.0f, 1.0f}) << 1 << rate << TakeFault::TooQuiet;
        // Both channels click in the same frames, so the interleaved buffer holds four full-scale
        // samples in a row. Runs must be counted per channel, where each is only two long;
        // otherwise this take would be called clipped.
        QTest::addRow("stereo, clicks in both channels at once")
            << clicks(clicks(stereo(word(0.5f), word(0.5f)), 4, {1.0f, 1.0f}, 2, 0), 4,
                      {1.0f, 1.0f}, 2, 1)
            << 2 << rate << TakeFault::None;
        QTest::addRow("the shortest flat top: three samples")
            << clicks(word(0.5f), 1, {1.0f, 1.0f, 1.0f}) << 1 << rate << TakeFault::Clipped;
        // The first sample lies exactly on the limit and is needed to make three, so the
        // comparison must include the limit. The three values differ: a flat top need not be
        // perfectly flat.
        QTest::addRow("a flat top at the clip level")
            << clicks(word(0.5f), 1, {TakeLimits::clipLevel, 0.995f, 1.0f}) << 1 << rate
            << TakeFault::Clipped;
        QTest::addRow("clipped") << word(1.6f) << 1 << rate << TakeFault::Clipped;
        QTest::addRow("clipped, and clicks besides")
            << clicks(word(1.6f), 5, {1.0f}) << 1 << rate << TakeFault::Clipped;
        // The left channel alone would pass; a fault in one channel is enough to condemn the take.
        QTest::addRow("clipped in the right channel")
            << stereo(word(0.5f), word(1.6f)) << 2 << rate << TakeFault::Clipped;
        // 20 * log10(0.02) is about -34 and 20 * log10(0.05) about -26. This row and the next hold
        // the loudness limit between those two peaks.
        QTest::addRow("quiet: -34 dBFS") << word(0.02f) << 1 << rate << TakeFault::TooQuiet;
        QTest::addRow("just loud enough: -26 dBFS") << word(0.05f) << 1 << rate << TakeFault::None;
        QTest::addRow("room noise only")
            << SoundFiles::take(rate, 0.6, 0, 0, 0, room) << 1 << rate << TakeFault::TooQuiet;
        QTest::addRow("cut at the end") << word(0.5f, 0) << 1 << rate << TakeFault::CutAtEnd;
        // The rate passed to the check must be the one the take was generated at. A stretch of
        // time at the end has more than twice as many samples per channel here as at 22050 Hz, and
        // stereo doubles them again.
        QTest::addRow("cut at the end, 48 kHz stereo")
            << stereo(word(0.5f, 0, 48000), word(0.5f, 0, 48000)) << 2 << 48000
            << TakeFault::CutAtEnd;
        // 0.04 s is 882 frames of room noise, which is already enough to show that the word had
        // ended.
        QTest::addRow("released 40 ms after the word")
            << word(0.5f, 0.04) << 1 << rate << TakeFault::None;
        // Only one fault is reported for a take. This row and the next fix the order: clipping and
        // quietness both come before a cut end.
        QTest::addRow("clipped and cut: clipped")
            << word(1.6f, 0) << 1 << rate << TakeFault::Clipped;
        QTest::addRow("quiet and cut: quiet") << word(0.02f, 0) << 1 << rate << TakeFault::TooQuiet;
        // With no pause in it the room cannot be told from the word.
        QTest::addRow("a tone from end to end")
            << SoundFiles::sine(rate / 2, 1, 0.01, 0.5f) << 1 << rate << TakeFault::None;
        // No samples make 0 frames, and the data pointer of an empty vector may be null, so the
        // check must return without reading from it.
        QTest::addRow("nothing") << std::vector<float>{} << 1 << rate << TakeFault::None;
    }
    void takesAreJudged()
    {
        QFETCH(std::vector<float>, samples);
        QFETCH(int, channels);
        QFETCH(int, rate);
        QFETCH(TakeFault, fault);
        // The check takes a count of frames, hence the division: 200 stereo samples are 100
        // frames.
        QCOMPARE(checkTake(samples.data(), qint64(samples.size()) / channels, channels, rate),
                 fault);
    }

    void roundTripKeepsFormat_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("sampleRate");
        // How far a re-encoded sample may stray: 0 where the codec is exact.
        QTest::addColumn<float>("tolerance");
        // A tolerance of 0 fits codecs where encoding a decoded value gives the same code again,
        // even coarse ones such as 8-bit or µ-law.
        QTest::addRow("8-bit unsigned") << (SF_FORMAT_WAV | SF_FORMAT_PCM_U8) << 1 << 11025 << 0.f;
        QTest::addRow("16-bit mono") << wav16 << 1 << 22050 << 0.f;
        QTest::addRow("16-bit stereo") << wav16 << 2 << 44100 << 0.f;
        QTest::addRow("24-bit") << (SF_FORMAT_WAV | SF_FORMAT_PCM_24) << 1 << 48000 << 0.f;
        // Samples are held as float, whose 24-bit precision cannot carry every 32-bit integer
        // value, so a tiny rounding is allowed.
        QTest::addRow("32-bit") << (SF_FORMAT_WAV | SF_FORMAT_PCM_32) << 1 << 22050 << 1e-6f;
        QTest::addRow("float") << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 2 << 22050 << 0.f;
        QTest::addRow("µ-law") << (SF_FORMAT_WAV | SF_FORMAT_ULAW) << 1 << 8000 << 0.f;
        QTest::addRow("A-law") << (SF_FORMAT_WAV | SF_FORMAT_ALAW) << 1 << 8000 << 0.f;
        // ADPCM stores differences predicted from earlier samples, so encoding decoded sound again
        // does not give back the same values.
        QTest::addRow("IMA ADPCM") << (SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM) << 1 << 22050 << 0.05f;
        QTest::addRow("MS ADPCM") << (SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM) << 2 << 22050 << 0.05f;
    }
    void roundTripKeepsFormat()
    {
        QFETCH(int, format);
        QFETCH(int, channels);
        QFETCH(int, sampleRate);
        QFETCH(float, tolerance);
        QTemporaryDir dir;
        const QString original = dir.filePath("исходный.wav");
        SoundFiles::write(original, format, channels, sampleRate,
                          SoundFiles::sine(sampleRate / 4, channels, 0.01, 0.7f));
        // The reference is what the file decodes to, not the generated sine: writing it has
        // already rounded the samples, and a padded codec may hold more frames than were given.
        const SoundFiles::Contents before = SoundFiles::read(original);

        const SoundData sound = SoundData::load(original);
        QCOMPARE(sound.format(), format);
        QCOMPARE(sound.channels(), channels);
        QCOMPARE(sound.sampleRate(), sampleRate);
        QCOMPARE(sound.frames(), before.info.frames);
        QCOMPARE(SoundFiles::largestDifference(sound.samples(), before.samples), 0.f);

        const QString copy = dir.filePath("копия.wav");
        sound.save(copy);
        const SoundFiles::Contents after = SoundFiles::read(copy);
        QCOMPARE(after.info.format, format);
        QCOMPARE(after.info.channels, channels);
        QCOMPARE(after.info.samplerate, sampleRate);
        QCOMPARE(after.info.frames, before.info.frames);
        // ADPCM pads the last block; what it decodes there is not ours to keep.
        const std::size_t written = std::size_t(sampleRate / 4) * channels;
        // Compares only the samples that were really written. For stereo at 22050 Hz that is 22050
        // / 4 = 5512 frames, or 11024 samples; `before` and `after` may both run on past them.
        const float strayed = SoundFiles::largestDifference(
            {after.samples.begin(), after.samples.begin() + written},
            {before.samples.begin(), before.samples.begin() + written});
        QVERIFY2(strayed <= tolerance, qPrintable(QString::number(strayed)));
        // Just the original and the copy: saving must leave no temporary file behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
    }

    void loadIgnoresAnAbsurdFrameCount()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("huge.wav");
        const std::vector<float> samples = SoundFiles::sine(1000, 1, 0.01, 0.5f);
        SoundFiles::write(path, wav16, 1, 22050, samples);
        QByteArray bytes = Files::readBytes(path);
        // The chunk's size field follows its four-letter name. A search without result gives -1,
        // which the next check stops before the wrong bytes are overwritten.
        const qsizetype data = bytes.indexOf("data");
        QVERIFY(data > 0);
        // The sizes are little-endian, so this claims 0x7ffffff0 bytes, over a billion 16-bit
        // frames, where 2000 bytes follow. The size at offset 4, for the whole RIFF file, is
        // raised to match.
        bytes.replace(data + 4, 4, QByteArray("\xf0\xff\xff\x7f", 4));
        bytes.replace(4, 4, QByteArray("\xff\xff\xff\x7f", 4));
        Files::writeBytes(path, bytes);

        const SoundData sound = SoundData::load(path);
        // The frames really present count, not those the header promises. Taking the header at its
        // word would mean asking for gigabytes of memory.
        QCOMPARE(sound.frames(), 1000);
        // One 16-bit step is about 3e-5, so 1e-4 allows for rounding and nothing more.
        QVERIFY(SoundFiles::largestDifference(sound.samples(), samples) < 1e-4f);
    }

    void loadErrorsNameTheFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind"); // SpecialFiles::make; "" a file of contents
        QTest::addColumn<QByteArray>("contents");
        // Empty when the cause is libsndfile's own words, which are not ours to fix.
        QTest::addColumn<QString>("cause");
        // A null QByteArray means that no file is written, so the name stays missing. The
        // zero-length row passes an empty but non-null one, which does create a file.
        QTest::addRow("missing") << "собака.Wav"
                                 << "" << QByteArray() << systemMessage(ENOENT);
        QTest::addRow("directory") << "x.wav"
                                   << "folder" << QByteArray() << "Is a directory";
        QTest::addRow("zero length") << "пусто.wav"
                                     << "" << QByteArray("") << "";
        QTest::addRow("text") << "текст.wav"
                              << "" << QByteArray("собака\r\nкорова\r\n") << "";
        // The length is given because the text contains zero bytes, at which a plain string would
        // end. The 16 bytes stop right after the name of the format chunk, before its contents.
        QTest::addRow("truncated header") << "обрыв.wav"
                                          << "" << QByteArray("RIFF\x24\x08\0\0WAVEfmt ", 16) << "";
        QTest::addRow("a FIFO") << "труба.wav"
                                << "fifo" << QByteArray() << "Not a regular file";
        QTest::addRow("a link to a FIFO")
            << "труба.wav"
            << "link to a fifo" << QByteArray() << "Not a regular file";
        // Linux refuses to open a socket's path at all, so the error is the system's own and not
        // the one about regular files.
        QTest::addRow("a socket") << "гнездо.wav"
                                  << "socket" << QByteArray() << systemMessage(ENXIO);
        // This device never comes to an end, so a loader that read until the end of the file would
        // not return.
        QTest::addRow("a link to /dev/zero")
            << "нули.wav"
            << "link to /dev/zero" << QByteArray() << "Not a regular file";
        // One byte over the limit. Being sparse, the file takes up hardly any disk space.
        QTest::addRow("larger than any sound")
            << "огромный.wav" << QString("sparse %1").arg(SoundData::maxFileBytes + 1)
            << QByteArray() << "File too large";
    }
    void loadErrorsNameTheFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QByteArray, contents);
        QFETCH(QString, cause);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // Rows with a kind keep their contents null; otherwise the second branch would go on to
        // write into the special file just made.
        if (!kind.isEmpty() && !SpecialFiles::make(kind, path))
            QSKIP("cannot be made here");
        else if (!contents.isNull())
            Files::writeBytes(path, contents);
        // Matches both the FIFO and the link to one, since both kinds end in "fifo". The guard
        // must live until after the load, because opening a FIFO can block while nobody holds its
        // other end.
        const FifoGuard guard(kind.endsWith("fifo") ? path : QString());

        // Linux lists a process's open descriptors in this folder. Equal counts before and after
        // show that a failed load has closed the file it opened.
        const auto openFiles = [] { return QDir("/proc/self/fd").entryList(QDir::Files).size(); };
        const qsizetype before = openFiles();
        const QString message = errorOf([&] { SoundData::load(path); });
        QCOMPARE(openFiles(), before);
        const QString prefix = "Cannot open sound file " + path + ": ";
        QVERIFY2(message.startsWith(prefix), qPrintable(message));
        // libsndfile's wording can differ between its releases, so the test asks only for some
        // text, more than three characters, after the prefix.
        if (cause.isEmpty())
            QVERIFY2(message.size() > prefix.size() + 3, qPrintable(message));
        else
            QCOMPARE(message, prefix + cause);
    }

    // A rate no recording has is no sound: a few bytes at 8 Hz would play for
    // minutes.
    void sampleRatesOfSounds_data()
    {
        // The rows stand on both sides of each border: 1000 and 768000 are accepted, 999 and
        // 768001 are not. The largest rate still fits an int.
        QTest::addColumn<int>("rate");
        QTest::addColumn<bool>("sound");
        QTest::addRow("1 Hz") << 1 << false;
        QTest::addRow("8 Hz") << 8 << false;
        QTest::addRow("999 Hz") << 999 << false;
        QTest::addRow("1000 Hz") << 1000 << true;
        QTest::addRow("8000 Hz") << 8000 << true;
        QTest::addRow("768000 Hz") << 768000 << true;
        QTest::addRow("768001 Hz") << 768001 << false;
        QTest::addRow("2,000,000,000 Hz") << 2000000000 << false;
    }
    void sampleRatesOfSounds()
    {
        QFETCH(int, rate);
        QFETCH(bool, sound);
        QTemporaryDir dir;
        const QString path = dir.filePath("кот.wav");
        SoundFiles::write(path, wav16, 1, rate, SoundFiles::sine(2000, 1, 0.01, 0.5));
        // 2000 mono frames of 16 bits are 4000 bytes, plus the header. This makes sure the odd
        // rate did not spoil the writing, so a refusal below is due to the rate alone.
        QVERIFY(QFileInfo(path).size() > 4000);
        const QString message = errorOf([&] { SoundData::load(path); });
        QCOMPARE(message, sound ? QString("(no error)")
                                : "Cannot open sound file " + path + ": Not a sound");
    }

    void failedSaveLeavesTheOldFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addRow("missing folder") << "missing folder";
        QTest::addRow("read-only folder") << "read-only folder";
        QTest::addRow("file size limit") << "file size limit";
    }
    void failedSaveLeavesTheOldFile()
    {
        QFETCH(QString, how);
        QTemporaryDir dir;
        // One second is 44100 bytes of samples, far more than the 4096 allowed in the size limit
        // case, so that save must break off midway.
        const SoundData sound(1, 22050, wav16, SoundFiles::sine(22050, 1, 0.01, 0.5f));
        QString target = dir.filePath("слово.wav");
        const QByteArray old("not touched");
        Files::writeBytes(target, old);

        QString message;
        if (how == "missing folder") {
            // Only the target moves. The old file stays in the outer folder, and the checks at the
            // end look at it there.
            target = dir.filePath("нет/слово.wav");
            message = errorOf([&] { sound.save(target); });
            QVERIFY(!QFileInfo::exists(target));
        } else if (how == "read-only folder") {
            // Root may write regardless of permissions, so the save would succeed and prove
            // nothing.
            if (geteuid() == 0)
                QSKIP("permissions do not hold back root");
            // Without write permission on the folder no file can be created or renamed in it,
            // though the old file itself can still be written. The save must therefore fail rather
            // than overwrite that file in place.
            QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
            message = errorOf([&] { sound.save(target); });
            // Given back before the checks, since a failed check returns from the test at once and
            // the temporary folder could then not be emptied.
            QFile::setPermissions(dir.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        } else {
            // Writing stops part way through, as on a full disk.
            rlimit saved{};
            QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
            // Only the soft limit is lowered. The hard limit stays as it was, which lets an
            // ordinary user raise the soft one again.
            rlimit small = saved;
            small.rlim_cur = 4096;
            // By default this signal ends the process. When it is ignored, the write fails with an
            // error that the save can report.
            const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
            message = errorOf([&] { sound.save(target); });
            // The limit holds for the whole process, the test's own output files included, so it
            // is lifted before anything is checked.
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, oldHandler);
        }
        QVERIFY2(message.startsWith("Cannot save sound file " + target + ": "),
                 qPrintable(message));
        QCOMPARE(Files::readBytes(dir.filePath("слово.wav")), old);
        // Neither a half-written file nor a temporary one may remain beside the old one.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"слово.wav"});
    }

    void nothingOpen()
    {
        // Declared before the player in each of these tests, so that it is destroyed after the
        // player that works on it.
        FakeAudioDevice device;
        SoundPlayer player(device);
        QVERIFY(!player.isOpen());
        QCOMPARE(errorOf([&] { player.play(false); }), "No MCI device open");
        QCOMPARE(errorOf([&] { player.play(true); }), "No MCI device open");
        QCOMPARE(errorOf([&] { player.record(); }), "No MCI device open");
        QCOMPARE(errorOf([&] { player.save(); }), "No MCI device open");
        // Closing and rewinding are allowed with nothing open, unlike playing, recording and
        // saving; an exception here would fail the test.
        player.close();
        player.seekToStart();
        QCOMPARE(player.position(), 0);
        QCOMPARE(player.length(), 0);
        QCOMPARE(device.playCount(), 0);
    }

    void openFailureLeavesNothingOpen()
    {
        QTemporaryDir dir;
        FakeAudioDevice device;
        SoundPlayer player(device);
        player.setFileName(writeTemplate(dir));
        player.open();
        QVERIFY(player.isOpen());
        player.setFileName(dir.filePath("нет.wav"));
        // The first sound is still open at this point. A failed open must not fall back on it: the
        // player ends up closed.
        QCOMPARE(errorOf([&] { player.open(); }),
                 "Cannot open sound file " + player.fileName() + ": " + systemMessage(ENOENT));
        QVERIFY(!player.isOpen());
        QCOMPARE(errorOf([&] { player.play(false); }), "No MCI device open");
    }

    void opensAnotherSound()
    {
        QTemporaryDir dir;
        FakeAudioDevice device;
        SoundPlayer player(device);
        player.setFileName(writeTemplate(dir));
        player.open();
        // Lengths and positions are in milliseconds: 4410 / 22050 is 200 ms, and the 11025 frames
        // of the next sound are 500 ms.
        QCOMPARE(player.length(), 200);
        const QString word = dir.filePath("корова.wav");
        SoundFiles::write(word, wav16, 1, 22050, SoundFiles::sine(11025, 1, 0.01, 0.5f));
        player.setFileName(word);
        player.open();
        QCOMPARE(player.length(), 500);
        QCOMPARE(player.position(), 0);
    }

    void relativeNamesFollowTheWorkingFolder()
    {
        QTemporaryDir first;
        QTemporaryDir second;
        writeTemplate(first, "слово.wav");
        const QString saved = QDir::currentPath();
        FakeAudioDevice device;
        SoundPlayer player(device);
        // The name is set before the working folder changes, so it must be kept as given and
        // looked up anew by each open and save. Were it made absolute here, neither step would use
        // the intended folder.
        player.setFileName("слово.wav");
        QVERIFY(QDir::setCurrent(first.path()));
        player.open();
        QVERIFY(QDir::setCurrent(second.path()));
        player.save();
        // Restored before the check, which may return early, and before the temporary folders are
        // deleted.
        QDir::setCurrent(saved);
        QCOMPARE(SoundData::load(second.filePath("слово.wav")).frames(), 4410);
    }

    void playWithWaitHearsTheRest()
    {
        QTemporaryDir dir;
        FakeAudioDevice device;
        SoundPlayer player(device);
        player.setFileName(writeTemplate(dir));
        player.open();
        bool timerRan = false;
        // A zero timer fires as soon as events are processed. That it has run by the time play
        // returns shows that the waiting keeps the event loop going.
        QTimer::singleShot(0, this, [&] { timerRan = true; });
        player.play(true);
        QVERIFY(device.playbackFinished());
        QVERIFY(timerRan);
        QCOMPARE(device.playCount(), 1);
        QCOMPARE(device.playbacks()[0].from, 0);
        QCOMPARE(device.playbacks()[0].sound->frames(), 4410);
        QCOMPARE(player.position(), player.length());
    }

    // A device that never tells the end holds a waiting play no longer than
    // the sound's length and a small margin.
    void playWithWaitEndsWithoutTheDevice()
    {
        QTemporaryDir dir;
        FakeAudioDevice device;
        device.setEndlessPlayback(true);
        SoundPlayer player(device);
        const QString path = dir.filePath("кот.wav");
        // 100 frames last under 5 ms, so the player's own time limit should end the wait almost at
        // once.
        SoundFiles::write(path, wav16, 1, 22050, SoundFiles::sine(100, 1, 0.01, 0.5));
        player.setFileName(path);
        player.open();
        // Were the play never to end, this ends it, and the test fails.
        bool rescued = false;
        // The device is the timer's context object, so the timer is dropped along with it when the
        // test returns, and the callback cannot touch locals that are gone.
        QTimer::singleShot(30000, &device, [&] {
            rescued = true;
            device.stopPlayback();
        });
        player.play(true);
        QVERIFY(!rescued);
        QCOMPARE(device.playCount(), 1);
        // The device still counts as playing, so the return came from the player's limit and not
        // from a report of the end.
        QVERIFY(!device.playbackFinished());
    }

    void playWithoutWaitReturnsAtOnce()
    {
        QTemporaryDir dir;
        FakeAudioDevice device;
        SoundPlayer player(device);
        player.setFileName(writeTemplate(dir));
        player.open();
        player.play(false);
        // No events have been processed since play returned, so the fake device cannot have
        // finished yet. QTRY_VERIFY below runs the event loop until it has.
        QVERIFY(!device.playbackFinished());
        QCOMPARE(player.position(), 0);
        QTRY_VERIFY(device.playbackFinished());
        QCOMPARE(player.position(), 200);
    }

    void playAtTheEndRewinds()
    {
        QTemporaryDir dir;
        FakeAudioDevice device;
        device.setInstantPlayback(true);
        SoundPlayer player(device);
        player.setFileName(writeTemplate(dir));
        player.open();
        player.play(true);
        QCOMPARE(player.position(), 200);
        // The position is at the end, where nothing is left to hear, so the player goes back to 0
        // first. The third play does the same without waiting.
        player.play(true);
        player.play(false);
        QCOMPARE(device.playCount(), 3);
        for (const auto& playback : device.playbacks())
            QCOMPARE(playback.from, 0);
        QCOMPARE(player.position(), 200);
    }

    // A played sound lets its samples go and stays open; played again, it is
    // read again. A sound recorded into keeps its samples.
    void unloadKeepsTheSoundOpen()
    {
        QTemporaryDir dir;
        FakeAudioDevice device;
        device.setInstantPlayback(true);
        SoundPlayer player(device);
        player.setFileName(writeTemplate(dir));
        player.open();
        // This file does not exist. Reading the samples again must use the file the sound was
        // opened from, not the name set since, or the second play would fail.
        player.setFileName(dir.filePath("другое.wav"));
        player.play(true);
        player.unload();
        QVERIFY(player.isOpen());
        QVERIFY(!player.loaded());
        QCOMPARE(player.position(), 200);
        QCOMPARE(player.length(), 200);
        // A weak pointer does not keep the samples alive. Once the device's list is cleared, its
        // expiry proves that the player holds no share either.
        const std::weak_ptr<const SoundData> played = device.playbacks()[0].sound;
        device.clearPlaybacks();
        QVERIFY(played.expired());

        player.play(true);
        QVERIFY(player.loaded());
        QCOMPARE(device.playbacks().back().from, 0);
        QCOMPARE(device.playbacks().back().sound->frames(), 4410);

        // 2205 frames are 100 ms. The play above left the position at 200, so the take is added
        // there and the length becomes 300.
        device.setCaptureFrames(std::vector<float>(2205, 0.25f));
        player.record();
        player.seekToStart();
        // The file does not contain the take, so letting these samples go would lose it; unload
        // must leave them in memory.
        player.unload();
        QVERIFY(player.loaded());
        QCOMPARE(player.length(), 300);
    }

    void recordAfterTheTemplateAppendsTheTake()
    {
        QTemporaryDir dir;
        FakeAudioDevice device;
        const std::vector<float> take = SoundFiles::sine(6615, 1, 0.02, 0.5f);
        device.setCaptureFrames(take);
        SoundPlayer player(device);
        const QString path = writeTemplate(dir);
        player.setFileName(path);
        player.open();
        // Recording starts at the current position. Playing to the end first is what makes the
        // take follow the template instead of replacing it.
        player.play(true);
        player.record();
        QVERIFY(device.capturing());
        QCOMPARE(device.captureRate(), 22050);
        QCOMPARE(device.captureChannels(), 1);
        // The take has 6615 frames, or 300 ms, after the template's 200. The length already
        // includes it while the capture is still running.
        QCOMPARE(player.length(), 500);
        QCOMPARE(player.position(), 500);

        // A second record during a capture changes nothing: no new capture starts and what was
        // recorded stays.
        player.record();
        QCOMPARE(device.captureCount(), 1);
        QCOMPARE(player.length(), 500);

        // Rewinding also ends the capture, and the recorded sound is kept.
        player.seekToStart();
        QVERIFY(!device.capturing());
        QCOMPARE(player.position(), 0);
        QCOMPARE(player.length(), 500);

        player.save();
        const SoundFiles::Contents saved = SoundFiles::read(path);
        QCOMPARE(saved.info.format, wav16);
        QCOMPARE(saved.info.channels, 1);
        QCOMPARE(saved.info.samplerate, 22050);
        QCOMPARE(saved.info.frames, 4410 + 6615);
        const std::vector<float> head(saved.samples.begin(), saved.samples.begin() + 4410);
        const std::vector<float> tail(saved.samples.begin() + 4410, saved.samples.end());
        // Silence survives 16-bit storage exactly, so the template part must match to the last
        // bit. The take is rounded when saved and gets a small tolerance.
        QCOMPARE(SoundFiles::largestDifference(head, std::vector<float>(4410, 0.f)), 0.f);
        QVERIFY(SoundFiles::largestDifference(tail, take) < 1e-4f);
    }

    void recordingFromTheStartReplacesTheSound()
    {
        QTemporaryDir dir;
        FakeAudioDevice device;
        // The samples are interleaved, so 2205 * 2 values are 2205 stereo frames, or 100 ms.
        device.setCaptureFrames(std::vector<float>(2205 * 2, 0.25f));
        SoundPlayer player(device);
        const QString path = dir.filePath("стерео.wav");
        SoundFiles::write(path, wav16, 2, 22050, std::vector<float>(4410 * 2, 0.f));
        player.setFileName(path);
        player.open();
        player.record();
        QCOMPARE(device.captureChannels(), 2);
        // The position is 0 after opening, so the old 200 ms are dropped entirely, including the
        // half that lies beyond the end of the shorter take.
        QCOMPARE(player.length(), 100);
        player.seekToStart();
        player.save();
        QCOMPARE(SoundFiles::read(path).info.frames, 2205);
    }

    void closeEndsRecordingAndPlayback()
    {
        QTemporaryDir dir;
        FakeAudioDevice device;
        device.setCaptureFrames(std::vector<float>(2205, 0.25f));
        SoundPlayer player(device);
        const QString path = writeTemplate(dir);
        player.setFileName(path);
        player.open();
        player.play(true);
        player.record();
        player.close();
        QVERIFY(!device.capturing());
        QVERIFY(!player.isOpen());
        QCOMPARE(player.length(), 0);
        // Closing does not save: the take is dropped, and the file still has the template's 4410
        // frames.
        QCOMPARE(SoundData::load(path).frames(), 4410);

        player.open();
        player.play(false);
        // The play has just begun and no events have run, so only the close can have ended it.
        player.close();
        QVERIFY(device.playbackFinished());
    }

    void saveDoesNotStopPlayback()
    {
        QTemporaryDir dir;
        FakeAudioDevice device;
        SoundPlayer player(device);
        player.setFileName(writeTemplate(dir));
        player.open();
        player.play(false);
        // The new name affects the save alone; the sound being played stays open and in use.
        player.setFileName(dir.filePath("копия.wav"));
        player.save();
        QVERIFY(!device.playbackFinished());
        QCOMPARE(SoundData::load(player.fileName()).frames(), 4410);
    }

    void shippedSoundsLoad()
    {
        // The tests need this variable to name the source folder, as the sounds are read from
        // there.
        const QDir assets(qEnvironmentVariable("ORFELIK_SOURCE_DIR") + "/assets");
        const SoundData nado = SoundData::load(assets.filePath("Nado.wav"));
        QCOMPARE(nado.format(), wav16);
        QCOMPARE(nado.sampleRate(), 22050);
        QCOMPARE(nado.channels(), 1);
        QCOMPARE(nado.milliseconds(nado.frames()), 200);

        const QDir demo(assets.filePath("demo/Пример"));
        const QStringList words = LineFile::load(demo.filePath("Пример.ttt"));
        // Guards the loop below: with a list that came out empty it would check nothing and still
        // pass.
        QVERIFY(words.size() >= 10);
        for (const QString& word : words) {
            const SoundData sound = SoundData::load(demo.filePath(word + ".wav"));
            QCOMPARE(sound.format(), wav16);
            QCOMPARE(sound.sampleRate(), 22050);
            QCOMPARE(sound.channels(), 1);
            // 2205 frames are a tenth of a second; anything shorter could hardly be a spoken word.
            // The message names the word at fault.
            QVERIFY2(sound.frames() > 2205, qPrintable(word));
        }
    }
};

// The class is defined in a .cpp file, so the code that moc generates for its slots has to be
// included at the end, after the class is complete.
ORFELIK_TEST_MAIN(MediaTest)
#include "test_media.moc"
