#pragma once

#include <vector>

#include "game/damageables/Fragment.h"

namespace tarvo::Vantor::Gameplay {

// Pieces of a broken obstacle that fell out of reach: below the lowest point of everything that
// could catch them by more than the main camera can see. From there they only fall, unseen, until
// their obstacle goes, so the game stops taking their poses back from the physics. They stay in
// the physics world: taking them out, or putting them to sleep, would reorder how the world finds
// the contacts of everything else, and with it the game's own play.
class FallenPieces {
 public:
  // Notes how far the main camera sees (it looks through the loaded objects: call it at load).
  // Without a main camera no piece is ever taken out.
  void Prepare();
  // Stops syncing the pose of each loose piece that lies below the line. The line is placed at the
  // first call, from the stage as it is then.
  void Retire(const std::vector<Fragment>& fragments);

  // Height in metres below which pieces are taken out; meaningful after a Retire call.
  float Line() const { return line_; }

 private:
  float viewDistance_ = -1.0f;
  bool placed_ = false;
  float line_ = 0.0f;
};

}  // namespace tarvo::Vantor::Gameplay
