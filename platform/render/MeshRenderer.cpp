/*
 * Picks a submesh's colour from the list and registers the component's fields with the type
 * builder.
 */
#include "platform/render/MeshRenderer.h"

#include <algorithm>

#include "platform/content/TypeBuilder.h"

namespace platform {

glm::vec4 MeshRenderer::ColorOf(int subMesh) const {
  if (colors.empty()) return {0.8f, 0.8f, 0.8f, 1.0f};
  const auto last = static_cast<int>(colors.size()) - 1;
  // With two colours, submesh 5 clamps to index 1, repeating the last.
  return colors[static_cast<std::size_t>(std::clamp(subMesh, 0, last))];
}

void MeshRenderer::Reflect(content::TypeBuilder<MeshRenderer>& b) {
  b.Field("colors", &MeshRenderer::colors)
      .Field("castShadows", &MeshRenderer::castShadows)
      .Field("doubleSided", &MeshRenderer::doubleSided);
}

}  // namespace platform
