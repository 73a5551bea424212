#include "TestMain.h"
#include "support/ProgramFixture.h"

#include "ui/RecFile.h"

#include <QPushButton>
#include <QToolButton>
#include <unistd.h>

// Creating dictionaries, adding and deleting terms, scripted as a teacher would
// do them: the prompts answered, each recording held and saved.
class EditingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramFixture> fx;

    // Records every term the recorder is shown for: press, release, save.
    void recordEachTerm()
    {
        fx->script.modal["RecForm"] = [](QDialog& window) {
            auto* rec = window.findChild<QPushButton*>("RecButton");
            QVERIFY(rec);
            QTest::mousePress(rec, Qt::LeftButton);
            QTest::mouseRelease(rec, Qt::LeftButton);
            window.findChild<QPushButton*>("OKButton")->click();
        };
    }

    QString sound(const QString& folder, const QString& term) const
    {
        return folder + '/' + term + ".wav";
    }

private slots:
    void init()
    {
        fx = std::make_unique<ProgramFixture>();
        recordEachTerm();
    }
    void cleanup() { fx.reset(); }

    void createWithTwoTerms()
    {
        fx->script.inputs = {"Звери", "кошка", "собака", ""};
        Form1->GreateButton->click();
        const QString folder = fx->home + "/Звери";
        QCOMPARE(fx->script.texts("input"),
                 (QStringList{"Введите название словаря:", "Введите термин:", "Введите термин:",
                              "Введите термин:"}));
        QCOMPARE(ProgramFixture::readFile(folder + "/Звери.ttt"),
                 QByteArray("\xea\xee\xf8\xea\xe0\r\n\xf1\xee\xe1\xe0\xea\xe0\r\n"));
        QVERIFY(QFileInfo(sound(folder, "кошка")).size() > 44);
        QVERIFY(QFileInfo(sound(folder, "собака")).size() > 44);
        QCOMPARE(Form1->DictFile, folder + "/Звери.ttt");
        QCOMPARE(Form1->DictDir, folder);
        QCOMPARE(QDir::currentPath(), folder);
        QVERIFY(Form1->expanded());
        QVERIFY(Form1->StartSpeed->isEnabled());
        QCOMPARE(fx->script.texts("modal"), (QStringList{"RecForm", "RecForm"}));
    }

    void createWithNoTerms()
    {
        fx->script.inputs = {"Пусто", ""};
        Form1->GreateButton->click();
        QCOMPARE(QFileInfo(fx->home + "/Пусто/Пусто.ttt").size(), 0);
        QVERIFY(QFileInfo::exists(fx->home + "/Пусто/Пусто.ttt"));
        QVERIFY(Form1->expanded());
        QVERIFY(!Form1->StartSpeed->isEnabled());
        QVERIFY(Form1->AddTerm->isEnabled());
    }

    void cancellingTheNameClosesTheDictionary()
    {
        fx->open(fx->makeDictionary("Слова", {"кошка"}));
        fx->script.inputs = {std::nullopt};
        Form1->GreateButton->click();
        QCOMPARE(Form1->DictFile, QString());
        QCOMPARE(Form1->terms(), QStringList{});
        QVERIFY(!Form1->expanded());
        QVERIFY(LineFile::load(fx->dictionaries + "/Слова/Слова.ttt") == QStringList{"кошка"});
    }

    void namesThatCannotBeAFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addRow("existing") << "Звери";
        QTest::addRow("slash") << "../Звери2";
        QTest::addRow("dot dot") << "..";
        QTest::addRow("dot") << ".";
    }
    void namesThatCannotBeAFolder()
    {
        QFETCH(QString, name);
        QVERIFY(QDir(fx->home).mkdir("Звери"));
        const QStringList before =
            QDir(fx->root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        fx->script.inputs = {name};
        Form1->GreateButton->click();
        QCOMPARE(fx->script.texts("warning"), QStringList{"Словарь с этим именем уже существует!"});
        QVERIFY(!Form1->expanded());
        QCOMPARE(Form1->DictFile, QString());
        QCOMPARE(QDir(fx->home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{"Nado.wav", "Top.top", "Звери"}));
        QCOMPARE(QDir(fx->root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        QVERIFY(QDir(fx->home + "/Звери").isEmpty());
    }

    void addAppendsATermWithItsSound()
    {
        const QString dictFile = fx->makeDictionary("Слова", {"кошка"});
        const QString folder = QFileInfo(dictFile).absolutePath();
        fx->open(dictFile);
        fx->script.inputs = {"мышь"};
        Form1->AddTerm->click();
        QCOMPARE(LineFile::load(dictFile), (QStringList{"кошка", "мышь"}));
        QVERIFY(QFileInfo(sound(folder, "мышь")).size() > 44);
        QVERIFY(Form1->StartSpeed->isEnabled());

        // The same term again: listed twice, one sound, the new recording.
        const QByteArray old = ProgramFixture::readFile(sound(folder, "кошка"));
        fx->script.inputs = {"кошка"};
        Form1->N102->trigger();
        QCOMPARE(LineFile::load(dictFile), (QStringList{"кошка", "мышь", "кошка"}));
        QVERIFY(ProgramFixture::readFile(sound(folder, "кошка")) != old);
    }

    // Adding resizes nothing: Start test goes on by the add command's own
    // rule once the list holds a term, and an add that added none leaves it.
    void addingToAnEmptyDictionaryEnablesStartTest()
    {
        fx->open(fx->makeDictionary("Пусто", {}));
        QVERIFY(!Form1->StartSpeed->isEnabled());
        fx->script.inputs = {""};
        Form1->AddTerm->click();
        QCOMPARE(fx->script.texts("input"), QStringList{"Введите термин:"});
        QVERIFY(!Form1->StartSpeed->isEnabled());
        fx->script.inputs = {"мышь"};
        Form1->AddTerm->click();
        QCOMPARE(Form1->terms(), QStringList{"мышь"});
        QVERIFY(Form1->StartSpeed->isEnabled());
        QVERIFY(Form1->N22->isEnabled());
    }

    void addWhileCollapsedDoesNothing()
    {
        fx->open(fx->makeDictionary("Слова", {"кошка"}));
        Form1->Collapse();
        Form1->PopupAdd->trigger();
        QCOMPARE(fx->script.texts("input"), QStringList{});
    }

    void aTermThatIsNoFileNameGetsNoSound()
    {
        const QString dictFile = fx->makeDictionary("Слова", {"кошка"});
        fx->open(dictFile);
        fx->script.inputs = {"../../кот"};
        Form1->AddTerm->click();
        QCOMPARE(LineFile::load(dictFile), (QStringList{"кошка", "../../кот"}));
        QCOMPARE(fx->script.texts("error"), QStringList{});
        QVERIFY(!QFileInfo::exists(fx->root.path() + "/кот.wav"));
        QVERIFY(!QFileInfo::exists(fx->dictionaries + "/кот.wav"));
    }

    // A term whose sound name (term + ".wav") is longer than the folder's
    // file system allows could never get its recording: it is refused at the
    // prompt, which asks again. The limit is in bytes of the name on disk.
    void termsTooLongForASoundName_data()
    {
        QTest::addColumn<QString>("command"); // "add" or "create"
        QTest::addColumn<QString>("term");
        QTest::addColumn<bool>("kept");
        QTest::addRow("add, 125 Cyrillic letters") << "add" << QString(125, u'я') << true;
        QTest::addRow("add, 126 Cyrillic letters") << "add" << QString(126, u'я') << false;
        QTest::addRow("add, 251 Latin letters") << "add" << QString(251, u'a') << true;
        QTest::addRow("add, 252 Latin letters") << "add" << QString(252, u'a') << false;
        QTest::addRow("create, 126 Cyrillic letters") << "create" << QString(126, u'я') << false;
        QTest::addRow("create, 125 Cyrillic letters") << "create" << QString(125, u'я') << true;
    }
    void termsTooLongForASoundName()
    {
        QFETCH(QString, command);
        QFETCH(QString, term);
        QFETCH(bool, kept);
        if (pathconf(QFile::encodeName(fx->root.path()).constData(), _PC_NAME_MAX) != 255)
            QSKIP("the temporary folder's file system does not allow names of 255 bytes");
        QString dictFile;
        if (command == "add") {
            dictFile = fx->makeDictionary("Слова", {"кошка"});
            fx->open(dictFile);
            fx->script.inputs = {term, "мышь"};
            Form1->AddTerm->click();
        } else {
            dictFile = fx->home + "/Звери/Звери.ttt";
            fx->script.inputs = {"Звери", term, "мышь", ""};
            Form1->GreateButton->click();
        }
        const QString folder = QFileInfo(dictFile).path();
        QStringList terms = command == "add" ? QStringList{"кошка"} : QStringList{};
        terms << (kept ? term : "мышь");
        if (command == "create" && kept)
            terms << "мышь";
        QCOMPARE(LineFile::load(dictFile), terms);
        QCOMPARE(Form1->terms(), terms);
        for (const QString& each : terms)
            QVERIFY(QFileInfo(sound(folder, each)).size() > 44);
        QCOMPARE(fx->script.texts("warning"),
                 kept ? QStringList{}
                      : QStringList{"Термин слишком длинный для имени звукового файла!"});
        QCOMPARE(fx->script.texts("error"), QStringList{});
        QCOMPARE(fx->script.texts("modal").size(), terms.size() - (command == "add" ? 1 : 0));
    }

    // The dictionary file is named like the dictionary: a name whose ".ttt"
    // file could not exist is no valid dictionary name.
    void aDictionaryNameTooLongForItsFile()
    {
        if (pathconf(QFile::encodeName(fx->root.path()).constData(), _PC_NAME_MAX) != 255)
            QSKIP("the temporary folder's file system does not allow names of 255 bytes");
        fx->script.inputs = {QString(126, u'я')}; // a folder of 252 bytes, a file of 256
        Form1->GreateButton->click();
        QCOMPARE(fx->script.texts("warning"), QStringList{"Словарь с этим именем уже существует!"});
        QCOMPARE(fx->script.texts("input"), QStringList{"Введите название словаря:"});
        QCOMPARE(QDir(fx->home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{"Nado.wav", "Top.top"}));
        QVERIFY(!Form1->expanded());

        fx->script.inputs = {QString(125, u'я'), ""};
        Form1->GreateButton->click();
        const QString name(125, u'я');
        QCOMPARE(Form1->DictFile, fx->home + '/' + name + '/' + name + ".ttt");
        QVERIFY(QFileInfo::exists(Form1->DictFile));
    }

    void deletes_data()
    {
        QTest::addColumn<bool>("select");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("soundThere");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("error");
        const QStringList both{"кошка", "собака"};
        QTest::addRow("yes") << true << true << true << QStringList{"собака"} << "";
        QTest::addRow("no") << true << false << true << both << "";
        QTest::addRow("sound already gone") << true << true << false << QStringList{"собака"} << "";
        QTest::addRow("nothing selected")
            << false << true << true << both << "List index out of bounds (-1).";
    }
    void deletes()
    {
        QFETCH(bool, select);
        QFETCH(bool, yes);
        QFETCH(bool, soundThere);
        QFETCH(QStringList, after);
        QFETCH(QString, error);
        const QString dictFile = fx->makeDictionary("Слова", {"кошка", "собака"});
        const QString folder = QFileInfo(dictFile).absolutePath();
        fx->open(dictFile);
        // Playing a term enables the delete button, also when the term is then unselected.
        Form1->ListBox1->setCurrentIndex(Form1->ListBox1->model()->index(0, 0));
        Form1->ListBox1Click();
        if (!soundThere)
            QVERIFY(QFile::remove(sound(folder, "кошка")));
        if (!select)
            Form1->ListBox1->setCurrentIndex(QModelIndex());
        fx->script.confirms = {yes};
        Form1->EraseTerm->click();

        QCOMPARE(fx->script.texts("confirm"), QStringList{"Действительно удалить термин?"});
        QCOMPARE(fx->script.texts("error"), error.isEmpty() ? QStringList{} : QStringList{error});
        QCOMPARE(Form1->terms(), after);
        QCOMPARE(LineFile::load(dictFile), after);
        QCOMPARE(QFileInfo::exists(sound(folder, "кошка")), soundThere && after.size() == 2);
        QVERIFY(QFileInfo::exists(sound(folder, "собака")));
        // The button goes off after every delete that got past reading the term.
        QCOMPARE(Form1->EraseTerm->isEnabled(), !error.isEmpty());
    }

    // A dictionary kept in the home folder, with terms named like the template:
    // the template is never saved over nor deleted, whatever the case.
    void theTemplateIsOnlyRead_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<bool>("refused"); // the recording would replace the template
        QTest::addRow("Nado, recorded") << "Nado" << true << true;
        QTest::addRow("Nado, not recorded") << "Nado" << false << false;
        QTest::addRow("nado, recorded") << "nado" << true << false;
        QTest::addRow("nado, not recorded") << "nado" << false << false;
        QTest::addRow("NADO, not recorded") << "NADO" << false << false;
    }
    void theTemplateIsOnlyRead()
    {
        QFETCH(QString, term);
        QFETCH(bool, recorded);
        QFETCH(bool, refused);
        const QString nado = fx->home + "/Nado.wav";
        const QByteArray original = ProgramFixture::readFile(nado);
        const QString dictFile = fx->home + "/Дом.ttt";
        LineFile::save(dictFile, {});
        fx->open(dictFile);
        if (!recorded)
            fx->script.modal["RecForm"] = [](QDialog& window) { window.close(); };
        fx->script.inputs = {term};
        Form1->AddTerm->click();
        QCOMPARE(fx->script.texts("error"), refused ? QStringList{"Cannot save sound file " + nado +
                                                                  ": It is the recording template."}
                                                    : QStringList{});
        QCOMPARE(LineFile::load(dictFile), QStringList{term});
        QCOMPARE(ProgramFixture::readFile(nado), original);

        Form1->ListBox1->setCurrentIndex(Form1->ListBox1->model()->index(0, 0));
        Form1->ListBox1Click();
        fx->script.confirms = {true};
        Form1->EraseTerm->click();
        QCOMPARE(LineFile::load(dictFile), QStringList{});
        QCOMPARE(ProgramFixture::readFile(nado), original);
        QCOMPARE(QDir(fx->home).entryList(QDir::Files),
                 (QStringList{"Nado.wav", "Top.top", "Дом.ttt"}));
    }

    // The template opened as a dictionary is read like any file, never written.
    void theTemplateOpenedAsADictionaryIsNotWritten()
    {
        const QString nado = fx->home + "/Nado.wav";
        const QByteArray original = ProgramFixture::readFile(nado);
        fx->open(nado);
        QCOMPARE(fx->script.texts("error"), QStringList{});
        fx->script.inputs = {QString("кошка")};
        Form1->AddTerm->click();
        QCOMPARE(fx->script.texts("error"), QStringList{"Cannot create file " + nado + "."});
        QCOMPARE(ProgramFixture::readFile(nado), original);
    }

    void deletingTheLastTermLeavesStartTestOn()
    {
        fx->open(fx->makeDictionary("Слова", {"кошка"}));
        Form1->ListBox1->setCurrentIndex(Form1->ListBox1->model()->index(0, 0));
        fx->script.confirms = {true};
        Form1->EraseTerm->setEnabled(true);
        Form1->EraseTerm->click();
        QCOMPARE(Form1->terms(), QStringList{});
        QVERIFY(Form1->StartSpeed->isEnabled());
    }
};

ORFELIK_TEST_MAIN(EditingTest)
#include "test_editing.moc"
