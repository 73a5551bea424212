/*
 * Checks the folder and file helpers of the store code against real entries in a temporary folder,
 * and its error-text and file-system-type functions against plain values. Qt Test runs each
 * private slot that has a matching "_data" slot once per row of that table, and the columns are
 * fetched by name. The tests share one temporary folder, which is emptied and made current before
 * each row, so bare names such as "кот.wav" land inside it. Several tests put down files first,
 * call one helper, then look at its result and at what is left on disk.
 */
#include "TestMain.h"
#include "support/Files.h"

#include "store/Failure.h"
#include "store/Folders.h"

#include <QTemporaryDir>

// The folder lives as long as the test object, so entries made by one row would reach the next if
// init() did not remove them.
class FoldersTest : public QObject {
    Q_OBJECT

    QTemporaryDir home;

    // Creates an empty file, or truncates one already there; a relative name is taken from the
    // current folder. A failed check returns from this helper only, so the calling test is marked
    // failed but runs on.
    static void touch(const QString& name)
    {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

private slots:
    // Qt Test calls this before every test function and again before every data row, so each row
    // starts from an empty folder.
    void init()
    {
        // This has to come first: the loop below deletes whatever the current folder holds. If the
        // change fails, QVERIFY returns from init() before anything is removed.
        QVERIFY(QDir::setCurrent(home.path()));
        // On Unix, QDir::System adds FIFOs, sockets, devices and broken links to the listing.
        // Without it, the special files some rows make would stay behind and get in the way of
        // later rows.
        for (const QString& entry : QDir().entryList(QDir::AllEntries | QDir::System |
                                                     QDir::Hidden | QDir::NoDotAndDotDot))
            QVERIFY(QFileInfo(entry).isDir() ? QDir(entry).removeRecursively()
                                             : QFile::remove(entry));
    }

    // An empty "found" means that no file matches. The rows with several files need a file system
    // that keeps names differing only in case or in Unicode form apart.
    void findsSoundsWithoutRegardToCase_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("found");
        QTest::addRow("same case") << QStringList{"кот.Wav"} << "кот.Wav"
                                   << "кот.Wav";
        QTest::addRow("extension") << QStringList{"кот.wav"} << "кот.Wav"
                                   << "кот.wav";
        QTest::addRow("Cyrillic stem") << QStringList{"Собака.WAV"} << "собака.Wav"
                                       << "Собака.WAV";
        QTest::addRow("Ё") << QStringList{"ЁЖ.wav"} << "ёж.Wav"
                           << "ЁЖ.wav";
        // All three files match when case is ignored, so this row shows that an exact spelling is
        // preferred to whichever match is listed first.
        QTest::addRow("exact one wins") << QStringList{"a.WAV", "a.Wav", "a.wav"} << "a.Wav"
                                        << "a.Wav";
        QTest::addRow("none") << QStringList{"кот.wav"} << "кит.Wav"
                              << "";
        // The same letters in their composed and decomposed forms name one
        // sound: й as и + combining breve, ё as е + combining diaeresis.
        QTest::addRow("decomposed on disk") << QStringList{"и\u0306од.wav"} << "йод.Wav"
                                            << "и\u0306од.wav";
        QTest::addRow("composed on disk") << QStringList{"йод.wav"} << "и\u0306од.Wav"
                                          << "йод.wav";
        // Both differences at once: Е + U+0308 has to be composed to Ё and then matched to ё
        // regardless of case, along with "Ж" and the extension.
        QTest::addRow("decomposed, other case") << QStringList{"Е\u0308Ж.WAV"} << "ёж.Wav"
                                                << "Е\u0308Ж.WAV";
        // Neither file equals the asked name, because ".wav" is not ".Wav". The Unicode form
        // therefore has to decide between two inexact matches, and the next row asks for the other
        // form with the list order reversed.
        QTest::addRow("the same form wins") << QStringList{"и\u0306од.wav", "йод.wav"} << "йод.Wav"
                                            << "йод.wav";
        QTest::addRow("the same form wins, decomposed")
            << QStringList{"йод.wav", "и\u0306од.wav"} << "и\u0306од.Wav"
            << "и\u0306од.wav";
        // Matching may join a letter with its mark but may not drop the mark: "иод" and "йод" stay
        // different names.
        QTest::addRow("a base letter alone is another name") << QStringList{"иод.wav"} << "йод.Wav"
                                                             << "";
        QTest::addRow("slash") << QStringList{} << "../кот.Wav"
                               << "";
        QTest::addRow("empty") << QStringList{} << ""
                               << "";
    }
    void findsSoundsWithoutRegardToCase()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, asked);
        QFETCH(QString, found);
        for (const QString& file : files)
            touch(file);
        // The result is the spelling on disk, not the one asked for. QString compares code units,
        // so a composed answer for a decomposed file would fail here.
        QCOMPARE(FindFile(asked), found);
    }

    // A plain name is one that can stand for a single entry in the current folder.
    void plainFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::addRow("word") << "Слова" << true;
        // Blanks and a trailing dot are accepted; among names made of dots, the rows refuse
        // exactly "." and "..".
        QTest::addRow("blanks and dots") << " a b. " << true;
        QTest::addRow("empty") << "" << false;
        QTest::addRow("dot") << "." << false;
        QTest::addRow("dot dot") << ".." << false;
        QTest::addRow("slash") << "a/b" << false;
        QTest::addRow("absolute") << "/etc" << false;
        // The name is built in pieces because a NUL inside a literal would end the string early.
        // System calls also stop at a NUL, so such a name would reach them as just "a".
        QTest::addRow("NUL") << QString("a") + QChar(0) + "b" << false;
    }
    void plainFileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(IsPlainFileName(name), plain);
    }

    void makesDictionaryFoldersOnlyInside()
    {
        QVERIFY(MakeDictionaryFolder("Животные"));
        QVERIFY(QFileInfo("Животные").isDir());
        QVERIFY(!MakeDictionaryFolder("Животные")); // exists
        QVERIFY(!MakeDictionaryFolder("../outside"));
        // A false result alone would not prove that nothing was made, so the parent folder is
        // examined as well.
        QVERIFY(!QFileInfo("../outside").exists());
        QVERIFY(!MakeDictionaryFolder(".."));
        QVERIFY(!MakeDictionaryFolder(""));
    }

    void deletesSoundFilesQuietly()
    {
        touch("Кот.WAV");
        // The argument is the term without an extension; "кот" still has to reach "Кот.WAV".
        DeleteSoundFile("кот");
        QVERIFY(!QFileInfo::exists("Кот.WAV"));
        DeleteSoundFile("кот"); // already gone: nothing happens
        QVERIFY(QDir().mkdir("inner"));
        touch("inner/x.wav");
        // The file does exist at that path, so its survival shows that a term containing a slash
        // deletes nothing.
        DeleteSoundFile("inner/x");
        QVERIFY(QFileInfo::exists("inner/x.wav"));
    }

    // Deleting a term's sound deletes it in whichever form its name was
    // written, and the other form too, so no stale twin is left to be found.
    void deletesTheSoundInEitherForm_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("term");
        QTest::addColumn<QStringList>("left");
        QTest::addRow("decomposed on disk")
            << QStringList{"и\u0306од.wav", "кот.wav"} << "йод" << QStringList{"кот.wav"};
        QTest::addRow("composed on disk, decomposed term")
            << QStringList{"йод.wav", "кот.wav"} << "и\u0306од" << QStringList{"кот.wav"};
        // Stopping after the first match would leave one of these two files behind.
        QTest::addRow("both forms")
            << QStringList{"и\u0306од.wav", "йод.wav"} << "йод" << QStringList{};
        QTest::addRow("other letters stay")
            << QStringList{"иод.wav"} << "йод" << QStringList{"иод.wav"};
    }
    void deletesTheSoundInEitherForm()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, term);
        QFETCH(QStringList, left);
        for (const QString& file : files)
            touch(file);
        DeleteSoundFile(term);
        // The whole listing is compared, so a file deleted by mistake shows up as well as one
        // wrongly left. Sorting by name keeps the order fixed.
        QCOMPARE(QDir().entryList(QDir::Files, QDir::Name), left);
    }

    // A folder named with the same letters in another form is the same
    // dictionary to the user: it already exists.
    void aDictionaryFolderExistsInEitherForm_data()
    {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("made");
        QTest::addRow("decomposed there") << "Е\u0308жики"
                                          << "Ёжики" << false;
        QTest::addRow("composed there") << "Ёжики"
                                        << "Е\u0308жики" << false;
        // Е without the diaeresis is another letter, so both folders may stand side by side.
        QTest::addRow("other letters") << "Ежики"
                                       << "Ёжики" << true;
    }
    void aDictionaryFolderExistsInEitherForm()
    {
        QFETCH(QString, existing);
        QFETCH(QString, name);
        QFETCH(bool, made);
        QVERIFY(QDir().mkdir(existing));
        QCOMPARE(MakeDictionaryFolder(name), made);
        // The count catches a twin folder made despite a false result: one entry when refused, two
        // when made.
        QCOMPARE(QDir().entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), made ? 2 : 1);
    }

    // The sound a new recording of a term is saved as: its composed form.
    void soundNamesAreComposed_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("name");
        QTest::addRow("decomposed й") << "и\u0306од"
                                      << "йод.wav";
        QTest::addRow("decomposed Ё") << "Е\u0308ж"
                                      << "Ёж.wav";
        QTest::addRow("composed") << "ёж"
                                  << "ёж.wav";
        // Unicode has no single character for Cyrillic о with an acute accent, so composing leaves
        // the pair as it is, and the mark must not be lost.
        QTest::addRow("a mark with no composed letter") << "мо\u0301ре"
                                                        << "мо\u0301ре.wav";
    }
    void soundNamesAreComposed()
    {
        QFETCH(QString, term);
        QFETCH(QString, name);
        QCOMPARE(SoundFileName(term), name);
        // Also checks the bytes handed to the file system, which holds only where file names are
        // encoded as UTF-8 and the encoding does not decompose them.
        QCOMPARE(QFile::encodeName(SoundFileName(term)), name.toUtf8());
    }

    // The entry spared (the recording template) stays, whatever the case of
    // the term; a link to it is only a link.
    void deletesAllButTheEntrySpared_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("spared");
        QTest::addColumn<bool>("deleted");
        QTest::addRow("same name") << "Nado"
                                   << "Nado.wav" << false;
        QTest::addRow("other case") << "nado"
                                    << "Nado.wav" << false;
        // A hard link is a second name for the same file, so sparing "Nado.wav" spares "копия.wav"
        // too, although the names have nothing in common.
        QTest::addRow("a hard link to it") << "копия"
                                           << "Nado.wav" << false;
        // The symbolic link is an entry of its own: it goes, while the file it points to has to
        // stay.
        QTest::addRow("a symbolic link to it") << "ссылка"
                                               << "Nado.wav" << true;
        QTest::addRow("another sound") << "кот"
                                       << "Nado.wav" << true;
        // Shows that "Nado.wav" gets no protection from its name; it survives in the other rows
        // only because it was passed as spared.
        QTest::addRow("nothing spared") << "nado"
                                        << "" << true;
    }
    void deletesAllButTheEntrySpared()
    {
        QFETCH(QString, term);
        QFETCH(QString, spared);
        QFETCH(bool, deleted);
        touch("Nado.wav");
        touch("кот.wav");
        QVERIFY(QFile::link("Nado.wav", "ссылка.wav"));
        QCOMPARE(::link("Nado.wav", QFile::encodeName("копия.wav").constData()), 0);
        // The name on disk is looked up before the deletion, as it could not be found afterwards.
        // For the term "nado" it is "Nado.wav".
        const QString sound = FindFile(term + ".wav");
        QVERIFY(!sound.isEmpty());
        // The spared path is absolute while the sound is found by a bare name, so comparing the
        // two texts would not tell that they are one file.
        DeleteSoundFile(term, spared.isEmpty() ? QString() : home.filePath(spared));
        QCOMPARE(!SpecialFiles::kindOf(sound).isEmpty(), !deleted);
        if (!spared.isEmpty())
            QCOMPARE(SpecialFiles::kindOf("Nado.wav"), "file");
    }

    // Only regular files are opened, and not beyond the size asked; nothing
    // waits on a FIFO or reads a device.
    void opensOnlyRegularFiles_data()
    {
        QTest::addColumn<QString>("kind");  // see SpecialFiles::make; "" a plain file of 100 bytes
        QTest::addColumn<QString>("cause"); // empty when it opens
        QTest::addRow("a file") << ""
                                << "";
        // The limit passed below is 100 bytes and is inclusive: 100 opens, 101 is refused.
        QTest::addRow("a file just as large as allowed") << "sparse 100"
                                                         << "";
        QTest::addRow("a file one byte larger") << "sparse 101"
                                                << "File too large";
        QTest::addRow("a link to a file") << "link to a sparse 10"
                                          << "";
        QTest::addRow("nothing") << "none" << systemMessage(ENOENT);
        QTest::addRow("a folder") << "folder"
                                  << "Is a directory";
        QTest::addRow("a FIFO") << "fifo"
                                << "Not a regular file";
        QTest::addRow("a link to a FIFO") << "link to a fifo"
                                          << "Not a regular file";
        // Opening a socket through its path fails in the system call itself with ENXIO on Linux,
        // so the expected text is the system's message and not "Not a regular file".
        QTest::addRow("a socket") << "socket" << systemMessage(ENXIO);
        QTest::addRow("a link to /dev/null") << "link to /dev/null"
                                             << "Not a regular file";
        QTest::addRow("a link to /dev/zero") << "link to /dev/zero"
                                             << "Not a regular file";
        QTest::addRow("a device") << "device"
                                  << "Not a regular file";
    }
    void opensOnlyRegularFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        const QString path = home.filePath("x.ttt");
        if (kind.isEmpty())
            touch(path);
        else if (kind != "none" && !SpecialFiles::make(kind, path))
            QSKIP("cannot be made here");
        // The suffix picks out both FIFO rows, the direct one and the one through a link; the
        // other rows pass an empty path.
        const FifoGuard guard(kind.endsWith("fifo") ? path : QString());
        QString why;
        const int fd = OpenRegularFile(path, 100, &why);
        // Closed before the checks, because a failing QCOMPARE returns at once and would leave the
        // descriptor open.
        if (fd >= 0)
            ::close(fd);
        // An empty cause stands for success, so the next check also requires that no reason is
        // given when the file opens.
        QCOMPARE(fd >= 0, cause.isEmpty());
        QCOMPARE(why, cause);
    }

    void enterFolderReportsTheSystemError_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::addRow("missing") << "nowhere"
                                 << "File not found";
        // An empty path is an error and is not taken to mean the current folder.
        QTest::addRow("empty") << ""
                               << "File not found";
        // The path runs through a regular file, which the test creates, so it fails in another way
        // than a missing folder and has its own message.
        QTest::addRow("a file") << "file/inner"
                                << "Invalid filename";
    }
    void enterFolderReportsTheSystemError()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        touch("file");
        const QString before = CurrentFolder();
        try {
            EnterFolder(path);
            // Reached only if nothing was thrown; QFAIL records the failure and returns from the
            // test.
            QFAIL("entered a folder that cannot be entered");
        } catch (const Failure& e) {
            QCOMPARE(e.message(), message);
        }
        // A failed change must leave the program in the folder where it was.
        QCOMPARE(CurrentFolder(), before);
    }

    // The lock keeps no system lock on its lock file on an SMB share, where
    // the server would keep every other computer from reading it.
    void fileSystemKinds_data()
    {
        // The type is a 64-bit unsigned number because values such as 0xFF534D42 (4283649346) do
        // not fit a signed 32-bit integer and would turn negative there.
        QTest::addColumn<qulonglong>("type");
        QTest::addColumn<bool>("network");
        QTest::addColumn<bool>("smb");
        QTest::addRow("ext4") << qulonglong(0xEF53) << false << false;
        QTest::addRow("tmpfs") << qulonglong(0x01021994) << false << false;
        // NFS and FUSE count as network file systems but not as SMB, while each SMB type below
        // counts as both.
        QTest::addRow("nfs") << qulonglong(0x6969) << true << false;
        QTest::addRow("fuse") << qulonglong(0x65735546) << true << false;
        QTest::addRow("smb") << qulonglong(0x517B) << true << true;
        QTest::addRow("cifs") << qulonglong(0xFF534D42) << true << true;
        QTest::addRow("smb2") << qulonglong(0xFE534D42) << true << true;
    }
    void fileSystemKinds()
    {
        QFETCH(qulonglong, type);
        QFETCH(bool, network);
        QFETCH(bool, smb);
        QCOMPARE(IsNetworkFileSystemType(type), network);
        QCOMPARE(IsSmbFileSystemType(type), smb);
    }

    void ioErrorTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addRow("access") << EACCES << "File access denied";
        QTest::addRow("files") << EMFILE << "Too many open files";
        QTest::addRow("disk") << ENOSPC << "Disk full";
        // A code without a text of its own falls back to its number: where EIO is 5, the text is
        // "I/O error 5".
        QTest::addRow("other") << EIO << QString("I/O error %1").arg(EIO);
    }
    void ioErrorTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(IoErrorText(code), text);
    }
};

ORFELIK_TEST_MAIN(FoldersTest)
#include "test_folders.moc"
