#include "app/DesktopServices.h"

#include "media/SdlAudio.h"

Services DesktopServices::services()
{
    return {
        .makeAudio = [] { return std::make_unique<SdlAudio>(); },
        .dialogs = dialogs,
        .beeper = beeper,
    };
}
