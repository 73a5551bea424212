/*
 * Builds title bars from window flags and checks them in memory, with no window shown. The buttons
 * derived from the flags are compared with a listed order, with the boxes found in a painted image
 * and with what points of a frame answer to. Boxes are placed from the right end, so painting and
 * the box lookup are given the same size. In the painted images, pixel (1, 1) serves as the sample
 * of bare bar colour that other pixels are compared with.
 */
#include "TestMain.h"

#include "app/TitleBar.h"

#include <QImage>
#include <QPainter>

using Button = TitleBar::Button;
using Buttons = QList<Button>;
// QTest identifies the type of a data column by its metatype, which these types need to be
// columns.
Q_DECLARE_METATYPE(Buttons)
Q_DECLARE_METATYPE(Qt::WindowFlags)
Q_DECLARE_METATYPE(Qt::Edges)
Q_DECLARE_METATYPE(std::optional<Button>)

namespace {

// CustomizeWindowHint turns off Qt's default title bar hints, so a row gets just the buttons whose
// hints it adds itself.
const Qt::WindowFlags custom = Qt::CustomizeWindowHint | Qt::WindowTitleHint;

// What a painted title bar shows in the box of each button place, from the
// right end: the colour at the box's corner differs from the bar's.
int boxesShown(const QImage& image)
{
    const QRgb bar = image.pixel(1, 1);
    int shown = 0;
    // The count stops at the first place without a box, so boxes have to be adjacent from the
    // right: with places 0 and 1 filled and 2 bare it is 2, but with 0 and 2 filled it would be 1.
    for (int place = 0;; ++place) {
        const int left = image.width() - TitleBar::border - TitleBar::buttonGap -
                         place * (TitleBar::buttonSize + TitleBar::buttonGap) -
                         TitleBar::buttonSize;
        // Each turn moves left by a box and a gap, so a bar full of boxes also ends the loop,
        // before a pixel outside the image is read.
        if (left < TitleBar::border)
            return shown;
        const QPoint corner(left, (TitleBar::height - TitleBar::buttonSize) / 2);
        if (image.pixel(corner) == bar)
            return shown;
        ++shown;
    }
}

} // namespace

// The title bar the program draws on Wayland: exactly the buttons a window's
// flags name, where a click finds them, and nothing else that acts.
class TitleBarTest : public QObject {
    Q_OBJECT
private slots:
    void theFlagsNameTheButtons_data()
    {
        QTest::addColumn<Qt::WindowFlags>("flags");
        QTest::addColumn<Buttons>("buttons");
        QTest::addRow("main window: minimize and close")
            << (Qt::Window | custom | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                Qt::WindowCloseButtonHint)
            << Buttons{Button::Minimize, Button::Close};
        QTest::addRow("About, results, boxes: close")
            << (Qt::Dialog | custom | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
            << Buttons{Button::Close};
        QTest::addRow("reminder, result dialog: none") << (Qt::Tool | custom) << Buttons{};
        QTest::addRow("maximize alone")
            << (Qt::Window | custom | Qt::WindowMaximizeButtonHint) << Buttons{Button::Maximize};
        // WindowMinMaxButtonsHint is the minimize and maximize hints together, so this row expects
        // three boxes from two button flags.
        QTest::addRow("all three")
            << (Qt::Window | custom | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
            << Buttons{Button::Minimize, Button::Maximize, Button::Close};
    }
    void theFlagsNameTheButtons()
    {
        QFETCH(Qt::WindowFlags, flags);
        QFETCH(Buttons, buttons);
        const TitleBar bar(flags, false);
        // The lists compare in order, so the buttons must come as they stand from left to right,
        // with close last.
        QCOMPARE(bar.buttons(), buttons);

        // Painted, the bar shows a box in each button's place and no more.
        QImage image(QSize(300, 80), QImage::Format_RGB32);
        QPainter painter(&image);
        bar.paint(painter, image.size(), "О программе", true, std::nullopt);
        painter.end();
        // The count rules out an extra box just left of the expected ones, while the loop below
        // ties each button to its own rectangle.
        QCOMPARE(boxesShown(image), buttons.size());
        for (const Button button : buttons) {
            const QRect box = bar.buttonRect(button, image.size());
            QVERIFY(QRect(QPoint(), image.size()).contains(box));
            QVERIFY(image.pixel(box.topLeft()) != image.pixel(1, 1));
        }
    }

    void aPointOfTheFrameIsForWhatLiesThere_data()
    {
        QTest::addColumn<bool>("resizable");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<std::optional<Button>>("button");
        QTest::addColumn<Qt::Edges>("edges");
        QTest::addColumn<bool>("title");
        // A 300 × 100 frame with a minimize and a close box.
        const auto none = std::optional<Button>();
        const Qt::Edges noEdge;
        QTest::addRow("close box")
            << false << QPointF(283, 13) << std::optional(Button::Close) << noEdge << false;
        // Points are fractional: 292.5, 22.5 lies inside pixel (292, 22), which still belongs to
        // the box.
        QTest::addRow("close box's last pixel")
            << false << QPointF(292.5, 22.5) << std::optional(Button::Close) << noEdge << false;
        QTest::addRow("minimize box")
            << false << QPointF(259, 13) << std::optional(Button::Minimize) << noEdge << false;
        QTest::addRow("between the boxes") << false << QPointF(271, 13) << none << noEdge << true;
        QTest::addRow("past the last box") << false << QPointF(294, 13) << none << noEdge << true;
        QTest::addRow("the title") << false << QPointF(40, 13) << none << noEdge << true;
        QTest::addRow("content") << false << QPointF(150, 50) << none << noEdge << false;
        QTest::addRow("content, resizable") << true << QPointF(150, 50) << none << noEdge << false;
        QTest::addRow("left border, fixed size")
            << false << QPointF(1, 50) << none << noEdge << false;
        QTest::addRow("left border")
            << true << QPointF(1, 50) << none << Qt::Edges(Qt::LeftEdge) << false;
        QTest::addRow("top of the title, fixed size")
            << false << QPointF(40, 1) << none << noEdge << true;
        // On a resizable frame the border wins over the title: the same point (40, 1) is title on
        // a fixed-size frame and top edge here.
        QTest::addRow("top of the title")
            << true << QPointF(40, 1) << none << Qt::Edges(Qt::TopEdge) << false;
        // Pixels of the frame run from 0 to 299 and 0 to 99, so this is the last one and belongs
        // to two edges at once; x = 300 in the next row is already outside.
        QTest::addRow("bottom right corner")
            << true << QPointF(299, 99) << none << (Qt::RightEdge | Qt::BottomEdge) << false;
        QTest::addRow("outside the frame") << true << QPointF(300, 50) << none << noEdge << false;
    }
    void aPointOfTheFrameIsForWhatLiesThere()
    {
        QFETCH(bool, resizable);
        QFETCH(QPointF, point);
        QFETCH(std::optional<Button>, button);
        QFETCH(Qt::Edges, edges);
        QFETCH(bool, title);
        const TitleBar bar(Qt::Window | custom | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint,
                           resizable);
        const TitleBar::Spot spot = bar.spotAt(point, QSize(300, 100));
        // All three answers are checked for each point, so one that acts in two ways, such as an
        // edge that also counts as title, fails.
        QCOMPARE(spot.button, button);
        QCOMPARE(spot.edges, edges);
        QCOMPARE(spot.title, title);
    }

    void theTitleStopsShortOfTheButtons()
    {
        // A long title is cut before the minimize box: no ink between the
        // title's place and the box but the box itself.
        const TitleBar bar(
            Qt::Window | custom | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint, false);
        QImage image(QSize(200, 60), QImage::Format_RGB32);
        QPainter painter(&image);
        // Sixty letters across 200 pixels would have little more than 3 pixels each, so the title
        // has to be cut.
        bar.paint(painter, image.size(), QString(60, QChar(u'Ж')), true, std::nullopt);
        painter.end();
        const QRect minimize = bar.buttonRect(Button::Minimize, image.size());
        const QRgb background = image.pixel(1, 1);
        // The strip checked is the gap just left of the minimize box, over the bar's full height.
        // It stops before the box's own left column, whose pixels may differ from the background.
        for (int x = minimize.left() - TitleBar::buttonGap; x < minimize.left(); ++x) {
            for (int y = 0; y < TitleBar::height; ++y)
                QCOMPARE(image.pixel(x, y), background);
        }
    }
};

ORFELIK_TEST_MAIN(TitleBarTest)
#include "test_titlebar.moc"
