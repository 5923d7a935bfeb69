#pragma once

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"

namespace tarvo::Commons::Levels {

// Placed once in each level scene; its subclass's non-public fields are the level's properties,
// gathered by name when the level's world arrives.
class LevelProperties : public platform::Component {
 public:
  ~LevelProperties() override = 0;
  static void Reflect(platform::content::TypeBuilder<LevelProperties>&) {}
};

inline LevelProperties::~LevelProperties() = default;

}  // namespace tarvo::Commons::Levels
