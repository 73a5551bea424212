#include "TestMain.h"
#include "support/Files.h"

#include "store/Failure.h"
#include "store/LineFile.h"

#include <QTemporaryDir>

class LineFileTest : public QObject {
    Q_OBJECT
private slots:
    void readsLineBreaks_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        QTest::addRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
        QTest::addRow("LF only") << QByteArray("a\nb\n") << QStringList{"a", "b"};
        QTest::addRow("CR only") << QByteArray("a\rb\r") << QStringList{"a", "b"};
        QTest::addRow("LF then CR") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
        QTest::addRow("LF only, blank line inside")
            << QByteArray("a\n\nb\n") << QStringList{"a", "", "b"};
        QTest::addRow("LF only, blank lines alone") << QByteArray("\n\n") << QStringList{"", ""};
        QTest::addRow("CR LF after an LF") << QByteArray("a\n\r\nb\n") << QStringList{"a", "", "b"};
        QTest::addRow("lone CR between LFs")
            << QByteArray("a\nb\rc\n") << QStringList{"a", "b", "c"};
        QTest::addRow("LF-only lines after CR LF")
            << QByteArray("a\r\nb\n\nc\r\n") << QStringList{"a", "b", "", "c"};
        QTest::addRow("blank line inside")
            << QByteArray("a\r\n\r\nb\r\n") << QStringList{"a", "", "b"};
        QTest::addRow("last line without break") << QByteArray("a\r\nb") << QStringList{"a", "b"};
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
        QTest::addRow("one empty line") << QStringList{""} << QByteArray("\r\n");
        QTest::addRow("two") << QStringList{"кот", "b"} << QByteArray("\xea\xee\xf2\r\nb\r\n");
    }
    void writesCrLfAfterEveryLine()
    {
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, bytes);
        QCOMPARE(LineFile::encode(lines), bytes);
    }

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
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QCOMPARE(raw.readAll(), QByteArray("one\r\ntwo\r\nthree\r\n"));
        raw.close();

        LineFile::save(path, {});
        QCOMPARE(QFileInfo(path).size(), 0);
    }

    void reportsFilesThatCannotBeUsed()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath("нет.ttt");
        try {
            LineFile::load(missing);
            QFAIL("load of a missing file succeeded");
        } catch (const Failure& e) {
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
    // file", at once; writing gives "Cannot create file" and leaves it there.
    void refusesWhatIsNoRegularFile_data()
    {
        QTest::addColumn<QString>("kind"); // see SpecialFiles::make
        QTest::addColumn<bool>("write");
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
        if (!SpecialFiles::make(kind, path))
            QSKIP("cannot be made here");
        const FifoGuard guard(kind.endsWith("fifo") ? path : QString());
        const auto before = snapshot(dir.path());
        try {
            if (write)
                LineFile::save(path, {"кот"});
            else
                LineFile::load(path);
            QFAIL("a file that is none was used");
        } catch (const Failure& e) {
            QCOMPARE(e.message(), (write ? "Cannot create file " : "Cannot open file ") + path);
        }
        QCOMPARE(snapshot(dir.path()), before);
        QString stays = kind == "device" ? "char device" : kind;
        if (kind.startsWith("link"))
            stays = "link";
        else if (kind.startsWith("sparse"))
            stays = "file";
        QCOMPARE(SpecialFiles::kindOf(path), stays);
    }

    void representableText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("representable");
        QTest::addRow("Russian") << "Ёжик в тумане" << true;
        QTest::addRow("ASCII") << "abc 123" << true;
        QTest::addRow("Chinese") << "汉字" << false;
        QTest::addRow("emoji") << "кот 🐈" << false;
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
