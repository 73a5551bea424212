#include "support/ScriptedDialogs.h"

#include "app/Application.h"
#include "store/Failure.h"
#include "ui/Handler.h"

#include <QTest>
#include <stdexcept>

namespace {

// An object whose events fail outside any handler, as Qt's own code called by
// the program's might.
class Failing : public QObject {
public:
    std::function<void()> fail;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            fail();
        return QObject::event(event);
    }
};

} // namespace

// The application's last resort: a failure that escapes every handler is shown
// in the error box of the dialogs the application was handed, and the program
// goes on.
class ApplicationTest : public QObject {
    Q_OBJECT
public:
    explicit ApplicationTest(ScriptedDialogs& lastResort) : lastResort_(lastResort) {}

private slots:
    void anEscapedFailureIsShownInTheLastResortsErrorBox_data()
    {
        QTest::addColumn<bool>("userFailure");
        QTest::addColumn<QString>("shown");
        QTest::addRow("a failure with the user's text") << true << "Cannot open file /x/Слова.ttt.";
        QTest::addRow("any other exception") << false << "vector::_M_range_check.";
    }
    void anEscapedFailureIsShownInTheLastResortsErrorBox()
    {
        QFETCH(bool, userFailure);
        QFETCH(QString, shown);
        lastResort_.calls.clear();
        Failing failing;
        failing.fail = [userFailure] {
            if (userFailure)
                throw Failure("Cannot open file /x/Слова.ttt");
            throw std::out_of_range("vector::_M_range_check");
        };
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable("A failure escaped its handler: " + shown.chopped(1)));
        QEvent event(QEvent::User);
        QVERIFY(QCoreApplication::sendEvent(&failing, &event));
        QCOMPARE(lastResort_.texts("error"), QStringList{shown});
        QCOMPARE(lastResort_.calls.back().caption, errorTitle());
    }

private:
    ScriptedDialogs& lastResort_;
};

int main(int argc, char** argv)
{
    ScriptedDialogs lastResort;
    Application app(argc, argv, lastResort);
    ApplicationTest test(lastResort);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_application.moc"
