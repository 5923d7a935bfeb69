/*
 * Watches the screen's width-to-height ratio and, when it changes, activates one of two layout
 * objects and deactivates the other. The last handled ratio is kept, so frames without a change
 * stop before touching either layout.
 */
#include "game/consent/AutoSwitchLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/content/TypeBuilder.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/input/InputModule.h"

namespace tarvo::Vantor::Gameplay {
namespace {

bool Approximately(float a, float b) {
  // The tolerance is relative to the larger value, so the initial 0 matches no positive ratio and
  // the first check gets through.
  return std::fabs(a - b) <= 1e-6f * std::max(std::fabs(a), std::fabs(b));
}

}  // namespace

void AutoSwitchLayout::Reflect(platform::content::TypeBuilder<AutoSwitchLayout>& b) {
  b.Field("portraitModeLayoutTransform", &AutoSwitchLayout::portraitModeLayoutTransform);
  b.Field("landscapeModeLayoutTransform", &AutoSwitchLayout::landscapeModeLayoutTransform);
}

void AutoSwitchLayout::Update() {
  glm::ivec2 size{platform::input::InputModule::kDefaultScreenWidth,
                  platform::input::InputModule::kDefaultScreenHeight};
  if (auto* input = platform::Engine::Current().GetModule<platform::input::InputModule>())
    size = input->screenSize();
  // The casts matter: 1080 / 1920 in integers would be 0 instead of 0.5625.
  const float ratio = static_cast<float>(size.x) / static_cast<float>(size.y);
  if (Approximately(ratio, m_PreviousAspectRatio)) return;
  platform::Transform* portrait = portraitModeLayoutTransform.Get();
  platform::Transform* landscape = landscapeModeLayoutTransform.Get();
  // Returning before the ratio is stored makes the next frame try again until both layouts are
  // there.
  if (portrait == nullptr || landscape == nullptr) return;
  m_PreviousAspectRatio = ratio;
  const bool isLandscape = ratio > 1.0f;
  landscape->gameObject().SetActive(isLandscape);
  portrait->gameObject().SetActive(!isLandscape);
}

}  // namespace tarvo::Vantor::Gameplay
