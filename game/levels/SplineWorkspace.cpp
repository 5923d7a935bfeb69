/*
 * Rebuilds a stored spline as a chain of parented objects in a private engine, with the spline
 * component on the last one, and copies the edited spline back on request.
 */
#include "game/levels/SplineWorkspace.h"

#include <algorithm>

namespace tarvo::Vantor::Levels {

SplineWorkspace::SplineWorkspace(const SplineData& data)
    : scene_(engine_.sceneManager().CreateScene("Author")) {
  platform::Transform* parent = nullptr;
  // At least one object is made, even without poses, because the spline needs an owner. Three
  // poses give two objects called Parent, then the named one, which object_ ends up pointing to.
  const std::size_t count = std::max<std::size_t>(data.poses.size(), 1);
  for (std::size_t i = 0; i < count; ++i) {
    auto& go = engine_.CreateGameObject(i + 1 == count ? data.objectName : "Parent", &scene_);
    if (parent != nullptr) go.transform().SetParent(parent, false);
    if (i < data.poses.size()) {
      go.transform().SetLocalPositionAndRotation(data.poses[i].position, data.poses[i].rotation);
      go.transform().SetLocalScale(data.poses[i].scale);
    }
    parent = &go.transform();
    object_ = &go;
  }
  spline_ = &object_->AddComponent<Gameplay::BezierSpline>();
  spline_->Load(data.points, data.modes, data.loop);
}

void SplineWorkspace::StoreInto(SplineData& data) const {
  data.points = spline_->Points();
  data.modes = spline_->Modes();
  data.loop = spline_->Loop();
}

}  // namespace tarvo::Vantor::Levels
