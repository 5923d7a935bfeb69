/*
 * Binds the three private level fields to the names they are looked up by, so a name changed here
 * must change in its readers.
 */
#include "game/spline/VantorLevelProperties.h"

#include "platform/content/TypeBuilder.h"

namespace tarvo::Vantor::Gameplay {

void VantorLevelProperties::Reflect(platform::content::TypeBuilder<VantorLevelProperties>& b) {
  b.Base<Commons::Levels::LevelProperties>();
  b.NonPublic("startingDistance", &VantorLevelProperties::startingDistance_);
  b.NonPublic("distanceToEnd", &VantorLevelProperties::distanceToEnd_);
  b.NonPublic("spline", &VantorLevelProperties::spline_);
}

}  // namespace tarvo::Vantor::Gameplay
