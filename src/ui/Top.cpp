#include "ui/Top.h"

#include "store/ResultsLog.h"
#include "ui/Dialogs.h"
#include "ui/Fit.h"
#include "ui/Handler.h"
#include "ui/WindowGeometry.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <vector>

namespace {

constexpr int drawnHeaderHeight = 17;
constexpr int listHeight = 248;
constexpr QSize drawnSize(400, 336);
constexpr QPoint drawnPlace(309, 144);
constexpr int drawnRowPixels = 11;

// Rows 14 pixels high, or as high as the font needs so no glyph is cut.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(14, option.fontMetrics.height()));
        return size;
    }
};

// A Courier-like font whose Cyrillic letters are as wide as its digits, so the
// columns of the log line up; the system's fixed font when there is none.
QFont fixedPitchFont(int pixelSize)
{
    for (const char* family : {"Courier New", "Courier", "Liberation Mono", "DejaVu Sans Mono"}) {
        QFont font(family);
        font.setStyleHint(QFont::TypeWriter);
        font.setPixelSize(pixelSize);
        const QFontMetrics metrics(font);
        if (QFontInfo(font).fixedPitch() &&
            metrics.horizontalAdvance(QStringLiteral("Ж")) == metrics.horizontalAdvance('0'))
            return font;
    }
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(pixelSize);
    return fixed;
}

// Eleven pixels, so a whole row of 57 characters fits the window, up to a
// 10-point (13-pixel) system font; the rows grow with a larger one.
int rowPixelSize(const QFont& systemFont)
{
    const int system = QFontInfo(systemFont).pixelSize();
    return std::max(drawnRowPixels, qRound(drawnRowPixels * system / 13.0));
}

// How much wider the rows are than in the drawn 11-pixel font.
double rowScale(const QFont& rows)
{
    const QFontMetricsF drawn(fixedPitchFont(drawnRowPixels));
    return QFontMetricsF(rows).horizontalAdvance('0') / drawn.horizontalAdvance('0');
}

} // namespace

TTopForm::TTopForm(Dialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      HeaderControl(new QHeaderView(Qt::Horizontal, this)), ListTop(new QListView(this)),
      Rows(new QStringListModel(this)), Button(new QPushButton("Хорошо", this)),
      ClearButton(new QPushButton("Очистить", this)), dialogs_(dialogs)
{
    setObjectName("TopForm");
    setWindowTitle("Результаты.");
    move(drawnPlace);
    resize(drawnSize);

    // The header has columns only; the rows below are whole lines of the log.
    const std::pair<const char*, int> sections[] = {
        {"  Дата", 60}, {"      Имя", 80}, {"    Слов", 80}, {"  Ошибок", 80}, {"  Словарь", 90}};
    const int columnCount = int(std::size(sections));
    auto* columns = new QStandardItemModel(0, columnCount, HeaderControl);
    for (int i = 0; i < columnCount; ++i)
        columns->setHeaderData(i, Qt::Horizontal, QString(sections[i].first));
    HeaderControl->setObjectName("HeaderControl");
    HeaderControl->setModel(columns);
    HeaderControl->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    HeaderControl->setMinimumSectionSize(0);
    HeaderControl->setStretchLastSection(false);
    HeaderControl->setFocusPolicy(Qt::NoFocus);
    for (int i = 0; i < columnCount; ++i)
        HeaderControl->resizeSection(i, sections[i].second);

    ListTop->setObjectName("ListTop");
    ListTop->setAccessibleName("Результаты тестов");
    ListTop->setModel(Rows);
    ListTop->setUniformItemSizes(true);
    ListTop->setItemDelegate(new RowDelegate(ListTop));
    ListTop->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListTop->setFont(fixedPitchFont(rowPixelSize(font())));
    ListTop->setFrameStyle(QFrame::Box | QFrame::Plain);
    ListTop->setLineWidth(1);
    QPalette face = ListTop->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    ListTop->setPalette(face);

    Button->setObjectName("Button");
    Button->setGeometry(108, 276, 75, 25);
    connect(Button, &QPushButton::clicked, this, &QWidget::close);

    ClearButton->setObjectName("ClearButton");
    ClearButton->setGeometry(202, 276, 75, 25);
    connectHandler(ClearButton, &QPushButton::clicked, this, dialogs_,
                   [this] { ClearButtonClick(); });

    setTabOrder(ListTop, Button);
    setTabOrder(Button, ClearButton);
    fitTexts();
}

void TTopForm::fitColumns()
{
    // Each heading spans its field of the rows below it, in the rows' own
    // font (the drawn widths were narrower than a date of ten characters,
    // which ran on under the next heading). A heading that needs more room
    // than its field starts a little earlier, in the blanks that end the
    // field before it.
    const double advance = QFontMetricsF(ListTop->font()).horizontalAdvance('0');
    // Where the rows' text starts: past the list's frame and the item's margin.
    const int inset =
        ListTop->frameWidth() +
        ListTop->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ListTop) + 1;
    const int count = HeaderControl->count();
    std::vector<int> lefts(count + 1, 0); // the sections' edges, the right end last
    int chars = 0;
    // Half a blank before each field, so that no heading's edge touches it.
    for (int i = 0; i < count; ++i) {
        chars += ResultsLog::fieldWidths[i];
        lefts[i + 1] = inset + qRound((chars - 0.5) * advance);
    }
    lefts[count] =
        std::max(lefts[count], lefts[count - 1] + HeaderControl->sectionSizeHint(count - 1));
    for (int i = count - 1; i > 0; --i)
        lefts[i] = std::min(lefts[i], lefts[i + 1] - HeaderControl->sectionSizeHint(i));
    lefts[0] = 0;
    for (int i = 1; i <= count; ++i)
        lefts[i] = std::max(lefts[i], lefts[i - 1] + HeaderControl->sectionSizeHint(i - 1));
    for (int i = 0; i < count; ++i)
        HeaderControl->resizeSection(i, lefts[i + 1] - lefts[i]);
}

void TTopForm::fitTexts()
{
    const double scale = std::max(1.0, rowScale(ListTop->font()));
    fitColumns();
    HeaderControl->setGeometry(0, 0, width(), headerHeight());
    ListTop->setGeometry(0, headerHeight(), width(), listHeight);
    for (QPushButton* button : {Button, ClearButton}) {
        growToTexts(button);
        keepBelow(button, ListTop, 11);
    }
    keepRightOf(ClearButton, Button, 19);
    const int wide = std::max({qRound(width() * scale), HeaderControl->length(),
                               ClearButton->geometry().right() + 1 + 20});
    // The header and the list span the width, so only the height is taken.
    resize(wide, sizeToHold(*this, size(), 35).height());
}

int TTopForm::headerHeight() const
{
    return std::max(drawnHeaderHeight, HeaderControl->fontMetrics().height() + 2);
}

void TTopForm::Execute()
{
    runHandler(dialogs_, [this] { FormShow(); });
    fitFrame();
    ListTop->setFocus();
    dialogs_.runModal(*this);
}

// The size and the place are the outer ones, frame included, given when the
// window first shows (the frame is known once the window exists); later the
// window keeps what the user made of it.
void TTopForm::fitFrame()
{
    if (framed_)
        return;
    const auto fit = [this] {
        resize(clientSizeForDrawn(this, drawnSize));
        placeOnScreen(this, drawnPlace);
    };
    fit();
    refitOnceFramed(this, fit);
    framed_ = true;
}

void TTopForm::FormShow()
{
    Rows->setStringList(ResultsLog::load(ResultsLog::fileName));
}

void TTopForm::ClearButtonClick()
{
    Rows->setStringList({});
    ResultsLog::clear(ResultsLog::fileName, lockWaitWith(dialogs_, "Журнал"));
}

void TTopForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    HeaderControl->setGeometry(0, 0, width(), headerHeight());
    ListTop->setGeometry(0, headerHeight(), width(), listHeight);
}
