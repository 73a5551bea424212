#include "app/Program.h"

#include "media/SdlAudio.h"
#include "ui/Dict.h"
#include "ui/Error.h"
#include "ui/RecFile.h"
#include "ui/Top.h"
#include "ui/Vic.h"

Program::Program(const AudioFactory& makeAudio)
{
    auto audio = [&]() -> AudioDevice& {
        audio_.push_back(makeAudio ? makeAudio() : std::make_unique<SdlAudio>());
        return *audio_.back();
    };
    form1_ = std::make_unique<TForm1>(audio());
    Form1 = form1_.get();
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
    Form1->show();
}
