#pragma once

#include <cstdint>

namespace tarvo::Commons::Data {

// Keys of the progress map shared by the library's systems.
struct CommonData {
  static constexpr std::int32_t LevelIndex = 10000;
  static constexpr std::int32_t SoftCurrency = 10001;
  static constexpr std::int32_t Player = 10002;
};

}  // namespace tarvo::Commons::Data
