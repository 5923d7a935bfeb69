#pragma once

namespace tarvo::Vantor::Gameplay {

enum class CollectibleClass { Rocket = 0 };

class ICollectible {
 public:
  virtual ~ICollectible() = default;
  virtual Gameplay::CollectibleClass CollectibleClass() const = 0;
};

// Takes what the player rides through.
class ICollectionHandler {
 public:
  virtual ~ICollectionHandler() = default;
  virtual void CollectMe(ICollectible& collectible) = 0;
};

}  // namespace tarvo::Vantor::Gameplay
