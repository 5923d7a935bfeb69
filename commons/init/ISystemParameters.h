#pragma once

namespace tarvo::Commons::Init {

// Marker of every settings asset that configures a system.
class ISystemParameters {
 public:
  virtual ~ISystemParameters() = default;
};

}  // namespace tarvo::Commons::Init
