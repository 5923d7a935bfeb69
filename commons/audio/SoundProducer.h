#pragma once

#include <string>

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"

namespace tarvo::Commons::Audio {

// A sound that content places on an object: plays its clip of the audio registry when told
// (Play) and, with playOnEnable, each time the object is switched on. A clip the running audio
// system does not know stops the object's waking with an error naming object, field and clip.
class SoundProducer : public platform::Component {
 public:
  // Plays the clip, its rate times `pitch` on top of the producer's own; false when nothing
  // started (no audio system, sound off, clip not loaded).
  bool Play(float pitch = 1.0f);
  const std::string& Clip() const { return clip; }

  static void Reflect(platform::content::TypeBuilder<SoundProducer>& b);

 protected:
  void Awake() override;
  void OnEnable() override;

 private:
  std::string clip;
  float volume = 1.0f;  // linear, times the library's volume of the clip
  float pitch = 1.0f;   // rate factor: 2 is an octave up
  bool playOnEnable = false;
};

}  // namespace tarvo::Commons::Audio
