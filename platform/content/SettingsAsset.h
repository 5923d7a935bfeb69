#pragma once

#include <string>

namespace platform::content {

// Base of every settings asset: a typed record loaded once from assets/settings/ and shared by
// everything that references it by its resource path.
class SettingsAsset {
 public:
  virtual ~SettingsAsset() = default;
  const std::string& resourcePath() const { return resourcePath_; }
  const std::string& typeName() const { return typeName_; }

 private:
  friend class Resources;
  std::string resourcePath_;
  std::string typeName_;
};

// Root of plain (non-component, non-settings) classes that content creates by full type name.
class Reflected {
 public:
  virtual ~Reflected() = default;
};

}  // namespace platform::content
