/*
 * Enters the spline component, its two enumerations and two level-properties classes into the
 * global type registry under fixed string names.
 */
#include "game/spline/SplineTypes.h"

#include "game/spline/BezierSpline.h"
#include "game/spline/VantorLevelProperties.h"
#include "platform/content/TypeBuilder.h"
#include "platform/content/TypeRegistry.h"

namespace tarvo::Vantor::Gameplay {

void RegisterSplineTypes() {
  auto& registry = platform::content::TypeRegistry::Global();
  // Names and numbers are repeated by hand from the enumerators, so a change to either enumeration
  // has to be made here as well.
  registry.RegisterEnum<BezierControlPointMode>("tarvo.Vantor.Gameplay.BezierControlPointMode",
                                                {{"Free", 0}, {"Aligned", 1}, {"Mirrored", 2}});
  registry.RegisterEnum<BezierSpline::Space>("tarvo.Vantor.Gameplay.BezierSpline.Space",
                                             {{"World", 0}, {"Local", 1}});
  registry.Register<BezierSpline>("tarvo.Vantor.Gameplay.BezierSpline");
  registry.Register<Commons::Levels::LevelProperties>("tarvo.Commons.Levels.LevelProperties");
  registry.Register<VantorLevelProperties>("tarvo.Vantor.Gameplay.VantorLevelProperties");
}

}  // namespace tarvo::Vantor::Gameplay
