#pragma once

#include <memory>

#include "platform/audio/AudioOutput.h"

namespace platform {

// The sound card through SDL2's audio: SDL's audio thread pulls the mixer's samples as the device
// needs them. With no device (a server, CI, a driver that fails) it says so in one log line and
// returns the silent output, and the game plays on.
std::unique_ptr<AudioOutput> OpenSdlAudioOutput();

}  // namespace platform
