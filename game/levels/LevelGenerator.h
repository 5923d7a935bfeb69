#pragma once

#include <cstdint>
#include <string>

#include "game/levels/LevelDescription.h"

namespace tarvo::Vantor::Levels {

// How hard a generated level should rate under the level check (10 × (0.6 × rockets needed /
// placed + 0.4 × (1 − margin))): from the last hand-made level's 6.8 it rises and flattens
// below `ceiling`, so play never becomes impossible.
struct DifficultyCurve {
  int firstNumber = 21;        // the first generated level's number (1-based, as shown)
  double start = 6.8;          // the difficulty of the level before it
  double ceiling = 7.8;        // approached, never passed
  double levelsToRise = 40.0;  // levels over which about two thirds of the rise is made
  double band = 1.0;           // a level within ± this of the curve is accepted

  double At(int number) const;
};

// The scene name of generated level `number` ("Level_21").
std::string GeneratedSceneName(int number);

// One candidate level for (seed, number): the same arguments give the same description on
// every machine. `attempt` picks another candidate for the same level when one is rejected.
LevelDescription GenerateLevel(std::uint64_t seed, int number, int attempt = 0,
                               const DifficultyCurve& curve = {});

}  // namespace tarvo::Vantor::Levels
