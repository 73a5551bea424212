#include "TestMain.h"
#include "support/ProgramFixture.h"
#include "support/TestFileSystem.h"

#include "media/SoundData.h"
#include "store/ResultsLog.h"
#include "ui/InputBox.h"
#include "ui/Top.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStringEncoder>
#include <QStringListModel>
#include <QTimer>
#include <QToolButton>

// Words whatever form their letters take: recordings named with decomposed
// letters, letters typed as a base and its combining mark, word lists and
// results logs saved as UTF-8. Driven through the real list, the real input
// box and whole dictations.
namespace {

const QByteArray bom("\xef\xbb\xbf");

QByteArray cp1251(const QString& text)
{
    QStringEncoder encoder("windows-1251");
    return encoder.encode(text);
}

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

// The real input box, with keys typed into it as a user would, one key
// event each, then Enter; every other pause goes to the script.
class TypingDialogs : public RelayDialogs {
public:
    explicit TypingDialogs(Dialogs& others) : RelayDialogs(others) {}
    std::deque<QStringList> keys; // the keys for each box in turn
    QStringList prompts;          // what each box asked

    QString inputBox(const QString& caption, const QString& prompt, const QString& value) override
    {
        prompts << prompt;
        typeWhenShown({});
        return real_.inputBox(caption, prompt, value);
    }
    QString inputBoxTypedAhead(const QString& caption, const QString& prompt, const QString& value,
                               TypeAhead& typed) override
    {
        prompts << prompt;
        typeWhenShown({"0"});
        return real_.inputBoxTypedAhead(caption, prompt, value, typed);
    }

private:
    // With no keys left, `otherwise` is typed: an empty box ends a list of
    // terms, "0" abandons a dictation, so that a test that goes wrong ends.
    void typeWhenShown(const QStringList& otherwise)
    {
        const QStringList typed = keys.empty() ? otherwise : keys.front();
        if (!keys.empty())
            keys.pop_front();
        // The box shows once what was typed ahead is in; it is waited for.
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, typed] {
            auto* box = qobject_cast<InputBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            for (const QString& key : typed) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
                QApplication::sendEvent(box->edit(), &press);
                QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, key);
                QApplication::sendEvent(box->edit(), &release);
            }
            QTest::keyClick(box->edit(), Qt::Key_Return);
        });
        poll->start(5);
    }

    CountingBeeper refusals_;
    QtDialogs real_{refusals_};
};

} // namespace

class UnicodeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFixture> fx;
    std::unique_ptr<TypingDialogs> typing;

    // A dictionary folder holding the file's bytes as given and the sounds named.
    QString makeDictionary(const QString& name, const QByteArray& bytes,
                           const QStringList& sounds) const
    {
        const QString folder = fx->dictionaries + '/' + name;
        QDir().mkpath(folder);
        ProgramFixture::writeFile(folder + '/' + name + ".ttt", bytes);
        for (const QString& sound : sounds)
            ProgramFixture::writeSound(folder + '/' + sound);
        return folder + '/' + name + ".ttt";
    }

    // The names in a folder, in code point order.
    static QStringList entries(const QString& folder)
    {
        return sorted(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot));
    }
    static QStringList sorted(QStringList names)
    {
        names.sort();
        return names;
    }

    void clickTerm(int row)
    {
        Form1->ListBox1->setCurrentIndex(Form1->ListBox1->model()->index(row, 0));
        Form1->ListBox1Click();
    }

    void recordEachTerm()
    {
        fx->script.modal["RecForm"] = [](QDialog& window) {
            auto* rec = window.findChild<QPushButton*>("RecButton");
            QTest::mousePress(rec, Qt::LeftButton);
            QTest::mouseRelease(rec, Qt::LeftButton);
            window.findChild<QPushButton*>("OKButton")->click();
        };
    }

    // Every box of the program from now on is the real one, typed into.
    void typeIntoRealBoxes()
    {
        typing = std::make_unique<TypingDialogs>(fx->script);
        fx->dialogs.target = typing.get();
    }

private slots:
    void init() { fx = std::make_unique<ProgramFixture>(); }
    void cleanup()
    {
        fx.reset();
        typing.reset();
    }

    // A term's recording is found under its name in either form, in a
    // Windows-1251 dictionary and in a UTF-8 one, from the list and in a
    // dictation; only where no form of it is there does the term go.
    void aRecordingIsFoundInEitherForm_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // the dictionary file
        QTest::addColumn<QString>("sound");    // the one sound file beside it
        QTest::addColumn<QString>("term");     // the term the list shows
        QTest::addColumn<bool>("found");
        QTest::addRow("decomposed recording") << cp1251("йод\r\n") << "и\u0306од.wav"
                                              << "йод" << true;
        QTest::addRow("decomposed recording, other case") << cp1251("ёжик\r\n") << "Е\u0308ЖИК.WAV"
                                                          << "ёжик" << true;
        QTest::addRow("composed recording, decomposed term") << utf8("и\u0306од\r\n") << "йод.wav"
                                                             << "и\u0306од" << true;
        QTest::addRow("decomposed recording, UTF-8 with BOM")
            << bom + utf8("йод\r\n") << "и\u0306од.wav"
            << "йод" << true;
        QTest::addRow("decomposed recording, UTF-8 decomposed term")
            << utf8("е\u0308ж\n") << "е\u0308ж.wav"
            << "е\u0308ж" << true;
        QTest::addRow("only the base letter") << cp1251("йод\r\n") << "иод.wav"
                                              << "йод" << false;
    }
    void aRecordingIsFoundInEitherForm()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, sound);
        QFETCH(QString, term);
        QFETCH(bool, found);
        const QString dictFile = makeDictionary("Слова", bytes, {sound});
        const QString folder = QFileInfo(dictFile).path();
        fx->open(dictFile);
        QCOMPARE(Form1->terms(), QStringList{term});

        clickTerm(0);
        QCOMPARE(Form1->SoundFailed, !found);
        if (!found) {
            QCOMPARE(fx->script.texts("warning"),
                     QStringList{"Соответствующий звуковой файл не найден! Термин удаляется!"});
            QCOMPARE(Form1->terms(), QStringList{});
            return;
        }
        QCOMPARE(QFileInfo(Form1->MediaPlayer->fileName()).fileName(), sound);
        QCOMPARE(fx->script.texts("warning"), QStringList{});
        QCOMPARE(Form1->terms(), QStringList{term});
        QCOMPARE(ProgramFixture::readFile(dictFile), bytes);

        // In a dictation too: heard, answered, no warning.
        fx->script.answerDictation([&] { return term; }, [] { return QString("Иван"); });
        Form1->StartSpeed->click();
        QCOMPARE(fx->script.texts("warning"), QStringList{});
        QCOMPARE(VicForm->ErrorsTotal, 0);
        QCOMPARE(LineFile::load(fx->home + "/Top.top").size(), 1);
        QCOMPARE(entries(folder), sorted({sound, "Слова.ttt"}));
    }

    // Deleting a term deletes its recording in whichever form it is named.
    void deletingATermDeletesItsRecordingInEitherForm_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("sound");
        QTest::addRow("decomposed recording") << cp1251("йод\r\nкот\r\n") << "и\u0306од.wav";
        QTest::addRow("composed recording, decomposed term")
            << utf8("и\u0306од\r\nкот\r\n") << "йод.wav";
    }
    void deletingATermDeletesItsRecordingInEitherForm()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, sound);
        const QString dictFile = makeDictionary("Слова", bytes, {sound, "кот.wav"});
        fx->open(dictFile);
        clickTerm(0);
        fx->script.confirms = {true};
        Form1->EraseTerm->click();
        QCOMPARE(Form1->terms(), QStringList{"кот"});
        QCOMPARE(entries(QFileInfo(dictFile).path()), sorted({"Слова.ttt", "кот.wav"}));
    }

    // A term typed with decomposed letters, in a new dictionary or added to
    // one, is stored as its letters and recorded under the composed name; a
    // recording of it under the decomposed name is replaced, not left beside.
    void newTermsAreStoredAndRecordedComposed_data()
    {
        QTest::addColumn<QString>("command"); // "add" or "create"
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("term");
        QTest::addRow("add, й as и and its breve")
            << "add" << QStringList{"и", "\u0306", "о", "д"} << "йод";
        QTest::addRow("add, ё as е and its diaeresis")
            << "add" << QStringList{"е", "\u0308", "ж"} << "ёж";
        QTest::addRow("add, already composed") << "add" << QStringList{"й", "о", "д"} << "йод";
        QTest::addRow("create, Ё in one key") << "create" << QStringList{"Е\u0308", "ж"} << "Ёж";
    }
    void newTermsAreStoredAndRecordedComposed()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, keys);
        QFETCH(QString, term);
        recordEachTerm();
        typeIntoRealBoxes();
        QString folder;
        if (command == "add") {
            const QString dictFile =
                makeDictionary("Слова", cp1251("кот\r\n"),
                               {"кот.wav", term.normalized(QString::NormalizationForm_D) + ".wav"});
            folder = QFileInfo(dictFile).path();
            fx->open(dictFile);
            typing->keys = {keys};
            Form1->AddTerm->click();
        } else {
            // The dictionary's name is typed decomposed as well.
            typing->keys = {QStringList{"Е\u0308", "ж", "и"}, keys, {}};
            Form1->GreateButton->click();
            folder = fx->home + "/Ёжи";
            QCOMPARE(Form1->DictDir, folder);
        }
        QCOMPARE(fx->script.texts("error"), QStringList{});
        QCOMPARE(Form1->terms().last(), term);
        const QString dictFile = Form1->DictFile;
        QVERIFY(ProgramFixture::readFile(dictFile).endsWith(cp1251(term) + "\r\n"));
        const QStringList sounds = entries(folder).filter(".wav");
        QVERIFY2(sounds.contains(term + ".wav"), qPrintable(sounds.join(", ")));
        // No second recording of the term under its decomposed name.
        QCOMPARE(sounds.size(), command == "add" ? 2 : 1);
    }

    // On a file system where the two forms of a name are one entry (APFS,
    // HFS+, which stores every name decomposed, and network shares of their
    // files), a new recording replaces the one there under either form, and
    // the other form's name is that same entry: it is kept, holding the new
    // take.
    void aFreshRecordingStaysWhereBothFormsAreOneEntry_data()
    {
        QTest::addColumn<QString>("command");  // "add" or "create"
        QTest::addColumn<bool>("decomposing"); // names stored decomposed
        QTest::addColumn<QString>("old");      // the earlier recording there, if any
        const QString composed = "йод.wav", decomposed = "и\u0306од.wav";
        for (bool decomposing : {false, true}) {
            const char* kind = decomposing ? "names stored decomposed" : "names kept as made";
            QTest::addRow("add, %s, no recording before", kind) << "add" << decomposing << "";
            QTest::addRow("add, %s, one named composed before", kind)
                << "add" << decomposing << composed;
            QTest::addRow("add, %s, one named decomposed before", kind)
                << "add" << decomposing << decomposed;
            QTest::addRow("create, %s", kind) << "create" << decomposing << "";
        }
    }
    void aFreshRecordingStaysWhereBothFormsAreOneEntry()
    {
        QFETCH(QString, command);
        QFETCH(bool, decomposing);
        QFETCH(QString, old);
        recordEachTerm();
        const QString folder = command == "add" ? fx->dictionaries + "/Слова" : fx->home + "/Звери";
        const TestFileSystem::FoldingFolder folding(folder, decomposing);
        SKIP_UNLESS_MOUNTED(folding);
        constexpr int oldFrames = 12345;
        if (command == "add") {
            fx->open(makeDictionary("Слова", cp1251("кот\r\n"), {"кот.wav"}));
            if (!old.isEmpty()) {
                ProgramFixture::writeSound(folder + '/' + old, oldFrames);
                // The file system folds: either form names the one entry.
                QVERIFY(QFileInfo::exists(folder + "/йод.wav"));
                QVERIFY(QFileInfo::exists(folder + "/и\u0306од.wav"));
                QCOMPARE(entries(folder).size(), 3);
            }
            fx->script.inputs = {QString("йод")};
            Form1->AddTerm->click();
        } else {
            fx->script.inputs = {QString("Звери"), QString("йод"), QString()};
            Form1->GreateButton->click();
        }
        QCOMPARE(fx->script.texts("error"), QStringList{});
        QCOMPARE(Form1->terms().last(), "йод");
        QStringList recordings;
        for (const QString& name : entries(folder)) {
            if (LineFile::sameLetters(name, "йод.wav"))
                recordings << name;
        }
        QCOMPARE(recordings.size(), 1);
        if (decomposing)
            QCOMPARE(recordings.first(), "и\u0306од.wav");
        const SoundData fresh = SoundData::load(folder + '/' + recordings.first());
        QVERIFY(fresh.frames() > 0);
        QVERIFY(fresh.frames() != oldFrames);
    }

    // A dictionary named with the same letters as one there, in another
    // form, already exists.
    void aDictionaryNamedInAnotherFormExists()
    {
        typeIntoRealBoxes();
        QVERIFY(QDir().mkpath(fx->home + "/Е\u0308жи"));
        typing->keys = {QStringList{"Ё", "ж", "и"}};
        Form1->GreateButton->click();
        QCOMPARE(fx->script.texts("warning"), QStringList{"Словарь с этим именем уже существует!"});
        QCOMPARE(entries(fx->home).filter("жи"), QStringList{"Е\u0308жи"});
        QVERIFY(Form1->DictFile.isEmpty());
    }

    // Answers typed through the real box with decomposed letters are right,
    // and so are composed answers to a term stored decomposed.
    void decomposedAnswersAreRight_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("sound");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("errors");
        QTest::addRow("й typed decomposed")
            << cp1251("йод\r\n") << "йод.wav" << QStringList{"и", "\u0306", "о", "д"} << 0;
        QTest::addRow("Ё typed in one key")
            << cp1251("Ёж\r\n") << "Ёж.wav" << QStringList{"Е\u0308", "ж"} << 0;
        QTest::addRow("a composed answer to a decomposed term")
            << utf8("и\u0306од\r\n") << "и\u0306од.wav" << QStringList{"й", "о", "д"} << 0;
        QTest::addRow("the base letter alone is wrong")
            << cp1251("йод\r\n") << "йод.wav" << QStringList{"и", "о", "д"} << 1;
    }
    void decomposedAnswersAreRight()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, sound);
        QFETCH(QStringList, keys);
        QFETCH(int, errors);
        fx->open(makeDictionary("Слова", bytes, {sound}));
        typeIntoRealBoxes();
        // A wrong answer is followed by the right one; the word, having
        // needed a wrong try, is asked once more.
        const QStringList right{"й", "о", "д"};
        typing->keys = {keys};
        if (errors > 0)
            typing->keys.insert(typing->keys.end(), {right, right});
        typing->keys.push_back({"И", "в", "а", "н"}); // the name
        Form1->StartSpeed->click();
        QCOMPARE(fx->beeps.count, errors);
        QCOMPARE(VicForm->ErrorsTotal, errors);
        QCOMPARE(typing->prompts.last(), "Ваше имя, филолог.");
        QCOMPARE(typing->prompts.size(), errors > 0 ? 4 : 2);
    }

    // The same rule where nothing is typed by hand: an answer compares by its
    // letters, whichever form they come in.
    void answersCompareByTheirLetters_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("errors");
        QTest::addRow("decomposed answer") << cp1251("йод\r\n") << "и\u0306од" << 0;
        QTest::addRow("composed answer, decomposed term") << utf8("и\u0306од\r\n") << "йод" << 0;
        QTest::addRow("other case") << cp1251("йод\r\n") << "И\u0306од" << 1;
    }
    void answersCompareByTheirLetters()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, answer);
        QFETCH(int, errors);
        fx->open(makeDictionary("Слова", bytes, {"йод.wav"}));
        int asked = 0;
        fx->script.answerDictation([&] { return asked++ == 0 ? answer : Form1->terms().first(); },
                                   [] { return QString("Иван"); });
        Form1->StartSpeed->click();
        QCOMPARE(VicForm->ErrorsTotal, errors);
    }

    // A dictionary saved as UTF-8, with or without a BOM, shows its words and
    // is written back as it was: the lines not changed keep their bytes, a
    // new line goes in the same encoding, every line ends in CR LF. A
    // Windows-1251 one stays Windows-1251.
    void dictionariesKeepTheirEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("terms");
        QTest::addColumn<QByteArray>("afterAdd");    // "ёж" added
        QTest::addColumn<QByteArray>("afterDelete"); // then the first term deleted
        QTest::addRow("Windows-1251")
            << cp1251("кошка\r\nЁлка\r\n") << QStringList{"кошка", "Ёлка"}
            << cp1251("кошка\r\nЁлка\r\nёж\r\n") << cp1251("Ёлка\r\nёж\r\n");
        QTest::addRow("UTF-8, LF only")
            << utf8("кошка\nЁлка\n") << QStringList{"кошка", "Ёлка"}
            << utf8("кошка\r\nЁлка\r\nёж\r\n") << utf8("Ёлка\r\nёж\r\n");
        QTest::addRow("UTF-8 with BOM")
            << bom + utf8("кошка\r\nЁлка\r\n") << QStringList{"кошка", "Ёлка"}
            << bom + utf8("кошка\r\nЁлка\r\nёж\r\n") << bom + utf8("Ёлка\r\nёж\r\n");
        QTest::addRow("UTF-8, decomposed and beyond Windows-1251")
            << utf8("и\u0306од\r\nкафе\u0301\r\n汉字\r\n")
            << QStringList{"и\u0306од", "кафе\u0301", "汉字"}
            << utf8("и\u0306од\r\nкафе\u0301\r\n汉字\r\nёж\r\n")
            << utf8("кафе\u0301\r\n汉字\r\nёж\r\n");
    }
    void dictionariesKeepTheirEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, terms);
        QFETCH(QByteArray, afterAdd);
        QFETCH(QByteArray, afterDelete);
        recordEachTerm();
        QStringList sounds;
        for (const QString& term : terms)
            sounds << term + ".wav";
        const QString dictFile = makeDictionary("Слова", bytes, sounds);
        fx->open(dictFile);
        QCOMPARE(Form1->terms(), terms);
        // Every term plays: none is taken for missing.
        for (int row = 0; row < terms.size(); ++row)
            clickTerm(row);
        QCOMPARE(fx->script.texts("warning"), QStringList{});
        QCOMPARE(ProgramFixture::readFile(dictFile), bytes);

        fx->script.inputs = {QString("ёж")};
        Form1->AddTerm->click();
        QCOMPARE(ProgramFixture::readFile(dictFile), afterAdd);

        clickTerm(0);
        fx->script.confirms = {true};
        Form1->EraseTerm->click();
        QCOMPARE(ProgramFixture::readFile(dictFile), afterDelete);
        QCOMPARE(fx->script.texts("error"), QStringList{});
        // Read again after the test, as the result dialog does.
        fx->script.answerDictation([this] { return fx->lastPlayed(); },
                                   [] { return QString("Иван"); });
        Form1->StartSpeed->click();
        QCOMPARE(Form1->terms(), LineFile::decode(afterDelete));
    }

    // A text editor saved the open dictionary in another encoding, with a
    // line of its own or without: adding or deleting a term keeps the file's
    // new encoding and every line of the editor's.
    void anEncodingChangedOnDiskIsKept_data()
    {
        QTest::addColumn<QByteArray>("bytes");   // as opened
        QTest::addColumn<QByteArray>("changed"); // as the editor saved it
        QTest::addColumn<QString>("edit");       // "add" or "delete"
        QTest::addColumn<QByteArray>("after");
        const QString read = "кошка\r\nЁлка\r\n";
        const struct {
            const char* name;
            QByteArray (*encode)(const QString&);
        } encodings[] = {{"Windows-1251", cp1251},
                         {"UTF-8", utf8},
                         {"UTF-8 with BOM", [](const QString& text) { return bom + utf8(text); }}};
        for (const auto& from : encodings) {
            for (const auto& to : encodings) {
                if (from.name == to.name)
                    continue;
                for (const QString& added : {QString(), QString("мышь\r\n")}) {
                    const char* lines = added.isEmpty() ? "its lines" : "a line added";
                    QTest::addRow("%s to %s, %s, a term added", from.name, to.name, lines)
                        << from.encode(read) << to.encode(read + added) << "add"
                        << to.encode(read + added + "ёж\r\n");
                    QTest::addRow("%s to %s, %s, a term deleted", from.name, to.name, lines)
                        << from.encode(read) << to.encode(read + added) << "delete"
                        << to.encode("Ёлка\r\n" + added);
                }
            }
        }
    }
    void anEncodingChangedOnDiskIsKept()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, changed);
        QFETCH(QString, edit);
        QFETCH(QByteArray, after);
        recordEachTerm();
        const QString dictFile =
            makeDictionary("Слова", bytes, {"кошка.wav", "Ёлка.wav", "мышь.wav"});
        fx->open(dictFile);
        QCOMPARE(Form1->terms(), (QStringList{"кошка", "Ёлка"}));
        ProgramFixture::writeFile(dictFile, changed);
        if (edit == "add") {
            fx->script.inputs = {QString("ёж")};
            Form1->AddTerm->click();
        } else {
            clickTerm(0);
            fx->script.confirms = {true};
            Form1->EraseTerm->click();
        }
        QCOMPARE(fx->script.texts("error"), QStringList{});
        QCOMPARE(ProgramFixture::readFile(dictFile), after);
        QCOMPARE(Form1->terms(), LineFile::decode(after));
    }

    // The results log in UTF-8 takes the new row in UTF-8, its BOM kept and
    // its rows as they were; the results window shows the rows' letters.
    void theResultsLogKeepsItsEncoding_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QByteArray>("before"); // what goes in front of the old bytes
        QTest::addColumn<bool>("utf8");
        const QString old = "01.01.2020 Пётр            3         1         звери.ttt ";
        QTest::addRow("Windows-1251") << cp1251(old + "\r\n") << QByteArray() << false;
        QTest::addRow("UTF-8") << utf8(old + "\r\n") << QByteArray() << true;
        QTest::addRow("UTF-8, LF only") << utf8(old + "\n") << QByteArray() << true;
        QTest::addRow("UTF-8 with BOM") << bom + utf8(old + "\r\n") << bom << true;
        QTest::addRow("empty") << QByteArray() << QByteArray() << false;
    }
    void theResultsLogKeepsItsEncoding()
    {
        QFETCH(QByteArray, log);
        QFETCH(QByteArray, before);
        QFETCH(bool, utf8);
        ProgramFixture::writeFile(fx->home + "/Top.top", log);
        const QString dictFile = makeDictionary("Ёжики", cp1251("кот\r\n"), {"кот.wav"});
        fx->open(dictFile);
        fx->script.answerDictation([] { return QString("кот"); }, [] { return QString("Иван"); });
        Form1->StartSpeed->click();
        QCOMPARE(fx->script.texts("error"), QStringList{});

        const QString row =
            ResultsLog::makeRow(ResultsLog::rowDate(fx->clock.time.date()), "Иван", 1, 0, dictFile);
        const QByteArray newRow = utf8 ? ::utf8(row + "\r\n") : cp1251(row + "\r\n");
        QByteArray rest = log.mid(before.size());
        if (!rest.endsWith("\r\n"))
            rest.replace('\n', "\r\n");
        QCOMPARE(ProgramFixture::readFile(fx->home + "/Top.top"), before + newRow + rest);

        fx->script.modal["TopForm"] = [](QDialog& window) { window.close(); };
        Form1->TopSpeedButton->click();
        const QStringList shown = TopForm->Rows->stringList();
        QCOMPARE(shown.first(), row);
        QCOMPARE(shown.size(), log.isEmpty() ? 1 : 2);
        if (!log.isEmpty())
            QVERIFY(shown.last().contains("Пётр"));
    }

    // A dictionary whose folder and file are named with decomposed letters
    // opens when its path is typed with the letters composed, and it is that
    // file, not a new one beside it, that an edit writes.
    void aDictionaryTypedInTheOtherFormOpens()
    {
        const QString onDisk = makeDictionary("Е\u0308жики", cp1251("кот\r\n"), {"кот.wav"});
        fx->open(fx->dictionaries + "/Ёжики/Ёжики.ttt");
        QCOMPARE(fx->script.texts("error"), QStringList{});
        QCOMPARE(Form1->terms(), QStringList{"кот"});
        QCOMPARE(Form1->DictFile, onDisk);
        QCOMPARE(Form1->DictDir, QFileInfo(onDisk).path());
        fx->script.inputs = {QString("ёж")};
        recordEachTerm();
        Form1->AddTerm->click();
        QCOMPARE(ProgramFixture::readFile(onDisk), cp1251("кот\r\nёж\r\n"));
        QCOMPARE(entries(fx->dictionaries), QStringList{"Е\u0308жики"});
    }

    // A dictionary whose file name has decomposed letters gets its name into
    // the results log as letters, not as question marks.
    void aDecomposedDictionaryNameIsLoggedAsLetters()
    {
        const QString dictFile = makeDictionary("е\u0308жики", cp1251("кот\r\n"), {"кот.wav"});
        fx->open(dictFile);
        fx->script.answerDictation([] { return QString("кот"); }, [] { return QString("Иван"); });
        Form1->StartSpeed->click();
        const QByteArray log = ProgramFixture::readFile(fx->home + "/Top.top");
        QVERIFY2(log.contains(cp1251("ёжики.ttt")), log.constData());
    }
};

ORFELIK_TEST_MAIN(UnicodeTest)
#include "test_unicode.moc"
