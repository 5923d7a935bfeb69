#pragma once

#include <memory>

#include "commons/audio/AudioLibrary.h"
#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"

namespace tarvo::Commons::Audio {

// Starts the engine's audio system from a library when it wakes and ends it when destroyed;
// placed in the scene that is never unloaded. The sound holds still while the app is paused.
class AudioManager : public platform::Component {
 public:
  static void Reflect(platform::content::TypeBuilder<AudioManager>& b);

 protected:
  void Awake() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

 private:
  std::shared_ptr<AudioLibrary> library;
  float effectsVolume = 1.0f;    // linear, 0..1
  float interfaceVolume = 1.0f;  // linear, 0..1
  float musicVolume = 1.0f;      // linear, 0..1
};

}  // namespace tarvo::Commons::Audio
