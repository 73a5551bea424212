/*
 * Defines the interface's destructor out of line; it releases nothing itself.
 */
#include "media/AudioDevice.h"

AudioDevice::~AudioDevice() = default;
