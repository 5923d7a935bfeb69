#pragma once

#include "commons/levels/LevelProperties.h"
#include "game/spline/BezierSpline.h"
#include "platform/content/TypeRegistry.h"
#include "platform/core/Ref.h"

namespace tarvo::Vantor::Gameplay {

// The level values a designer sets per level scene; the level world reads them by field name
// ("startingDistance", "distanceToEnd", "spline").
class VantorLevelProperties : public Commons::Levels::LevelProperties {
 public:
  static void Reflect(platform::content::TypeBuilder<VantorLevelProperties>& b);

 private:
  float startingDistance_ = 0.0f;  // track distance where the player starts
  float distanceToEnd_ = 10.0f;    // the level completes at Length minus this distance
  platform::Ref<BezierSpline> spline_;
};

}  // namespace tarvo::Vantor::Gameplay
