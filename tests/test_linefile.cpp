/*
 * Pins down how LineFile turns bytes into lines and back, and how it reads and replaces files on
 * disk. The table tests call decode, encode, encodingOf and representable on bytes in memory; the
 * others go through load and save in temporary folders of their own, so no test depends on
 * another. Reading takes any mix of line breaks and stops at a NUL, while writing ends each line
 * in CR LF. The encoding found on reading is handed back to the caller, who has to pass it on when
 * saving for the file to keep its form.
 */
#include "TestMain.h"
#include "support/Files.h"

#include "store/Failure.h"
#include "store/LineFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// Lets the enum be the type of a test data column, which decidesTheEncoding uses.
Q_DECLARE_METATYPE(LineFile::Encoding)

class LineFileTest : public QObject {
    Q_OBJECT

    static QByteArray cp1251(const QString& text)
    {
        // Encodes with Qt's own converter, so the expected bytes do not come from the code under
        // test. Windows-1251 is not among Qt's built-in encodings and is looked up by name.
        QStringEncoder encoder("windows-1251");
        return encoder.encode(text);
    }
    // Every byte but CR, LF and NUL, in one line.
    static QByteArray everyByteButBreaksAndNul()
    {
        // Gives 253 bytes: 1 to 255 without CR and LF. Those two would split the line and a NUL
        // would end the text, so none of the three can be part of a line.
        QByteArray bytes;
        for (int byte = 1; byte < 256; ++byte) {
            if (byte != '\r' && byte != '\n')
                bytes += char(byte);
        }
        return bytes;
    }

private slots:
    void readsLineBreaks_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::addRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
        QTest::addRow("LF only") << QByteArray("a\nb\n") << QStringList{"a", "b"};
        QTest::addRow("CR only") << QByteArray("a\rb\r") << QStringList{"a", "b"};
        // Two breaks with an empty line between them, as only CR followed by LF is a pair; LF
        // followed by CR is not.
        QTest::addRow("LF then CR") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
        QTest::addRow("LF only, blank line inside")
            << QByteArray("a\n\nb\n") << QStringList{"a", "", "b"};
        QTest::addRow("LF only, blank lines alone") << QByteArray("\n\n") << QStringList{"", ""};
        QTest::addRow("CR LF after an LF") << QByteArray("a\n\r\nb\n") << QStringList{"a", "", "b"};
        QTest::addRow("lone CR between LFs")
            << QByteArray("a\nb\rc\n") << QStringList{"a", "b", "c"};
        // Breaks are told apart one by one, not settled once for the whole file: the lone LFs
        // after a CR LF still end lines, and two in a row give an empty one.
        QTest::addRow("LF-only lines after CR LF")
            << QByteArray("a\r\nb\n\nc\r\n") << QStringList{"a", "b", "", "c"};
        QTest::addRow("blank line inside")
            << QByteArray("a\r\n\r\nb\r\n") << QStringList{"a", "", "b"};
        // The last line counts without a break, and a break at the very end starts no further
        // empty line, so "a\r\nb" and "a\r\nb\r\n" read the same.
        QTest::addRow("last line without break") << QByteArray("a\r\nb") << QStringList{"a", "b"};
        // The NUL ends the whole text, not just its line: "b" stays and "c" is lost. The length of
        // 8 is given because the literal would otherwise be cut at the NUL.
        QTest::addRow("NUL ends text") << QByteArray("a\r\nb\0c\r\n", 8) << QStringList{"a", "b"};
        QTest::addRow("NUL first") << QByteArray("\0a", 2) << QStringList{};
        QTest::addRow("empty file") << QByteArray() << QStringList{};
        QTest::addRow("only breaks") << QByteArray("\r\n\n\r") << QStringList{"", "", ""};
        QTest::addRow("blanks kept") << QByteArray(" a \r\n") << QStringList{" a "};
        QTest::addRow("Windows-1251") << QByteArray("\xea\xee\xf8\xea\xe0\r\n\xa8\xeb\xea\xe0")
                                      << QStringList{"кошка", "Ёлка"};
        QTest::addRow("4095 characters")
            << QByteArray(4095, 'x') + "\r\ny" << QStringList{QString(4095, 'x'), "y"};
    }
    void readsLineBreaks()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QCOMPARE(LineFile::decode(bytes), lines);
    }

    void writesCrLfAfterEveryLine_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addRow("none") << QStringList{} << QByteArray();
        // An empty line is not the same as no line: a list with one empty string writes two bytes,
        // an empty list none.
        QTest::addRow("one empty line") << QStringList{""} << QByteArray("\r\n");
        QTest::addRow("two") << QStringList{"кот", "b"} << QByteArray("\xea\xee\xf2\r\nb\r\n");
    }
    void writesCrLfAfterEveryLine()
    {
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, bytes);
        QCOMPARE(LineFile::encode(lines), bytes);
    }

    // Starts from a file with an LF, a CR and an unfinished last line. Loading and saving it
    // unchanged already rewrites the breaks, so all three lines end in CR LF.
    void savesAndLoadsThroughFiles()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("словарь.ttt");
        QFile raw(path);
        QVERIFY(raw.open(QIODevice::WriteOnly));
        raw.write("one\ntwo\rthree");
        raw.close();

        const QStringList terms = LineFile::load(path);
        QCOMPARE(terms, (QStringList{"one", "two", "three"}));
        LineFile::save(path, terms);
        // Opened anew only after the save, so it reads what now stands under the path even if the
        // save put a new file there.
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QCOMPARE(raw.readAll(), QByteArray("one\r\ntwo\r\nthree\r\n"));
        raw.close();

        // Saving no lines leaves a file of no bytes.
        LineFile::save(path, {});
        QCOMPARE(QFileInfo(path).size(), 0);
    }

    // A write under a lock makes its new file under the name it is given,
    // beside the file it changes (a link's target); when that file was taken
    // away after the last check (by one who took the lock over), or the
    // check says no, nothing changes and the write says it did not commit.
    void aWriteWhoseNewFileWasTakenAwayCommitsNothing_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::addColumn<bool>("mine");      // what the check says
        QTest::addColumn<bool>("takenAway"); // the new file removed after the check
        QTest::addRow("committed") << false << true << false;
        QTest::addRow("the check says no") << false << false << false;
        QTest::addRow("taken away after the check") << false << true << true;
        QTest::addRow("through a link, committed") << true << true << false;
        QTest::addRow("through a link, taken away after the check") << true << true << true;
    }
    // Plays the part of a writer holding a lock. "file" is where the lines really are and "path"
    // what the writer names; they differ only when a link lies between them.
    void aWriteWhoseNewFileWasTakenAwayCommitsNothing()
    {
        QFETCH(bool, throughLink);
        QFETCH(bool, mine);
        QFETCH(bool, takenAway);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("там"));
        const QString file = dir.filePath(throughLink ? "там/Top.top" : "Top.top");
        const QString path = dir.filePath("Top.top");
        LineFile::save(file, {"старая"});
        if (throughLink)
            QVERIFY(QFile::link(file, path));
        const QString newFile =
            dir.filePath(throughLink ? "там/.orfelik-1f.new" : ".orfelik-1f.new");
        // The new file belongs beside the link's target, not beside the link, so putting it in
        // place stays within one folder.
        QCOMPARE(LineFile::newFilePath(path, ".orfelik-1f.new"), newFile);

        bool asked = false;
        // The check is called between the two halves of the save: the new file is already written
        // in full, and the old one still stands. Its answer decides whether the new file may take
        // the old one's place.
        const LineFile::Guard guard{
            [&] {
                asked = true;
                // Written whole under its own name.
                if (Files::readBytes(newFile) != LineFile::encode({"новая", "старая"}))
                    return false;
                // Stands in for another process that removes the new file after the check has
                // looked at it. The check still says yes, so the save itself has to notice the
                // loss.
                if (takenAway)
                    QFile::remove(newFile);
                return mine;
            },
            ".orfelik-1f.new"};
        bool committed = true;
        try {
            LineFile::save(path, {"новая", "старая"}, LineFile::Encoding::Windows1251, guard);
        } catch (const LineFile::NotCommitted&) {
            committed = false;
        }
        // Without this, a save that never called the check would pass the committed rows
        // unnoticed.
        QVERIFY(asked);
        // Committed only if the check agreed and the new file was still there. In the other rows
        // NotCommitted has to be thrown, and the old line "старая" is all the file holds.
        QCOMPARE(committed, mine && !takenAway);
        const QStringList expected =
            committed ? QStringList{"новая", "старая"} : QStringList{"старая"};
        QCOMPARE(LineFile::load(file), expected);
        QVERIFY(QFileInfo(path).isSymLink() == throughLink);
        // The names start with a dot, so hidden files have to be asked for. None may remain,
        // whether the write was committed or not.
        const QStringList leftovers =
            QDir(QFileInfo(file).path()).entryList({".orfelik-*"}, QDir::Files | QDir::Hidden);
        QCOMPARE(leftovers, QStringList{});
    }

    void reportsFilesThatCannotBeUsed()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath("нет.ttt");
        try {
            LineFile::load(missing);
            QFAIL("load of a missing file succeeded");
        } catch (const Failure& e) {
            // The failure carries the bare text with the path, without a full stop.
            QCOMPARE(e.message(), "Cannot open file " + missing);
        }

        // A folder where the file should be: the save fails and the folder stays.
        const QString folder = dir.filePath("busy.ttt");
        QVERIFY(QDir().mkdir(folder));
        try {
            LineFile::save(folder, {"x"});
            QFAIL("save over a folder succeeded");
        } catch (const Failure& e) {
            QCOMPARE(e.message(), "Cannot create file " + folder);
        }
        QVERIFY(QFileInfo(folder).isDir());
    }

    // Anything but a regular file of a sane size: reading gives "Cannot open
    // file" ("File ... is too large" for a file over the bound), at once;
    // writing gives "Cannot create file" and leaves it there.
    void refusesWhatIsNoRegularFile_data()
    {
        QTest::addColumn<QString>("kind"); // see SpecialFiles::make
        QTest::addColumn<bool>("write");
        // One byte over the bound, as a sparse file that takes up hardly any disk space.
        const QString huge = QString("sparse %1").arg(LineFile::maxFileBytes + 1);
        QTest::addRow("read a FIFO") << "fifo" << false;
        QTest::addRow("read a link to a FIFO") << "link to a fifo" << false;
        QTest::addRow("read a socket") << "socket" << false;
        // Not /dev/zero: without the check, reading it would never end.
        QTest::addRow("read a link to /dev/null") << "link to /dev/null" << false;
        QTest::addRow("read a file larger than any line file") << huge << false;
        QTest::addRow("write a FIFO") << "fifo" << true;
        QTest::addRow("write a link to a FIFO") << "link to a fifo" << true;
        QTest::addRow("write a socket") << "socket" << true;
        QTest::addRow("write a device") << "device" << true;
        QTest::addRow("write a link to a device") << "link to a device" << true;
    }
    void refusesWhatIsNoRegularFile()
    {
        QFETCH(QString, kind);
        QFETCH(bool, write);
        QTemporaryDir dir;
        const QString path = dir.filePath("Слова.ttt");
        // Making a device usually needs special rights, so such rows are skipped where they cannot
        // be set up.
        if (!SpecialFiles::make(kind, path))
            QSKIP("cannot be made here");
        // Matches both "fifo" and "link to a fifo", as opening either can wait for the other end.
        // The remaining rows pass an empty path.
        const FifoGuard guard(kind.endsWith("fifo") ? path : QString());
        const auto before = snapshot(dir.path());
        try {
            if (write)
                LineFile::save(path, {"кот"});
            else
                LineFile::load(path);
            QFAIL("a file that is none was used");
        } catch (const Failure& e) {
            // A file too large is named as such.
            const QString expected =
                kind.startsWith("sparse")
                    ? "File " + path + " is too large"
                    : (write ? "Cannot create file " : "Cannot open file ") + path;
            QCOMPARE(e.message(), expected);
        }
        QCOMPARE(snapshot(dir.path()), before);
        // Translates the kind asked for into the word kindOf gives back: a device is a "char
        // device", a sparse file just a "file", and a link is reported as a link whatever it leads
        // to. The save must therefore not have put a regular file in its place.
        QString stays = kind == "device" ? "char device" : kind;
        if (kind.startsWith("link"))
            stays = "link";
        else if (kind.startsWith("sparse"))
            stays = "file";
        QCOMPARE(SpecialFiles::kindOf(path), stays);
    }

    // A file of valid UTF-8 holding any letter beyond ASCII, or one that starts
    // with the UTF-8 byte-order mark, is UTF-8; everything else is
    // Windows-1251, whose Russian text is practically never valid UTF-8.
    void decidesTheEncoding_data()
    {
        using E = LineFile::Encoding;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<E>("encoding");
        QTest::addRow("empty") << QByteArray() << E::Windows1251;
        QTest::addRow("ASCII") << QByteArray("cat\r\ndog\r\n") << E::Windows1251;
        // The bytes of "кошка" are EA EE F8 EA E0. In UTF-8, EA has to be followed by bytes from
        // 80 to BF, and EE is not one, so the text fails as UTF-8 at its second byte.
        QTest::addRow("Windows-1251") << cp1251("кошка\r\nЁлка\r\n") << E::Windows1251;
        QTest::addRow("Windows-1251, capitals and ё") << cp1251("ЁЖИК ёж") << E::Windows1251;
        QTest::addRow("UTF-8") << QString("кошка\r\nЁлка\r\n").toUtf8() << E::Utf8;
        QTest::addRow("UTF-8, decomposed") << QString("и\u0306од\n").toUtf8() << E::Utf8;
        QTest::addRow("UTF-8, one letter among ASCII")
            << QByteArray("a\r\n\xc3\xa9\r\n") << E::Utf8;
        QTest::addRow("BOM") << QByteArray("\xef\xbb\xbf") + QString("кот\r\n").toUtf8()
                             << E::Utf8WithBom;
        QTest::addRow("BOM, ASCII") << QByteArray("\xef\xbb\xbf"
                                                  "cat")
                                    << E::Utf8WithBom;
        QTest::addRow("BOM alone") << QByteArray("\xef\xbb\xbf") << E::Utf8WithBom;
        // "кот" takes six bytes in UTF-8. Without the last one a lone lead byte remains, and a
        // single invalid sequence turns the whole file into Windows-1251.
        QTest::addRow("UTF-8 cut inside its last letter")
            << QString("кот").toUtf8().chopped(1) << E::Windows1251;
        // C0 AF would be "/" written in two bytes instead of one. UTF-8 forbids such longer forms,
        // so a decoder that let them pass would choose wrongly here.
        QTest::addRow("overlong") << QByteArray("\xc0\xaf"
                                                "abc")
                                  << E::Windows1251;
        // These bytes would be U+D800, half of a surrogate pair, and those of the next row
        // U+110000, just past the last code point. Both follow the bit pattern of UTF-8 and are
        // still invalid.
        QTest::addRow("surrogate") << QByteArray("\xed\xa0\x80") << E::Windows1251;
        QTest::addRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << E::Windows1251;
        // The text ends at the NUL, so the invalid FF behind it does not count. The next row is
        // the reverse: the letters behind the NUL do not count either, and "cat" alone is ASCII.
        QTest::addRow("UTF-8 up to a NUL")
            << QString("кот").toUtf8() + QByteArray("\0\xff", 2) << E::Utf8;
        QTest::addRow("letters only after a NUL")
            << QByteArray("cat\0", 4) + QString("кот").toUtf8() << E::Windows1251;
    }
    void decidesTheEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(LineFile::Encoding, encoding);
        QCOMPARE(LineFile::encodingOf(bytes), encoding);
    }

    void readsUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::addRow("composed") << QString("кошка\r\nЁлка").toUtf8()
                                  << QStringList{"кошка", "Ёлка"};
        // The letter and its combining mark stay two characters and are not composed into one, or
        // the line would get other bytes when written back.
        QTest::addRow("decomposed, kept as written")
            << QString("и\u0306од\nе\u0308ж\n").toUtf8() << QStringList{"и\u0306од", "е\u0308ж"};
        QTest::addRow("BOM") << QByteArray("\xef\xbb\xbf") + QString("кот\r\n\r\nёж").toUtf8()
                             << QStringList{"кот", "", "ёж"};
        // The mark settles the encoding, so an invalid byte later on no longer makes the file
        // Windows-1251; it is read as U+FFFD instead.
        QTest::addRow("BOM, invalid inside")
            << QByteArray("\xef\xbb\xbf") + QString("кот\r\n").toUtf8() + "\xff\r\n"
            << QStringList{"кот", QString(QChar::ReplacementCharacter)};
        QTest::addRow("letters beyond Windows-1251")
            << QString("汉字 🐈\r\n").toUtf8() << QStringList{"汉字 🐈"};
    }
    void readsUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        QCOMPARE(LineFile::decode(bytes), lines);
    }

    // Written back in the form it was read in: the lines not changed keep
    // their bytes, every line ends in CR LF, a BOM stays in front.
    void writesBackAsRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("added"); // a line appended before the write; none when empty
        QTest::addColumn<QByteArray>("written");
        const QByteArray bom("\xef\xbb\xbf");
        QTest::addRow("Windows-1251")
            << cp1251("кошка\nЁлка") << "ёж" << cp1251("кошка\r\nЁлка\r\nёж\r\n");
        // All 253 bytes have to survive the way there and back, even 98, to which Windows-1251
        // assigns no character. They are not valid UTF-8, since 80 follows 7F with no lead byte
        // before it.
        QTest::addRow("Windows-1251, every byte") << everyByteButBreaksAndNul() + "\r\n"
                                                  << "" << everyByteButBreaksAndNul() + "\r\n";
        QTest::addRow("UTF-8") << QString("кошка\nЁлка").toUtf8() << "ёж"
                               << QString("кошка\r\nЁлка\r\nёж\r\n").toUtf8();
        QTest::addRow("UTF-8, decomposed kept")
            << QString("и\u0306од\r\n").toUtf8() << "ёж" << QString("и\u0306од\r\nёж\r\n").toUtf8();
        QTest::addRow("BOM") << bom + QString("кот\r\n").toUtf8() << "ёж"
                             << bom + QString("кот\r\nёж\r\n").toUtf8();
        // Without its mark this text would be plain ASCII and the added letters would go out in
        // Windows-1251; the mark keeps the file in UTF-8.
        QTest::addRow("BOM, ASCII, a letter added")
            << bom + "cat\r\n"
            << "ёж" << bom + QString("cat\r\nёж\r\n").toUtf8();
        // Only the first mark is taken off and put back. The second belongs to the first line as a
        // character, so it must be neither dropped nor doubled.
        QTest::addRow("two BOMs, the second is text") << bom + bom + "cat\r\n"
                                                      << "" << bom + bom + "cat\r\n";
        // Pure ASCII counts as Windows-1251, so the added "ёж" is written with one byte a letter,
        // not two.
        QTest::addRow("ASCII, a letter added")
            << QByteArray("cat\r\n") << "ёж" << cp1251("cat\r\nёж\r\n");
    }
    void writesBackAsRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, added);
        QFETCH(QByteArray, written);
        // decode fills this in, and encode has to be given the same value; with another one, the
        // letters beyond ASCII would be written as different bytes.
        LineFile::Encoding encoding{};
        QStringList lines = LineFile::decode(bytes, &encoding);
        if (!added.isEmpty())
            lines << added;
        QCOMPARE(LineFile::encode(lines, encoding), written);

        // The same through a file.
        QTemporaryDir dir;
        const QString path = dir.filePath("словарь.ttt");
        Files::writeBytes(path, bytes);
        // load sets the encoding again from the file, so the second half does not rest on what
        // decode found above.
        lines = LineFile::load(path, &encoding);
        if (!added.isEmpty())
            lines << added;
        LineFile::save(path, lines, encoding);
        QCOMPARE(Files::readBytes(path), written);
    }

    void representableText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("representable");
        QTest::addRow("Russian") << "Ёжик в тумане" << true;
        QTest::addRow("ASCII") << "abc 123" << true;
        QTest::addRow("Chinese") << "汉字" << false;
        // One character outside Windows-1251 is enough to refuse the text, even though "кот" fits.
        QTest::addRow("emoji") << "кот 🐈" << false;
        // Latin letters are not enough either: "ź" and "ł" have no place in Windows-1251, which
        // beyond ASCII holds mainly Cyrillic.
        QTest::addRow("Polish") << "źdźbło" << false;
    }
    void representableText()
    {
        QFETCH(QString, text);
        QFETCH(bool, representable);
        QCOMPARE(LineFile::representable(text), representable);
    }
};

ORFELIK_TEST_MAIN(LineFileTest)
#include "test_linefile.moc"
