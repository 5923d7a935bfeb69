/*
 * Shows hint objects over the early levels. A level start below the limit activates the hints and
 * opens the panel, a pointer press deactivates the hints but leaves the panel open, and completing
 * or failing the level hides the panel.
 */
#include "game/ui/TutorialPanel.h"

#include "commons/levels/LevelEvents.h"
#include "commons/player/PlayerEntity.h"
#include "game/player/SwipeInput.h"
#include "platform/content/TypeBuilder.h"
#include "platform/core/GameObject.h"

namespace tarvo::Vantor::UI {

using Commons::Levels::LevelEvents;
using Commons::Player::PlayerEntity;

void TutorialPanel::Reflect(platform::content::TypeBuilder<TutorialPanel>& b) {
  b.Base<Commons::UI::Panel>();
  b.Field("showTutorials", &TutorialPanel::showTutorials);
  b.Field("timedObjects", &TutorialPanel::timedObjects);
}

TutorialPanel::TutorialPanel() = default;
TutorialPanel::~TutorialPanel() = default;

void TutorialPanel::Initialize(Commons::UI::Panel* previous, Commons::UI::IWindow* window) {
  Panel::Initialize(previous, window);
  // The flag is read once, here: with tutorials off no event reaches this panel, and changing the
  // flag later neither adds nor removes subscriptions.
  if (!showTutorials) return;
  Gameplay::SwipeInput::OnPointerPressed.Subscribe(this, &TutorialPanel::OnPointerPressed);
  LevelEvents::OnLevelStarted.Subscribe(this, &TutorialPanel::LevelStarted);
  PlayerEntity::OnPlayerCompletedLevel.Subscribe(this, &TutorialPanel::Hide);
  PlayerEntity::OnPlayerFailedLevel.Subscribe(this, &TutorialPanel::Hide);
}

void TutorialPanel::LevelStarted(int level) {
  // Index 2 still opens the overlay; index 3 does not.
  if (level < kTutorialLevels) Open();
}

void TutorialPanel::Open() {
  // A press in an earlier level may have switched the hints off, so each opening turns them back
  // on before the panel shows.
  ActivateTimedObjects();
  Panel::Open();
}

void TutorialPanel::OnPointerPressed() {
  if (IsOpen()) DeactivateTimedObjects();
}

void TutorialPanel::Hide() {
  if (IsOpen()) SetHidden(true);
}

void TutorialPanel::ActivateTimedObjects() {
  for (const auto& object : timedObjects)
    if (platform::GameObject* o = object.Get()) o->SetActive(true);
}

void TutorialPanel::DeactivateTimedObjects() {
  for (const auto& object : timedObjects)
    if (platform::GameObject* o = object.Get()) o->SetActive(false);
}

}  // namespace tarvo::Vantor::UI
