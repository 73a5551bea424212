/*
 * Lays out a fixed-size dialog at hand-set coordinates, then enlarges it where the system font
 * needs more room. The constructor creates the children, owned by the panel or the dialog, and
 * calls fitTexts last, since that measures the finished labels and finds two widgets by their
 * object names. Showing the window centres it and hands refitOnceFramed a second centring.
 */
#include "ui/About.h"

#include "ui/Version.h"

#include "ui/Fit.h"
#include "ui/WindowGeometry.h"
#include "ui/Windows.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName("AboutBox");
    setWindowTitle("О программе");
    // fitTexts takes this size as its minimum.
    setFixedSize(372, 233);

    auto* panel = new QFrame(this);
    panel->setObjectName("Panel1");
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setGeometry(4, 8, 361, 161);

    ProgramIcon = new QLabel(panel);
    ProgramIcon->setObjectName("ProgramIcon");
    ProgramIcon->setGeometry(8, 8, 65, 65);
    // Rendered from the SVG for the screen's pixel ratio, so it is sharp on high-DPI screens.
    ProgramIcon->setPixmap(
        QIcon(":/pictures/about.svg").pixmap(QSize(65, 65), ProgramIcon->devicePixelRatioF()));
    ProgramIcon->setAccessibleName("Орфелик");

    ProductName = new QLabel("Орфелик", panel);
    ProductName->setObjectName("ProductName");
    ProductName->move(88, 16);
    QFont bold = ProductName->font();
    bold.setBold(true);
    ProductName->setFont(bold);

    // Adjacent literals are joined at compile time, so ORFELIK_VERSION has to be a string literal.
    Version = new QLabel("Версия: " ORFELIK_VERSION, panel);
    Version->setObjectName("Version");
    Version->move(88, 40);

    auto* credit = new QLabel("Идея и программирование: разработчики Орфелика", panel);
    credit->setObjectName("Credit");
    credit->move(8, 80);

    Comments = new QLabel("Новые версии и другие обучающие программы: https://orfelik.example.org. "
                          "Замечания и пожелания присылайте на orfelik@example.org.",
                          panel);
    Comments->setObjectName("Comments");
    Comments->setGeometry(8, 104, 345, 45);
    Comments->setWordWrap(true);
    Comments->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    OKButton = new QPushButton("OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setGeometry(147, 188, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::close);
    fitTexts();
}

void TAboutBox::fitTexts()
{
    // With a large system font the labels grow, stack without overlapping,
    // and the panel and the window grow around them; OK stays in the middle.
    auto* panel = findChild<QFrame*>("Panel1");
    auto* credit = panel->findChild<QLabel*>("Credit");
    for (QLabel* label : {ProductName, Version, credit})
        sizeToText(label);
    keepBelow(Version, ProductName, 4);
    keepBelow(credit, Version, 8);
    keepBelow(Comments, credit, 8);
    int right = Comments->geometry().right();
    for (QLabel* label : {ProductName, Version, credit})
        right = std::max(right, label->geometry().right());
    // QRect::right() is x + width - 1, hence the + 1: with x 8 and width 345, right is 352 and the
    // width stays 345. The width is settled before the height because it decides where the text
    // wraps.
    Comments->resize(right + 1 - Comments->x(), Comments->height());
    sizeToText(Comments);
    panel->resize(sizeToHold(*panel, panel->size(), 8));
    // Taken before the button grows, as the centring below needs its old x and width.
    const QRect drawnOK = OKButton->geometry();
    growToTexts(OKButton);
    keepBelow(OKButton, panel, 19);
    const QSize drawn = size();
    // At the drawn sizes nothing changes: 4 + 361 + 7 = 372 wide and 188 + 25 + 20 = 233 high.
    const QSize grown = drawn.expandedTo(
        {panel->geometry().right() + 1 + 7, OKButton->geometry().bottom() + 1 + 20});
    // The button's own growth already widens it to the right, so only the rest is halved: a window
    // 40 wider with a button 10 wider moves it by 15, and both middles shift by 20.
    const int growth = grown.width() - drawn.width() - (OKButton->width() - drawnOK.width());
    OKButton->move(drawnOK.x() + growth / 2, OKButton->y());
    setFixedSize(grown);
}

void TAboutBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    centreOnScreen(this);
    refitOnceFramed(this, [this] { centreOnScreen(this); });
    OKButton->setFocus();
}
