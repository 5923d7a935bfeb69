/*
 * Covers the gap between levels by listening to two level events: destroying a level opens the
 * panel, and creating one closes it. Each handler checks the open state first, so a repeated event
 * does not open or close it twice.
 */
#include "game/ui/LevelLoadingPanel.h"

#include "commons/levels/LevelEvents.h"
#include "platform/content/TypeBuilder.h"
#include "platform/ui/RectTransform.h"

namespace tarvo::Vantor::UI {

using Commons::Levels::LevelEvents;

void LevelLoadingPanel::Reflect(platform::content::TypeBuilder<LevelLoadingPanel>& b) {
  b.Base<Commons::UI::Panel>();
}

LevelLoadingPanel::LevelLoadingPanel() = default;
LevelLoadingPanel::~LevelLoadingPanel() = default;

void LevelLoadingPanel::Initialize(Commons::UI::Panel* previous, Commons::UI::IWindow* window) {
  Panel::Initialize(previous, window);
  LevelEvents::OnLevelCreated.Subscribe(this, &LevelLoadingPanel::LevelCreated);
  LevelEvents::OnLevelDestroying.Subscribe(this, &LevelLoadingPanel::LevelDestroying);
}

void LevelLoadingPanel::Open() {
  Panel::Open();
  // Later siblings draw on top, so moving last at each opening also covers panels added or
  // reordered since the previous one.
  if (platform::ui::RectTransform* layout = rectTM()) layout->SetAsLastSibling();
}

void LevelLoadingPanel::LevelCreated(int /*level*/) {
  if (IsOpen()) Close();
}

void LevelLoadingPanel::LevelDestroying(int /*level*/) {
  if (!IsOpen()) Open();
}

}  // namespace tarvo::Vantor::UI
