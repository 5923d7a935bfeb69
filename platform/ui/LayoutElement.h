#pragma once

#include "platform/content/TypeBuilderFwd.h"
#include "platform/core/Component.h"

namespace platform::ui {

// What a child of a layout group asks of it. Only grids exist, and they give every child the
// same cell, so the one setting is whether the child takes part at all.
class LayoutElement : public Component {
 public:
  // Left where it is by the group, as if it were not its child.
  bool ignoreLayout = false;

  static void Reflect(content::TypeBuilder<LayoutElement>& b);
};

}  // namespace platform::ui
