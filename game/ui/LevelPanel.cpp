/*
 * Runs the in-level overlay from a level's start to its result. A start event writes the label and
 * opens the panel; completing or failing hides only the reset button, and the result event closes
 * the panel. The reset button closes it as well, then asks the level system for a restart.
 */
#include "game/ui/LevelPanel.h"

#include <cstdint>
#include <string>

#include "commons/init/BaseGameSystems.h"
#include "commons/levels/LevelEvents.h"
#include "commons/levels/LevelSystem.h"
#include "commons/player/PlayerEntity.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Text.h"

namespace tarvo::Vantor::UI {

using Commons::Levels::LevelEvents;
using Commons::Player::PlayerEntity;

void LevelPanel::Reflect(platform::content::TypeBuilder<LevelPanel>& b) {
  b.Base<Commons::UI::Panel>();
  b.Field("levelIndex", &LevelPanel::levelIndex);
  b.Field("resetButton", &LevelPanel::resetButton);
}

LevelPanel::LevelPanel() = default;
LevelPanel::~LevelPanel() = default;

// Names the first unset reference, or returns null when both are set. LevelStarted uses levelIndex
// without a check, so it relies on that field being filled.
const char* LevelPanel::MissingRequiredField() const {
  if (!levelIndex) return "levelIndex";
  if (!resetButton) return "resetButton";
  return nullptr;
}

void LevelPanel::Initialize(Commons::UI::Panel* previous, Commons::UI::IWindow* window) {
  Panel::Initialize(previous, window);
  LevelEvents::OnLevelStarted.Subscribe(this, &LevelPanel::LevelStarted);
  PlayerEntity::OnPlayerCompletedLevel.Subscribe(this, &LevelPanel::PlayerFinishedLevel);
  PlayerEntity::OnPlayerFailedLevel.Subscribe(this, &LevelPanel::PlayerFinishedLevel);
  LevelEvents::OnLevelResulted.Subscribe(this, &LevelPanel::LevelResulted);
}

void LevelPanel::Open() {
  // PlayerFinishedLevel switched the button off at the end of the previous run, so each opening
  // turns it back on.
  if (platform::GameObject* button = resetButton.Get()) button->SetActive(true);
  Panel::Open();
}

void LevelPanel::LevelStarted(int /*level*/) {
  if (IsOpen()) return;
  // The saved index, not the event's: they agree, and the saved one is what the player sees.
  // In 64 bits: the saved index stops at the largest 32-bit value.
  const std::int64_t shown =
      static_cast<std::int64_t>(Commons::Init::BaseGameSystems::LevelSystem()->LevelIndex()) + 1;
  // The index counts from zero: 0 shows as "LEVEL 1", and 2147483647 shows as 2147483648 without
  // overflow.
  levelIndex->SetText("LEVEL " + std::to_string(shown));
  Open();
}

void LevelPanel::PlayerFinishedLevel() {
  if (platform::GameObject* button = resetButton.Get()) button->SetActive(false);
}

void LevelPanel::LevelResulted(int /*level*/, bool /*success*/) {
  if (IsOpen()) Close();
}

void LevelPanel::ResetLevel() {
  // Closes before restarting because LevelStarted ignores an open panel: a start event arriving
  // while it was open would not refresh the label or the button.
  Close();
  Commons::Init::BaseGameSystems::LevelSystem()->RestartLevel(true);
}

}  // namespace tarvo::Vantor::UI
