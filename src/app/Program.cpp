#include "app/Program.h"

#include "media/SdlAudio.h"
#include "ui/Dict.h"
#include "ui/Error.h"
#include "ui/RecFile.h"
#include "ui/Top.h"
#include "ui/Vic.h"

#include <QApplication>
#include <QIcon>

// Makes the rest of the windows once the main window has been painted.
class Program::FirstPaint : public QObject {
public:
    explicit FirstPaint(Program& program) : program_(program) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Queued, so the paint itself ends first.
            QMetaObject::invokeMethod(
                this, [this] { program_.createWindows(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    Program& program_;
};

Program::Program(const AudioFactory& makeAudio)
    : makeAudio_(makeAudio), firstPaint_(std::make_unique<FirstPaint>(*this))
{
    form1_ = std::make_unique<TForm1>(audio());
    Form1 = form1_.get();
}

AudioDevice& Program::audio()
{
    audio_.push_back(makeAudio_ ? makeAudio_() : std::make_unique<SdlAudio>());
    return *audio_.back();
}

void Program::createWindows()
{
    if (recForm_)
        return;
    // The program's icon, in the sizes the desktop's icon theme has; nothing
    // needs it for the first paint.
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QString(":/icons/orfelik-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    formError_ = std::make_unique<TFormError>();
    FormError = formError_.get();
    topForm_ = std::make_unique<TTopForm>();
    TopForm = topForm_.get();
    vicForm_ = std::make_unique<TVicForm>();
    VicForm = vicForm_.get();
    recForm_ = std::make_unique<TRecForm>(audio());
    RecForm = recForm_.get();
}

Program::~Program()
{
    RecForm = nullptr;
    VicForm = nullptr;
    TopForm = nullptr;
    FormError = nullptr;
    Form1 = nullptr;
    // The windows go before the devices their players use.
    recForm_.reset();
    vicForm_.reset();
    topForm_.reset();
    formError_.reset();
    form1_.reset();
}

void Program::start()
{
    Form1->installEventFilter(firstPaint_.get());
    Form1->show();
}
