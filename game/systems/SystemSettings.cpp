/*
 * Supplies the printable names of the two effect enumerations and the field bindings of the four
 * settings classes. The names go into the error messages of the particle and haptic systems. The
 * bindings give the type builder access to private fields, which the classes otherwise expose
 * through read-only getters.
 */
#include "game/systems/HapticSystemSettings.h"
#include "game/systems/ParticleSystemSettings.h"
#include "platform/content/TypeBuilder.h"

namespace tarvo::Vantor::Gameplay {

const char* ToString(ParticleType type) {
  switch (type) {
    case ParticleType::None:
      return "None";
    case ParticleType::RocketHitObstacle:
      return "RocketHitObstacle";
    case ParticleType::TNTExplosion:
      return "TNTExplosion";
  }
  // Reached by a number that matches no enumerator, such as 3 cast to ParticleType, so callers
  // that append the result to a string get valid text and not null.
  return "?";
}

const char* ToString(HapticEvent event) {
  switch (event) {
    case HapticEvent::None:
      return "None";
    case HapticEvent::RocketStacked:
      return "RocketStacked";
    case HapticEvent::RocketLaunched:
      return "RocketLaunched";
    case HapticEvent::ObstacleDestroyed:
      return "ObstacleDestroyed";
    case HapticEvent::ContainerShattered:
      return "ContainerShattered";
    case HapticEvent::TNTExploded:
      return "TNTExploded";
  }
  // A new event needs a case above, or its errors will show this mark.
  return "?";
}

void ParticleSettings::Reflect(platform::content::TypeBuilder<ParticleSettings>& b) {
  b.NonPublic("particleKey", &ParticleSettings::particleKey)
      .NonPublic("particleType", &ParticleSettings::particleType)
      .NonPublic("poolDelay", &ParticleSettings::poolDelay)
      .NonPublic("poolCount", &ParticleSettings::poolCount);
}

void ParticleSystemSettings::Reflect(platform::content::TypeBuilder<ParticleSystemSettings>& b) {
  b.NonPublic("particles", &ParticleSystemSettings::particles);
}

void HapticSettings::Reflect(platform::content::TypeBuilder<HapticSettings>& b) {
  b.NonPublic("hapticEvent", &HapticSettings::hapticEvent)
      .NonPublic("feedbackType", &HapticSettings::feedbackType);
}

void HapticSystemSettings::Reflect(platform::content::TypeBuilder<HapticSystemSettings>& b) {
  b.NonPublic("hapticHolder", &HapticSystemSettings::hapticHolder);
}

}  // namespace tarvo::Vantor::Gameplay
