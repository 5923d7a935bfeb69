#pragma once

#include <cstdint>

#include "commons/data/CommonData.h"

namespace tarvo::Vantor::Data {

// The game's keys of the progress map, beside the library's (which lie at 10000 and above).
struct PersistenceData : Commons::Data::CommonData {
  static constexpr std::int32_t GameSpecificPersistenceParam = 1;
  // The player's switches: 32-bit integers, 1 on (the default) and 0 off.
  static constexpr std::int32_t SoundOn = 2;
  static constexpr std::int32_t VibrationOn = 3;
};

}  // namespace tarvo::Vantor::Data
