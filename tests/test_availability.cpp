#include "TestMain.h"

#include "ui/Availability.h"

#include <utility>

Q_DECLARE_METATYPE(Trigger)
Q_DECLARE_METATYPE(WindowState)

namespace {

// Each flag by the control it enables; StartTest is "Начать" and StartSpeed.
const std::pair<const char*, bool Availability::*> flags[] = {
    {"N13", &Availability::closeDictionary},   {"N102", &Availability::addTermItem},
    {"N101", &Availability::deleteTermItem},   {"PopupErase", &Availability::popupDelete},
    {"AddTerm", &Availability::addTermButton}, {"EraseTerm", &Availability::eraseTermButton},
    {"StartTest", &Availability::startTest},   {"HardWords", &Availability::hardWords},
};

QStringList enabled(const Availability& availability)
{
    QStringList names;
    for (const auto& [name, flag] : flags) {
        if (availability.*flag)
            names << name;
    }
    return names;
}

Availability all(bool on)
{
    Availability availability;
    for (const auto& [name, flag] : flags)
        availability.*flag = on;
    return availability;
}

} // namespace

// The enabling rules of the main window, without a window.
class AvailabilityTest : public QObject {
    Q_OBJECT

private slots:
    void atStart()
    {
        // Before the window is first shown; its first resize then runs.
        QCOMPARE(enabled(Availability{}), (QStringList{"N102", "N101", "StartTest"}));
    }

    // What each trigger turns on and off in a given state; every other
    // control keeps what it had, whatever that was.
    void triggers_data()
    {
        using enum Trigger;
        using L = QStringList;
        // Expanded or not, how many terms, whether one is selected.
        auto state = [](bool expanded, int terms, bool selected, bool open = true) {
            return WindowState{.expanded = expanded,
                               .termCount = terms,
                               .termSelected = selected,
                               .dictionaryOpen = open};
        };
        QTest::addColumn<Trigger>("trigger");
        QTest::addColumn<WindowState>("state");
        QTest::addColumn<QStringList>("on");
        QTest::addColumn<QStringList>("off");
        QTest::addRow("resize, collapsed, empty")
            << Resize << state(false, 0, false) << L{} << L{"AddTerm", "StartTest"};
        QTest::addRow("resize, collapsed, terms")
            << Resize << state(false, 2, false) << L{"StartTest"} << L{"AddTerm"};
        QTest::addRow("resize, expanded, empty")
            << Resize << state(true, 0, false) << L{"AddTerm"} << L{"StartTest"};
        QTest::addRow("resize, expanded, selected")
            << Resize << state(true, 1, true) << L{"AddTerm", "StartTest"} << L{};
        QTest::addRow("dictionary menu, collapsed")
            << DictionaryMenu << state(false, 2, true) << L{} << L{"N13"};
        QTest::addRow("dictionary menu, expanded")
            << DictionaryMenu << state(true, 0, false) << L{"N13"} << L{};
        QTest::addRow("term menu, collapsed, selected")
            << TermMenu << state(false, 2, true) << L{"N101"} << L{"N102"};
        QTest::addRow("term menu, expanded, none selected")
            << TermMenu << state(true, 2, false) << L{"N102"} << L{"N101"};
        QTest::addRow("popup, collapsed, selected")
            << Popup << state(false, 2, true) << L{"PopupErase"} << L{};
        QTest::addRow("popup, expanded, none selected")
            << Popup << state(true, 2, false) << L{} << L{"PopupErase"};
        QTest::addRow("test menu, dictionary open")
            << TestMenu << state(false, 0, false) << L{"HardWords"} << L{};
        QTest::addRow("test menu, none open")
            << TestMenu << state(false, 0, false, false) << L{} << L{"HardWords"};
        QTest::addRow("term played")
            << TermPlayed << state(true, 2, false) << L{"EraseTerm"} << L{};
        QTest::addRow("term deleted")
            << TermDeleted << state(true, 2, true) << L{} << L{"EraseTerm"};
        QTest::addRow("test started")
            << TestStarted << state(true, 2, true) << L{} << L{"StartTest"};
        QTest::addRow("term added") << TermAdded << state(true, 1, false) << L{"StartTest"} << L{};
        // With no term Start test stays as the last rule left it.
        QTest::addRow("term added, none listed")
            << TermAdded << state(true, 0, false) << L{} << L{};
    }
    void triggers()
    {
        QFETCH(Trigger, trigger);
        QFETCH(WindowState, state);
        QFETCH(QStringList, on);
        QFETCH(QStringList, off);
        for (const bool before : {false, true}) {
            QStringList expected;
            for (const auto& [name, flag] : flags) {
                if (on.contains(name) || (before && !off.contains(name)))
                    expected << name;
            }
            QCOMPARE(enabled(nextAvailability(all(before), trigger, state)), expected);
        }
    }

    // A test disables Start test, and the resize of its collapse enables it
    // again at once when there are terms; F2 then follows what that left.
    void testStartThenCollapse()
    {
        const WindowState expanded{.expanded = true, .termCount = 2};
        Availability availability = nextAvailability({}, Trigger::Resize, expanded);
        availability = nextAvailability(availability, Trigger::TestStarted, expanded);
        QVERIFY(!availability.startTest);
        availability = nextAvailability(availability, Trigger::Resize, {.termCount = 2});
        QVERIFY(availability.startTest);
        QVERIFY(!availability.addTermButton);
    }
};

ORFELIK_TEST_MAIN(AvailabilityTest)
#include "test_availability.moc"
