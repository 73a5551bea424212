#include "app/Program.h"

#include "media/AudioDevice.h"
#include "ui/Dict.h"
#include "ui/Error.h"
#include "ui/Pixels.h"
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

Program::Program(const Services& services)
    : services_(services), firstPaint_(std::make_unique<FirstPaint>(*this))
{
    form1_ =
        std::make_unique<TForm1>(audio(), services_.dialogs, services_.beeper, services_.clock);
    // A command that comes before the first paint has been handled (a click
    // in the first moments) makes them itself.
    form1_->setWindowMaker([this] { createWindows(); });
}

AudioDevice& Program::audio()
{
    audio_.push_back(services_.makeAudio());
    return *audio_.back();
}

void Program::createWindows()
{
    if (recForm_)
        return;
    // The program's icon, in the sizes the desktop's icon theme has; nothing
    // needs it for the first paint. Raw pixels, as the toolbar's glyphs: an
    // image decoder would bring every image-format plugin into memory.
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addPixmap(rawPixmap(QString(":/icons/rgba/orfelik-%1.rgba").arg(size), size));
    QApplication::setWindowIcon(icon);
    formError_ = std::make_unique<TFormError>(services_.dialogs);
    topForm_ = std::make_unique<TTopForm>(services_.dialogs);
    vicForm_ = std::make_unique<TVicForm>(services_.dialogs, services_.clock);
    recForm_ = std::make_unique<TRecForm>(audio(), services_.dialogs);
    form1_->setWindows({*formError_, *topForm_, *vicForm_, *recForm_});
}

Program::~Program()
{
    // The windows go before the devices their players use.
    recForm_.reset();
    vicForm_.reset();
    topForm_.reset();
    formError_.reset();
    form1_.reset();
}

void Program::start()
{
    form1_->installEventFilter(firstPaint_.get());
    form1_->show();
}
