/*
 * Keeps the player's rockets in a list ordered from oldest to newest and fires the newest at the
 * obstacle the detector reports while the zone flag is set. Initialize has to run first, since
 * collecting and removing use the rig and the movement handler it stores. Collecting appends to
 * the list and removing erases from it; both then lay out the whole stack again and pass the
 * height change to the movement handler. A launch and a stacked rocket's hit both go through
 * RemoveRocket, so they share that bookkeeping.
 */
#include "game/player/PlayerRocketStackController.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "game/gameplay/GameplayEvents.h"
#include "game/init/Feedback.h"
#include "game/player/PlayerMovementHandler.h"
#include "game/player/RocketEvents.h"
#include "platform/content/TypeBuilder.h"

namespace tarvo::Vantor::Gameplay {

namespace {
// Room for a long stack without growing during play.
constexpr std::size_t kReservedRockets = 64;
}  // namespace

void PlayerRocketStackController::Settings::Reflect(platform::content::TypeBuilder<Settings>& b) {
  b.Field("rocketLaunchDelay", &Settings::rocketLaunchDelay);
  b.Field("endDampPosition", &Settings::endDampPosition);
  b.Field("obstacleDetectionSettings", &Settings::obstacleDetectionSettings);
}

void PlayerRocketStackController::Initialize(
    const Settings& settings_, const Rocket::Settings& rocketSettings_,
    platform::Transform& obstacleDetectorTransform, platform::Transform& rocketParent_,
    PlayerMovementHandler& playerMovementHandler_,
    const std::vector<platform::Ref<platform::Transform>>& resourceParents_,
    const std::vector<platform::Ref<platform::DampedTransform>>& dampedTransforms_) {
  settings = settings_;
  rocketSettings = rocketSettings_;
  rocketParent = platform::Ref<platform::Transform>(rocketParent_);
  // Every collected rocket passes through it, and those past the slots stay there.
  rocketParent_.ReserveChildren(kReservedRockets);
  playerMovementHandler = &playerMovementHandler_;
  resourceParents = resourceParents_;
  dampedTransforms = dampedTransforms_;
  obstacleDetector.Initialize(settings.ObstacleDetectionSettings(), obstacleDetectorTransform);
  rockets.clear();
  rockets.reserve(kReservedRockets);
  // Reads both settings and dampedTransforms, so it has to come after they are copied.
  AdjustDampedTransforms();
}

void PlayerRocketStackController::AdjustDampedTransforms() {
  if (dampedTransforms.size() < static_cast<std::size_t>(SLOT_COUNT))
    throw std::out_of_range("the stack rig has " + std::to_string(dampedTransforms.size()) +
                            " damped transforms; it needs " + std::to_string(SLOT_COUNT));
  for (int i = 0; i < SLOT_COUNT; ++i) {
    // Falls linearly along the stack: with 15 slots and an end position of 0.5, slot 0 gets 0.5,
    // slot 7 gets 0.5 * 8/15 = 0.267 and slot 14 gets 0.033.
    const float share = static_cast<float>(SLOT_COUNT - i) / static_cast<float>(SLOT_COUNT);
    platform::DampedTransform& slot = *dampedTransforms[static_cast<std::size_t>(i)];
    slot.SetDampPosition(settings.EndDampPosition() * share);
    // An empty slot shows nothing: once its lag is steady it rides with the stack unevaluated.
    slot.SetIdleWhenEmpty(true);
  }
}

void PlayerRocketStackController::PrepareForLevel() {
  remainingTimeToLaunchRocket = 0.0f;
  inWarZone = false;
  GameplayEvents::TriggerPlayerEnteredOrExitedAttackZone(false);
}

void PlayerRocketStackController::Update(float deltaTime) {
  if (!inWarZone) return;
  remainingTimeToLaunchRocket -= deltaTime;
  const ObstacleDetector::Result ahead = obstacleDetector.GetObstacle();
  currentObstacleID = ahead.obstacleID;
  obstacleHitPosition = ahead.hitPoint;
  isContainerAhead = ahead.isContainer;
  if (currentObstacleID == -1) return;
  // The timer keeps falling below zero, and a repeat shot at the same non-container obstacle waits
  // until it is under -0.5. With a delay of 0.3 s that is a little over 0.8 s after the last shot,
  // while a new obstacle or a container waits only the 0.3 s.
  if (!isContainerAhead && currentObstacleID == lastObstacleID &&
      remainingTimeToLaunchRocket >= TARGET_LOCK_DURATION)
    return;
  if (remainingTimeToLaunchRocket > 0.0f) return;
  // With an empty stack LaunchOneRocket does nothing, but the obstacle is still remembered and the
  // delay still restarts.
  lastObstacleID = currentObstacleID;
  LaunchOneRocket(currentObstacleID);
  remainingTimeToLaunchRocket = settings.RocketLaunchDelay();
}

bool PlayerRocketStackController::Contains(const Rocket& rocket) const {
  return std::any_of(rockets.begin(), rockets.end(),
                     [&](const platform::Ref<Rocket>& r) { return r.Get() == &rocket; });
}

void PlayerRocketStackController::CollectRocket(Rocket& rocket) {
  // A rocket reported twice is dropped before any event, so it cannot add its height twice.
  if (Contains(rocket)) return;
  Init::PlayHaptic(HapticEvent::RocketStacked);
  GameplayEvents::TriggerRocketCollected();
  rocket.Initialize(rocketSettings);
  rocket.transform().SetParent(rocketParent.Get(), true);
  rocket.SetCollected([this](Rocket& hit) { RemoveRocket(hit); });
  rockets.emplace_back(rocket);
  UpdateRocketPositions();
  playerMovementHandler->UpdatePlayerHeight(rocketSettings.Height());
  playerMovementHandler->UpdateRocketToFollow(resourceParents.at(0).Get());
}

void PlayerRocketStackController::UpdateRocketPositions() {
  const int n = static_cast<int>(rockets.size());
  GameplayEvents::TriggerStackedRocketCountUpdated(n);
  // Index 0 is the oldest and sits highest: with three rockets of height h the offsets are 2h, h
  // and 0, so a new rocket goes in at the bottom and lifts the rest.
  for (int i = 0; i < n; ++i) {
    Rocket* rocket = rockets[static_cast<std::size_t>(i)].Get();
    if (rocket == nullptr) continue;
    platform::Transform* parent =
        i < SLOT_COUNT ? resourceParents.at(static_cast<std::size_t>(i)).Get() : rocketParent.Get();
    rocket->transform().SetParent(parent, true);
    rocket->MoveToLocalPosition(
        glm::vec3(0.0f, rocketSettings.Height() * static_cast<float>(n - 1 - i), 0.0f));
  }
}

void PlayerRocketStackController::RemoveRocket(Rocket& rocket) {
  const auto it = std::find_if(rockets.begin(), rockets.end(),
                               [&](const platform::Ref<Rocket>& r) { return r.Get() == &rocket; });
  // A rocket already out of the list, such as a launched one, changes neither the count nor the
  // height.
  if (it == rockets.end()) return;
  rockets.erase(it);
  UpdateRocketPositions();
  playerMovementHandler->UpdatePlayerHeight(-rocketSettings.Height());
  Rocket* oldest = rockets.empty() ? nullptr : rockets.front().Get();
  playerMovementHandler->UpdateRocketToFollow(oldest != nullptr ? &oldest->transform() : nullptr);
}

void PlayerRocketStackController::LaunchOneRocket(std::int32_t targetID) {
  if (rockets.empty()) return;
  Init::PlayHaptic(HapticEvent::RocketLaunched);
  // Taken before RemoveRocket, which erases the list entry this pointer is read from.
  Rocket* rocket = rockets.back().Get();
  if (rocket == nullptr) return;
  RemoveRocket(*rocket);
  rocket->transform().SetParent(nullptr, true);
  rocket->LaunchInDirection(obstacleHitPosition, targetID);
  RocketEvents::TriggerRocketLaunched(targetID);
}

void PlayerRocketStackController::ChangePhase() {
  const bool wasInZone = inWarZone;
  inWarZone = !inWarZone;
  // Update does not run the timer outside a zone, so a leftover wait would otherwise carry over
  // into the next one.
  if (wasInZone) remainingTimeToLaunchRocket = 0.0f;
  GameplayEvents::TriggerPlayerEnteredOrExitedAttackZone(inWarZone);
}

// Bypasses RemoveRocket, so the movement handler is told of no height change here.
void PlayerRocketStackController::CleanUp() {
  for (const platform::Ref<Rocket>& r : rockets)
    if (Rocket* rocket = r.Get()) rocket->Kill();
  rockets.clear();
}

}  // namespace tarvo::Vantor::Gameplay
