#include "support/Files.h"

#include "store/Dictionary.h"
#include "store/Failure.h"
#include "store/LineFile.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <utility>

// The dictionary file's rules without a window: what an edit writes when the
// file is as this copy left it, and when another copy changed it meanwhile.
namespace {

// The list a window would show, and what the edits did to it.
class ShownList : public Dictionary::List {
public:
    explicit ShownList(QStringList lines) : lines_(std::move(lines)) {}

    QStringList terms() const override { return lines_; }
    void removeRow(qsizetype row) override
    {
        lines_.removeAt(row);
        // Logged beside the real change, so a test can tell a single row taken out from a list
        // rebuilt from the file, even where both would show the same terms.
        calls << "removeRow";
    }
    void replace(const QStringList& lines) override
    {
        lines_ = lines;
        calls << "replace";
    }

    // The edits made on the list, in order. Tests compare the whole log, so an extra call fails
    // them as much as a missing one.
    QStringList calls;

private:
    QStringList lines_;
};

// A list whose first removal lets another computer in (see
// anEditWhoseLockWasLostIsMadeAgain).
class TakenOverList : public ShownList {
public:
    TakenOverList(QStringList lines, std::function<void()> otherComputer)
        : ShownList(std::move(lines)), otherComputer_(std::move(otherComputer))
    {
    }
    void removeRow(qsizetype row) override
    {
        // The row goes first, so the other computer steps in when the list has already followed
        // the edit but the edit is not yet committed.
        ShownList::removeRow(row);
        // The exchange empties the member before the function runs, so a second removal during the
        // repeated edit cannot bring the other computer in again.
        if (otherComputer_)
            std::exchange(otherComputer_, {})();
    }

private:
    std::function<void()> otherComputer_;
};

using Lines = std::optional<QStringList>; // nothing: unchanged

// Builds both the files and the expected results with LineFile's own encoder. Rows about other
// line breaks spell their bytes out instead.
QByteArray lines(const QStringList& terms)
{
    return LineFile::encode(terms);
}

// A null `bytes` removes the file.
void putFile(const QString& path, const QByteArray& bytes)
{
    // A failed removal is ignored, because the file need not exist yet. Null and empty differ
    // below: QByteArray() leaves no file, while QByteArray("") writes one of zero bytes.
    QFile::remove(path);
    if (!bytes.isNull())
        Files::writeBytes(path, bytes);
}

} // namespace

Q_DECLARE_METATYPE(LineFile::Encoding)

class DictionaryTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString path_;

    // What this copy knows: a null `before` is a new dictionary, never read.
    Dictionary opened(const QByteArray& before)
    {
        // The folder passed here is the home folder, where the sound template is looked for; the
        // dictionary file of these tests lies in the same one.
        Dictionary dictionary(dir_.path());
        if (!before.isNull()) {
            putFile(path_, before);
            dictionary.load(path_);
        }
        return dictionary;
    }

private slots:
    // Qt Test calls this before each data row, not once per test function, so no row sees the
    // files of the one before.
    void init()
    {
        QVERIFY(dir_.isValid());
        // The tests name sounds by relative paths such as "а.wav", which resolve only while this
        // is the working folder.
        QVERIFY(QDir::setCurrent(dir_.path()));
        path_ = dir_.filePath("Слова.ttt");
        // Leftovers would break later rows: theTemplateIsNeverSavedOver makes a link under a fixed
        // name in each row, and making it fails if the name is taken.
        for (const QString& name : QDir(dir_.path()).entryList(QDir::Files))
            QFile::remove(dir_.filePath(name));
    }
    // Steps out of the temporary folder, so the process does not stand in it when QTemporaryDir
    // removes it.
    void cleanup() { QDir::setCurrent(QDir::tempPath()); }

    void sameTermAmongItsEquals_data()
    {
        // A row of the shown list is found in the file by its rank among equal terms, not by its
        // position. `at` is the index in the file, or -1.
        QTest::addColumn<QStringList>("file");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("at");
        QTest::addRow("the only one") << QStringList{"а", "б"} << QStringList{"а", "б"} << 1 << 1;
        QTest::addRow("moved up") << QStringList{"б"} << QStringList{"а", "б"} << 1 << 0;
        QTest::addRow("first of two")
            << QStringList{"н", "х", "а", "х"} << QStringList{"х", "а", "х"} << 0 << 1;
        // Row 2 is the second "х" shown; the second "х" of the file stands at 3, behind the added
        // "н".
        QTest::addRow("second of two")
            << QStringList{"н", "х", "а", "х"} << QStringList{"х", "а", "х"} << 2 << 3;
        // The file still holds one "х", but that one counts as the first, so the second has no
        // match and the answer is -1.
        QTest::addRow("second of two, one left")
            << QStringList{"а", "х"} << QStringList{"х", "а", "х"} << 2 << -1;
        QTest::addRow("gone") << QStringList{"а"} << QStringList{"а", "б"} << 1 << -1;
        QTest::addRow("letter case counts") << QStringList{"Б", "б"} << QStringList{"б"} << 0 << 1;
    }
    void sameTermAmongItsEquals()
    {
        QFETCH(QStringList, file);
        QFETCH(QStringList, shown);
        QFETCH(int, row);
        QFETCH(int, at);
        QCOMPARE(Dictionary::sameTermIn(file, shown, row), at);
    }

    // The file as this copy read it, the list as shown, the file when the
    // edit is made; what the file and the list hold after it.
    void removeTerm_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("row");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QStringList>("shownAfter");
        // `call` shows the way taken: "removeRow" when the file still holds the lines this copy
        // knew, "replace" when the list is filled from a file that changed.
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("soundGone");

        const QStringList abc{"а", "б", "в"};
        QTest::addRow("unchanged") << lines(abc) << abc << lines(abc) << 1 << lines({"а", "в"})
                                   << QStringList{"а", "в"} << "removeRow" << true;
        // The file is as this copy knew it, so the shown list is written whole and "в", absent
        // from the file until now, gets there with this edit.
        QTest::addRow("unchanged, with a term an earlier failed save kept")
            << lines({"а", "б"}) << abc << lines({"а", "б"}) << 0 << lines({"б", "в"})
            << QStringList{"б", "в"} << "removeRow" << true;
        // Files are compared by their lines, not their bytes. The plain "\n" breaks and the
        // missing last one are no change, and the edit writes the usual breaks back.
        QTest::addRow("the same lines with other breaks")
            << lines(abc) << abc << Files::cp1251("а\nб\nв") << 2 << lines({"а", "б"})
            << QStringList{"а", "б"} << "removeRow" << true;
        QTest::addRow("another copy added a term")
            << lines(abc) << abc << lines(abc + QStringList{"н"}) << 1 << lines({"а", "в", "н"})
            << QStringList{"а", "в", "н"} << "replace" << true;
        // Row 2 is "в" in the list but index 1 in the file, so taking out the same number would
        // miss it; "б" is what remains.
        QTest::addRow("another copy removed an earlier term")
            << lines(abc) << abc << lines({"б", "в"}) << 2 << lines({"б"}) << QStringList{"б"}
            << "replace" << true;
        QTest::addRow("second of two equals, a term added in front")
            << lines({"х", "а", "х"}) << QStringList{"х", "а", "х"} << lines({"н", "х", "а", "х"})
            << 2 << lines({"н", "х", "а"}) << QStringList{"н", "х", "а"} << "replace" << true;
        // Only the first "х" is left in the file and row 2 was the second, so nothing is removed.
        // The list takes the file's lines, and the sound stays for the "х" that remains.
        QTest::addRow("second of two equals, the first removed meanwhile")
            << lines({"х", "а", "х"}) << QStringList{"х", "а", "х"} << lines({"а", "х"}) << 2
            << lines({"а", "х"}) << QStringList{"а", "х"} << "replace" << false;
        QTest::addRow("removed meanwhile")
            << lines(abc) << abc << lines({"а", "в"}) << 1 << lines({"а", "в"})
            << QStringList{"а", "в"} << "replace" << false;
        // A missing file is not read as one emptied by another copy: the list without its row is
        // written out in full.
        QTest::addRow("the file gone: the list is written")
            << lines(abc) << abc << QByteArray() << 0 << lines({"б", "в"}) << QStringList{"б", "в"}
            << "removeRow" << true;
        // The sound of the term "Nado" would be the template itself, so the term goes and the file
        // stays.
        QTest::addRow("a term named like the template keeps it")
            << lines({"Nado", "а"}) << QStringList{"Nado", "а"} << lines({"Nado", "а"}) << 0
            << lines({"а"}) << QStringList{"а"} << "removeRow" << false;
    }
    void removeTerm()
    {
        QFETCH(QByteArray, before);
        QFETCH(QStringList, shown);
        QFETCH(QByteArray, file);
        QFETCH(int, row);
        QFETCH(QByteArray, after);
        QFETCH(QStringList, shownAfter);
        QFETCH(QString, call);
        QFETCH(bool, soundGone);

        Dictionary dictionary = opened(before);
        putFile(path_, file);
        // The template lies in the home folder, which is the working folder here.
        const QString sound = shown[row] + ".wav";
        Files::writeBytes(sound, "RIFF");
        ShownList list(shown);
        // The last argument asks for the term's sound to be deleted too;
        // removeTermWithoutSoundLeavesIt passes false.
        dictionary.removeTerm(path_, list, row, true);

        QCOMPARE(Files::readBytes(path_), after);
        QCOMPARE(list.terms(), shownAfter);
        QCOMPARE(list.calls, QStringList{call});
        QCOMPARE(!QFileInfo::exists(sound), soundGone);
        // Whatever it did, the next edit finds the file as this copy left it.
        QCOMPARE(dictionary.changedOnDisk(path_), Lines());
    }

    void removeTermWithoutSoundLeavesIt()
    {
        Dictionary dictionary = opened(lines({"а", "б"}));
        Files::writeBytes("а.wav", "RIFF");
        ShownList list({"а", "б"});
        dictionary.removeTerm(path_, list, 0, false);
        QCOMPARE(Files::readBytes(path_), lines({"б"}));
        QVERIFY(QFileInfo::exists("а.wav"));
    }

    void saveAdded_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QByteArray>("file");
        // How many terms at the end of `shown` are new. Only these are carried over when the file
        // has changed meanwhile.
        QTest::addColumn<int>("added");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QStringList>("shownAfter");

        QTest::addRow("unchanged") << lines({"а"}) << QStringList{"а", "н"} << lines({"а"}) << 1
                                   << lines({"а", "н"}) << QStringList{"а", "н"};
        QTest::addRow("another copy added a term")
            << lines({"а"}) << QStringList{"а", "н"} << lines({"а", "м"}) << 1
            << lines({"а", "м", "н"}) << QStringList{"а", "м", "н"};
        // Only the last term counts as added, so "а", which the list still shows, is not brought
        // back: "б" from the file plus "н" gives "б", "н".
        QTest::addRow("another copy removed a term")
            << lines({"а", "б"}) << QStringList{"а", "б", "н"} << lines({"б"}) << 1
            << lines({"б", "н"}) << QStringList{"б", "н"};
        QTest::addRow("the file gone") << lines({"а"}) << QStringList{"а", "н"} << QByteArray() << 1
                                       << lines({"а", "н"}) << QStringList{"а", "н"};
        QTest::addRow("a new dictionary") << QByteArray() << QStringList{"х", "у"} << QByteArray()
                                          << 2 << lines({"х", "у"}) << QStringList{"х", "у"};
        QTest::addRow("a new dictionary, empty") << QByteArray() << QStringList{} << QByteArray()
                                                 << 0 << QByteArray("") << QStringList{};
        // A null `before` means nothing was read, so the file found there counts as changed. Both
        // new terms go behind its "о".
        QTest::addRow("a new dictionary another copy wrote meanwhile")
            << QByteArray() << QStringList{"х", "у"} << lines({"о"}) << 2 << lines({"о", "х", "у"})
            << QStringList{"о", "х", "у"};
    }
    void saveAdded()
    {
        QFETCH(QByteArray, before);
        QFETCH(QStringList, shown);
        QFETCH(QByteArray, file);
        QFETCH(int, added);
        QFETCH(QByteArray, after);
        QFETCH(QStringList, shownAfter);

        Dictionary dictionary = opened(before);
        putFile(path_, file);
        ShownList list(shown);
        dictionary.saveAdded(path_, list, added);

        QCOMPARE(Files::readBytes(path_), after);
        QCOMPARE(list.terms(), shownAfter);
        // When the list already shows the result it is left untouched; otherwise exactly one
        // replace brings in the other copy's terms.
        QCOMPARE(list.calls, shownAfter == shown ? QStringList{} : QStringList{"replace"});
        QCOMPARE(dictionary.changedOnDisk(path_), Lines());
    }

    // What this copy read or wrote last, and what the file holds now.
    void changedOnDisk_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QStringList>("saved"); // written by this copy after reading
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<Lines>("changed");

        const QStringList none;
        const Lines unchanged;
        QTest::addRow("as read") << lines({"а", "б"}) << none << lines({"а", "б"}) << unchanged;
        QTest::addRow("as read, other breaks")
            << lines({"а", "б"}) << none << Files::cp1251("а\nб") << unchanged;
        QTest::addRow("changed after reading")
            << lines({"а", "б"}) << none << lines({"а", "в"}) << Lines(QStringList{"а", "в"});
        // A list with no terms is an answer of its own, different from the empty optional that
        // means unchanged.
        QTest::addRow("emptied") << lines({"а"}) << none << QByteArray("") << Lines(QStringList{});
        // A vanished file is not reported as a change, which fits the edits above that write the
        // list anew when the file is gone.
        QTest::addRow("gone") << lines({"а"}) << none << QByteArray() << unchanged;
        QTest::addRow("as written")
            << lines({"а"}) << QStringList{"а", "б"} << lines({"а", "б"}) << unchanged;
        QTest::addRow("as written, other breaks")
            << lines({"а"}) << QStringList{"а", "б"} << Files::cp1251("а\rб\r") << unchanged;
        // "аб" and "ба" take the same number of bytes, so comparing sizes alone would miss this
        // change.
        QTest::addRow("changed after writing, the same size")
            << lines({"а"}) << QStringList{"аб"} << lines({"ба"}) << Lines(QStringList{"ба"});
        QTest::addRow("a new dictionary another copy wrote")
            << QByteArray() << none << lines({"о"}) << Lines(QStringList{"о"});
        // A dictionary that was not read counts as having no lines, so an empty file holds nothing
        // new for it.
        QTest::addRow("a new dictionary another copy wrote empty")
            << QByteArray() << none << QByteArray("") << unchanged;
    }
    void changedOnDisk()
    {
        QFETCH(QByteArray, before);
        QFETCH(QStringList, saved);
        QFETCH(QByteArray, file);
        QFETCH(Lines, changed);

        Dictionary dictionary = opened(before);
        // An empty `saved` means no save at all, so these rows cannot describe saving an empty
        // list.
        if (!saved.isEmpty())
            dictionary.save(path_, saved);
        putFile(path_, file);
        QCOMPARE(dictionary.changedOnDisk(path_), changed);
        // A change is told once: this copy now knows the file as it is.
        QCOMPARE(dictionary.changedOnDisk(path_), Lines());
    }

    // Another program (a text editor) saved the dictionary in another
    // encoding between this copy's reading or writing it and the next edit,
    // with or without a line of its own: the edit is made to the file as it
    // is, in its new encoding, and the edits after it keep that encoding.
    void anEncodingChangedOnDiskIsKept_data()
    {
        using LineFile::Encoding;
        QTest::addColumn<Encoding>("from");
        QTest::addColumn<Encoding>("to");
        QTest::addColumn<bool>("wroteFirst"); // this copy wrote the file before the change
        QTest::addColumn<bool>("otherLine");  // the other program added a line too
        QTest::addColumn<QString>("edit");    // "add" or "delete"
        const std::pair<Encoding, const char*> encodings[] = {
            {Encoding::Windows1251, "Windows-1251"},
            {Encoding::Utf8, "UTF-8"},
            {Encoding::Utf8WithBom, "UTF-8 with BOM"}};
        for (const auto& [from, fromName] : encodings) {
            for (const auto& [to, toName] : encodings) {
                if (to == from)
                    continue;
                for (bool wroteFirst : {false, true}) {
                    for (bool otherLine : {false, true}) {
                        for (const char* edit : {"add", "delete"}) {
                            QTest::addRow("%s to %s, %s, %s, %s", fromName, toName,
                                          wroteFirst ? "written" : "read",
                                          otherLine ? "a line added" : "the same lines", edit)
                                << from << to << wroteFirst << otherLine << QString(edit);
                        }
                    }
                }
            }
        }
    }
    void anEncodingChangedOnDiskIsKept()
    {
        QFETCH(LineFile::Encoding, from);
        QFETCH(LineFile::Encoding, to);
        QFETCH(bool, wroteFirst);
        QFETCH(bool, otherLine);
        QFETCH(QString, edit);
        const QStringList terms{"кошка", "Ёлка"};
        Dictionary dictionary = opened(LineFile::encode(terms, from));
        if (wroteFirst)
            dictionary.save(path_, terms);
        QCOMPARE(Files::readBytes(path_), LineFile::encode(terms, from));
        QStringList others = terms;
        if (otherLine)
            others << "мышь";
        putFile(path_, LineFile::encode(others, to));

        QStringList expected = others;
        if (edit == "add") {
            ShownList list(terms + QStringList{"ёж"});
            dictionary.saveAdded(path_, list, 1);
            expected << "ёж";
            QCOMPARE(list.terms(), expected);
        } else {
            ShownList list(terms);
            dictionary.removeTerm(path_, list, 0, false);
            expected.removeFirst();
            QCOMPARE(list.terms(), expected);
        }
        QCOMPARE(Files::readBytes(path_), LineFile::encode(expected, to));
        // The next edit, with nothing changed meanwhile, stays in it.
        ShownList list(expected + QStringList{"ёрш"});
        dictionary.saveAdded(path_, list, 1);
        QCOMPARE(Files::readBytes(path_), LineFile::encode(expected + QStringList{"ёрш"}, to));
    }

    // Loading another path fails, and a change to the first file must still be reported
    // afterwards.
    void aFailedLoadKeepsWhatWasKnown()
    {
        Dictionary dictionary = opened(lines({"а"}));
        try {
            dictionary.load(dir_.filePath("нет.ttt"));
            QFAIL("a missing file loaded");
        } catch (const Failure& failure) {
            QCOMPARE(failure.message(), "Cannot open file " + dir_.filePath("нет.ttt"));
        }
        putFile(path_, lines({"б"}));
        QCOMPARE(dictionary.changedOnDisk(path_), Lines(QStringList{"б"}));
    }

    // A dictionary opened from the template's file, or through a link to it,
    // is never written; another name in the home folder is.
    void theTemplateIsNeverSavedOver_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        QTest::addRow("the template") << "Nado.wav" << true;
        QTest::addRow("a link to it") << "ссылка.ttt" << true;
        QTest::addRow("another name") << "Nado.ttt" << false;
    }
    void theTemplateIsNeverSavedOver()
    {
        QFETCH(QString, name);
        QFETCH(bool, refused);
        const QByteArray sound("RIFF....WAVE");
        Files::writeBytes(dir_.filePath(Dictionary::templateName), sound);
        // The target is a bare name, which a symbolic link resolves from its own folder, so it
        // leads to the template beside it.
        QVERIFY(QFile::link(Dictionary::templateName, dir_.filePath("ссылка.ttt")));
        const QString path = dir_.filePath(name);
        Dictionary dictionary(dir_.path());
        try {
            dictionary.save(path, {"а"});
            // Reached only when save did not throw; the handler below holds the opposite check, so
            // each row must take the way it names.
            QVERIFY(!refused);
            QCOMPARE(Files::readBytes(path), lines({"а"}));
        } catch (const Failure& failure) {
            QVERIFY(refused);
            QCOMPARE(failure.message(), "Cannot create file " + path);
        }
        // Checked after either outcome, because a refusal that came after the file was opened for
        // writing would already have emptied it.
        QCOMPARE(Files::readBytes(dir_.filePath(Dictionary::templateName)), sound);
    }

    // The list follows the edit before the file is written, so a write that
    // fails leaves the edit in the list; the file is left as it was.
    void aFailedWriteKeepsTheEditInTheList_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("shownAfter");
        QTest::addRow("unchanged") << lines({"а", "б"}) << QStringList{"б"};
        QTest::addRow("changed by another copy") << lines({"а", "б", "в"}) << QStringList{"б", "в"};
    }
    void aFailedWriteKeepsTheEditInTheList()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, shownAfter);
        // The template's file opened as a dictionary can be read, never written.
        const QString path = dir_.filePath(Dictionary::templateName);
        putFile(path, lines({"а", "б"}));
        Dictionary dictionary(dir_.path());
        ShownList list(dictionary.load(path));
        putFile(path, file);
        // Row 0 is "а". In the second row the list first takes in the changed file, so it ends as
        // "б", "в" while the file keeps "а", "б", "в".
        QVERIFY_THROWS_EXCEPTION(Failure, dictionary.removeTerm(path, list, 0, false));
        QCOMPARE(list.terms(), shownAfter);
        QCOMPARE(Files::readBytes(path), file);
    }

    // Another computer takes this copy's lock over while the edit runs (the
    // copy was held up longer than the stale time) and adds a term: the edit
    // commits nothing under the lost lock and is made again, under a new
    // one, to the file as that computer left it.
    void anEditWhoseLockWasLostIsMadeAgain()
    {
        putFile(path_, lines({"кошка", "собака"}));
        Dictionary dictionary;
        TakenOverList list(dictionary.load(path_), [this] {
            const QString lockFile = path_ + ".lock";
            // The lock is moved aside and deleted before a foreign one is written, so what lies
            // under its name is no longer the lock this copy made.
            QVERIFY(QFile::rename(lockFile, lockFile + ".stale-test"));
            QVERIFY(QFile::remove(lockFile + ".stale-test"));
            Files::writeBytes(lockFile, "1\norfelik\nelsewhere\n\n\nfeed\n0000000000\n");
            putFile(path_, lines({"кошка", "собака", "мышь"}));
            // The other computer lets go again, so the repeated edit finds the lock free.
            QVERIFY(QFile::remove(lockFile));
        });
        // By the second attempt the list no longer shows "кошка" and its row 0 is "собака". The
        // repeat must still remove "кошка", now from three lines, leaving "собака", "мышь".
        dictionary.removeTerm(path_, list, 0, false);
        QCOMPARE(Files::readBytes(path_), lines({"собака", "мышь"}));
        QCOMPARE(list.terms(), (QStringList{"собака", "мышь"}));
        QVERIFY(!QFileInfo::exists(path_ + ".lock"));
    }

    void closeForgetsTheFile()
    {
        Dictionary dictionary = opened(lines({"а"}));
        dictionary.close();
        // The same lines as before on purpose: had close kept what was read, they would count as
        // unchanged.
        putFile(path_, lines({"а"}));
        // Like a new dictionary: a file there now is another copy's.
        QCOMPARE(dictionary.changedOnDisk(path_), Lines(QStringList{"а"}));
    }
};

// No window is shown, so a core application is enough. The moc include below is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(DictionaryTest)
#include "test_dictionary.moc"
