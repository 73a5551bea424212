#include "ui/Top.h"

#include "store/ResultsLog.h"
#include "ui/Dialogs.h"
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
#include <QStyledItemDelegate>

TTopForm* TopForm = nullptr;

namespace {

constexpr int headerHeight = 17;
constexpr int listHeight = 248;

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
QFont fixedPitchFont()
{
    for (const char* family : {"Courier New", "Courier", "Liberation Mono", "DejaVu Sans Mono"}) {
        QFont font(family);
        font.setStyleHint(QFont::TypeWriter);
        // Eleven pixels, so a whole row of 57 characters fits the window.
        font.setPixelSize(11);
        const QFontMetrics metrics(font);
        if (QFontInfo(font).fixedPitch() &&
            metrics.horizontalAdvance(QStringLiteral("Ж")) == metrics.horizontalAdvance('0'))
            return font;
    }
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(11);
    return fixed;
}

} // namespace

TTopForm::TTopForm(QWidget* parent)
    : QDialog(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      HeaderControl(new QHeaderView(Qt::Horizontal, this)), ListTop(new QListView(this)),
      Rows(new QStringListModel(this)), Button(new QPushButton("Хорошо", this)),
      ClearButton(new QPushButton("Очистить", this))
{
    setObjectName("TopForm");
    setWindowTitle("Результаты.");
    move(309, 144);
    resize(400, 336);

    // The header has columns only; the rows below are whole lines of the log.
    auto* columns = new QStandardItemModel(0, 5, HeaderControl);
    const std::pair<const char*, int> sections[] = {
        {"  Дата", 60}, {"      Имя", 80}, {"    Слов", 80}, {"  Ошибок", 80}, {"  Словарь", 90}};
    for (int i = 0; i < 5; ++i)
        columns->setHeaderData(i, Qt::Horizontal, QString(sections[i].first));
    HeaderControl->setObjectName("HeaderControl");
    HeaderControl->setModel(columns);
    HeaderControl->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    HeaderControl->setMinimumSectionSize(0);
    HeaderControl->setStretchLastSection(false);
    HeaderControl->setFocusPolicy(Qt::NoFocus);
    for (int i = 0; i < 5; ++i)
        HeaderControl->resizeSection(i, sections[i].second);

    ListTop->setObjectName("ListTop");
    ListTop->setAccessibleName("Результаты тестов");
    ListTop->setModel(Rows);
    ListTop->setUniformItemSizes(true);
    ListTop->setItemDelegate(new RowDelegate(ListTop));
    ListTop->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListTop->setFont(fixedPitchFont());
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
    connectHandler(ClearButton, &QPushButton::clicked, this, [this] { ClearButtonClick(); });

    setTabOrder(ListTop, Button);
    setTabOrder(Button, ClearButton);
}

void TTopForm::Execute()
{
    runHandler([this] { FormShow(); });
    fitFrame();
    ListTop->setFocus();
    dialogs().runModal(*this);
}

// The size and the place are the outer ones, frame included, given when the
// window first shows (the frame is known once the window exists); later the
// window keeps what the user made of it.
void TTopForm::fitFrame()
{
    if (framed_)
        return;
    resize(clientSizeForDrawn(this, {400, 336}));
    placeOnScreen(this, pos());
    framed_ = true;
}

void TTopForm::FormShow()
{
    Rows->setStringList(ResultsLog::load(ResultsLog::fileName));
}

void TTopForm::ClearButtonClick()
{
    Rows->setStringList({});
    ResultsLog::clear(ResultsLog::fileName);
}

void TTopForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    HeaderControl->setGeometry(0, 0, width(), headerHeight);
    ListTop->setGeometry(0, headerHeight, width(), listHeight);
}
